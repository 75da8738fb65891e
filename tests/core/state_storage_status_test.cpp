// The storage status in the state: a failed write is published until the next good one.
#include <gtest/gtest.h>

#include "assist/lesson_progress.h"
#include "state_fixture.h"

namespace vw {
namespace {

using test::START_WALL_MS;

// Passes everything to the real store, or fails every write with a given text.
class FailingStore final : public KeyValueStore {
 public:
  explicit FailingStore(KeyValueStore& inner) : inner_(inner) {}
  Expected<std::optional<std::string>> read(std::string_view key) override { return inner_.read(key); }
  Expected<void> write(std::string_view key, std::string_view value) override {
    if (failWith) return Error{*failWith};
    return inner_.write(key, value);
  }
  Expected<void> remove(std::string_view key) override { return inner_.remove(key); }
  Expected<void> writeTransaction(const std::function<Expected<void>()>& body) override {
    return inner_.writeTransaction(body);
  }
  std::optional<std::string> failWith;

 private:
  KeyValueStore& inner_;
};

struct StorageStatusTest : ::testing::Test {
  test::TempDatabase db;
  std::unique_ptr<SqliteStore> sqlite = test::openStore(db.path());
  FailingStore storage{*sqlite};
  ManualScheduler clock{START_WALL_MS};
  test::SequenceIds ids;
  test::RecordingStepper stepper;
  AppStore store{storage, clock, ids, stepper};
  const StorageStatus& status() const { return store.state().storage; }
};

// Marking a lesson is a store action: the state holds the new record, and a failed write shows like
// the store's own and leaves the stored text as it was.
TEST_F(StorageStatusTest, LessonProgressIsMarkedThroughTheStoreAndItsWritesAreReportedLikeEveryOther) {
  store.initProjects();
  ASSERT_TRUE(storage.write(COURSE_PROGRESS_KEY, R"({"completedLessons":["x:y"]})").ok());
  store.loadCourseProgress();
  EXPECT_EQ(store.state().courseProgress->completedLessons, std::vector<std::string>{"x:y"});

  storage.failWith = "attempt to write a readonly database";
  store.setLessonComplete("basics", "ohms-law", true);
  const CourseProgress marked{{"x:y", "basics:ohms-law"}};
  EXPECT_EQ(*store.state().courseProgress, marked);
  EXPECT_EQ(status().writeError, "attempt to write a readonly database");
  EXPECT_EQ(loadCourseProgress(storage).completedLessons, std::vector<std::string>{"x:y"});

  storage.failWith.reset();
  store.setLessonComplete("basics", "ohms-law", true);  // unchanged, written all the same
  EXPECT_FALSE(status().writeError);
  EXPECT_EQ(loadCourseProgress(storage), marked);
  store.setLessonComplete("basics", "ohms-law", false);
  EXPECT_EQ(store.state().courseProgress->completedLessons, std::vector<std::string>{"x:y"});
  EXPECT_EQ(loadCourseProgress(storage), *store.state().courseProgress);
}

TEST_F(StorageStatusTest, AFailedWriteShowsUntilTheNextGoodOne) {
  store.initProjects();
  EXPECT_EQ(status(), StorageStatus{});
  storage.failWith = "database or disk is full";
  store.addComponent("resistor", 200, 200);
  clock.advance(AUTOSAVE_DELAY_MS);  // the autosave fails
  EXPECT_EQ(status().writeError, "database or disk is full");
  // The list in memory holds the part, the stored one does not: the work is unsaved.
  EXPECT_TRUE(status().listUnwritten);
  EXPECT_TRUE(store.hasUnsavedWork());
  store.updateSettings({.gridVisible = false});  // so does any other write
  EXPECT_EQ(status().writeError, "database or disk is full");
  store.addComponent("led", 400, 200);  // an edit alone does not clear it
  EXPECT_EQ(status().writeError, "database or disk is full");

  storage.failWith.reset();
  clock.advance(AUTOSAVE_DELAY_MS);
  EXPECT_FALSE(status().writeError);
  EXPECT_FALSE(store.hasUnsavedWork());
  EXPECT_EQ(store.lastWriteError(), "database or disk is full");  // the record since start stays
  // What was not written is written now.
  AppStore reopened(*sqlite, clock, ids, stepper);
  reopened.initProjects();
  EXPECT_EQ(reopened.state().components->size(), 2u);
}

TEST_F(StorageStatusTest, AListSetAsideAtStartIsPublishedWithItsKey) {
  sqlite->write(PROJECTS_KEY, "not json at all");
  store.initProjects();
  ASSERT_TRUE(status().keptUnreadableKey);
  EXPECT_EQ(sqlite->get(*status().keptUnreadableKey), "not json at all");
  EXPECT_FALSE(status().writeError);
}

}  // namespace
}  // namespace vw
