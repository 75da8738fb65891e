// Lesson progress beside the curriculum: marking a lesson straight in a key-value store, and the Learn dialog's progress line.
#include "assist/lesson_progress.h"

#include "assist/course_levels.h"

namespace vw {

// Builds on the record passed in, not on what is stored. The caller must carry the returned record
// into the next call, since a second call made with the old record would overwrite the first
// change.
CourseProgress setLessonComplete(KeyValueStore& storage, const CourseProgress& progress, std::string_view levelId,
                                 std::string_view lessonId, bool complete) {
  CourseProgress next = withLessonComplete(progress, levelId, lessonId, complete);
  storage.write(COURSE_PROGRESS_KEY, courseProgressToText(next));
  return next;
}

// Stale and repeated keys count too, so the first number can exceed the second.
std::string courseProgressLine(const CourseProgress& progress) {
  return std::to_string(progress.completedLessons.size()) + " / " + std::to_string(courseLessonCount()) +
         " lessons complete";
}

}  // namespace vw
