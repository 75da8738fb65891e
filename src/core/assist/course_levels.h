// The lessons curriculum: four levels of three lessons, with their goals, explanations and hints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/course_progress.h"  // lessonKey

namespace vw {

struct Lesson {
  std::string_view id;  // unique across the curriculum
  std::string_view title;
  std::string_view objective;
  std::string_view explanation;
  std::string_view hint;
};

struct CourseLevel {
  std::string_view id;
  std::string_view title;
  std::string_view description;
  std::vector<Lesson> lessons;
};

extern const std::vector<CourseLevel> COURSE_LEVELS;

// The number of lessons in the curriculum (12).
size_t courseLessonCount();

}  // namespace vw
