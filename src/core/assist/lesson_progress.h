// Lesson progress: the learner's completed lessons, kept in the key-value store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/app_store.h"
#include "state/key_value_store.h"

namespace vw {

inline constexpr std::string_view COURSE_PROGRESS_KEY = "circuit-simulator:courseProgress";

struct CourseProgress {
  // Lesson keys in the order they were marked; stale and repeated keys are kept.
  std::vector<std::string> completedLessons;
  bool operator==(const CourseProgress&) const = default;
};

// The stored record, or the empty one when nothing valid is stored. Never fails.
CourseProgress loadCourseProgress(KeyValueStore& storage);
// The record read from stored text; the empty record for anything unreadable.
CourseProgress courseProgressFromText(std::string_view text);
std::string courseProgressToText(const CourseProgress& progress);

bool isLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId);

// The record with the lesson marked or unmarked (unmarking removes every copy of its key).
CourseProgress withLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId,
                                  bool complete);

// The record with the lesson marked or unmarked, written to the storage also when nothing
// changed. A failed write leaves the stored text as it was; the returned record is the new
// one all the same.
CourseProgress setLessonComplete(KeyValueStore& storage, const CourseProgress& progress, std::string_view levelId,
                                 std::string_view lessonId, bool complete);

// The same, written through the window's store, which reports a failed write as it reports its own.
CourseProgress setLessonComplete(AppStore& store, const CourseProgress& progress, std::string_view levelId,
                                 std::string_view lessonId, bool complete);

// "{done} / {total} lessons complete", counting every stored key.
std::string courseProgressLine(const CourseProgress& progress);

}  // namespace vw
