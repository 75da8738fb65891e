// The learner's lesson progress: the record of completed lessons and its stored text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/key_value_store.h"

namespace vw {

inline constexpr std::string_view COURSE_PROGRESS_KEY = "circuit-simulator:courseProgress";

struct CourseProgress {
  // Lesson keys in the order they were marked; stale and repeated keys are kept.
  std::vector<std::string> completedLessons;
  bool operator==(const CourseProgress&) const = default;
};

// "basics:light-an-led": the level id, a colon and the lesson id.
std::string lessonKey(std::string_view levelId, std::string_view lessonId);

// The stored record, or the empty one when nothing valid is stored. Never fails.
CourseProgress loadCourseProgress(KeyValueStore& storage);
// The record read from stored text; the empty record for anything unreadable.
CourseProgress courseProgressFromText(std::string_view text);
std::string courseProgressToText(const CourseProgress& progress);

bool isLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId);

// The record with the lesson marked or unmarked (unmarking removes every copy of its key).
CourseProgress withLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId,
                                  bool complete);

}  // namespace vw
