// Lesson progress beside the curriculum: marking a lesson straight in a key-value store, and the Learn
// dialog's progress line. The record itself and the store's action that marks it are in the state layer.
#pragma once

#include <string>
#include <string_view>

#include "state/course_progress.h"
#include "state/key_value_store.h"

namespace vw {

// The record with the lesson marked or unmarked, written to the storage also when nothing
// changed. A failed write leaves the stored text as it was; the returned record is the new
// one all the same. (The window marks lessons through AppStore::setLessonComplete.)
CourseProgress setLessonComplete(KeyValueStore& storage, const CourseProgress& progress, std::string_view levelId,
                                 std::string_view lessonId, bool complete);

// "{done} / {total} lessons complete", counting every stored key.
std::string courseProgressLine(const CourseProgress& progress);

}  // namespace vw
