// Tests of the curriculum and of the lesson progress kept in the key-value store.
#include <gtest/gtest.h>

#include <set>

#include "assist/course_levels.h"
#include "assist/lesson_progress.h"
#include "assist_fixture.h"

namespace vw {
namespace {

// Checks the fixed course table and the functions that load, query and change progress, a list of
// "level:lesson" strings stored as JSON under COURSE_PROGRESS_KEY. The progress tests put raw text
// in a MemoryStore or pass a list by hand, then compare the returned list, the stored text and the
// number of writes. The change function works on the list it is handed and returns the new one, so
// a test must carry each result into its next call.
TEST(CourseLevels, TwelveLessonsWithUniqueIdsAndExactTexts) {
  // Asserted, not just expected: the checks below index levels up to 3, and a shorter table must
  // end the test before they run.
  ASSERT_EQ(COURSE_LEVELS.size(), 4u);
  EXPECT_EQ(courseLessonCount(), 12u);
  std::set<std::string_view> ids;
  for (const auto& level : COURSE_LEVELS) {
    EXPECT_EQ(level.lessons.size(), 3u) << level.id;
    // insert() reports false for an id already in the set. One set spans all levels, so a lesson
    // id must be unique in the whole course.
    for (const auto& lesson : level.lessons) EXPECT_TRUE(ids.insert(lesson.id).second) << lesson.id;
  }
  const auto& basics = COURSE_LEVELS[0];
  EXPECT_EQ(basics.id, "basics");
  EXPECT_EQ(basics.title, "Level 1 \u2014 Basics");
  EXPECT_EQ(basics.lessons[1].title, "Ohm's Law: V = I \u00D7 R");
  EXPECT_EQ(basics.lessons[2].hint,
            "A Pushbutton defaults to open (off) \u2014 it's \"normally open,\" meant to be held closed rather than "
            "left on.");
  EXPECT_EQ(COURSE_LEVELS[1].title, "Level 2 \u2014 Series & Parallel");
  EXPECT_EQ(COURSE_LEVELS[3].id, "microcontrollers");
  EXPECT_EQ(COURSE_LEVELS[3].lessons[2].hint,
            "Check the component's pin labels on the canvas \u2014 peripherals use named pins (SCL, SDA, TRIG, "
            "ECHO...), not the plain +/- terminals most other parts use.");
  EXPECT_EQ(lessonKey("basics", "light-an-led"), "basics:light-an-led");
}

TEST(LessonProgress, LoadsOnlyValidRecordsAndKeepsStringEntries) {
  const struct {
    const char* stored;  // nullptr: nothing stored
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {}},
      {R"({"completedLessons":["basics:ohms-law",7,"gone:lesson"]})", {"basics:ohms-law", "gone:lesson"}},
      {R"({"completedLessons":["a:b","a:b"]})", {"a:b", "a:b"}},
      {R"(["basics:ohms-law"])", {}},
      {R"({"completedLessons":"basics:ohms-law"})", {}},
      {R"({"completed":[]})", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // A fresh store for each row keeps "nothing stored" distinct from the row that stores an empty
    // string.
    test::MemoryStore storage;
    if (c.stored) storage.values[std::string(COURSE_PROGRESS_KEY)] = c.stored;
    EXPECT_EQ(loadCourseProgress(storage).completedLessons, c.expected) << (c.stored ? c.stored : "<nothing>");
  }

  test::MemoryStore storage;
  storage.values[std::string(COURSE_PROGRESS_KEY)] = R"({"completedLessons":["basics:ohms-law",7,"gone:lesson"]})";
  const auto progress = loadCourseProgress(storage);
  // The 2 counts the strings kept from the stored list; the number 7 was dropped on loading.
  EXPECT_EQ(courseProgressLine(progress), "2 / 12 lessons complete");
  EXPECT_EQ(courseProgressLine(CourseProgress{}), "0 / 12 lessons complete");
  EXPECT_TRUE(isLessonComplete(progress, "basics", "ohms-law"));
  EXPECT_FALSE(isLessonComplete(progress, "basics", "light-an-led"));
}

TEST(LessonProgress, MarkingWritesEveryChangeAndUnmarkingRemovesEveryCopy) {
  test::MemoryStore storage;
  const std::string key(COURSE_PROGRESS_KEY);

  auto progress = setLessonComplete(storage, CourseProgress{}, "basics", "ohms-law", true);
  EXPECT_EQ(progress.completedLessons, std::vector<std::string>{"basics:ohms-law"});
  EXPECT_EQ(storage.values[key], R"({"completedLessons":["basics:ohms-law"]})");

  progress = setLessonComplete(storage, progress, "basics", "ohms-law", false);
  EXPECT_TRUE(progress.completedLessons.empty());
  EXPECT_EQ(storage.values[key], R"({"completedLessons":[]})");
  EXPECT_EQ(storage.writes, 2);

  // Asking for the state it already has still writes.
  progress = setLessonComplete(storage, progress, "basics", "ohms-law", false);
  EXPECT_EQ(storage.writes, 3);

  // The list is passed by hand while the store still holds an empty one, so the result must come
  // from the argument. Both copies go and "x:y" stays.
  const CourseProgress twice{{"basics:ohms-law", "x:y", "basics:ohms-law"}};
  EXPECT_EQ(setLessonComplete(storage, twice, "basics", "ohms-law", false).completedLessons,
            std::vector<std::string>{"x:y"});
  // Reading back shows that the shortened list was saved as well as returned.
  EXPECT_EQ(loadCourseProgress(storage).completedLessons, std::vector<std::string>{"x:y"});
}

}  // namespace
}  // namespace vw
