// The lessons curriculum: four levels of three lessons, with their goals, explanations and hints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// "basics:light-an-led": the level id, a colon and the lesson id.
std::string lessonKey(std::string_view levelId, std::string_view lessonId);

}  // namespace vw
