// The SQLite key-value store: reading and writing, refusing files that are no database, and surviving SIGKILL.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "state/project.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

TEST(SqliteStore, WritesReadsAndRemovesTextUnderAnyKey) {
  TempDatabase db;
  {
    auto store = openStore(db.path());
    EXPECT_FALSE(store->get("missing"));
    const std::string awkward = "it's \"quoted\"; DROP TABLE key_values; --\n\xe2\x9a\xa1";
    std::string withNul("a\0b", 3);
    ASSERT_TRUE(store->write(awkward, awkward).ok());
    ASSERT_TRUE(store->write("nul", withNul).ok());
    ASSERT_TRUE(store->write("k", "one").ok());
    ASSERT_TRUE(store->write("k", "two").ok());
    ASSERT_TRUE(store->write("empty", "").ok());
    EXPECT_EQ(store->get(awkward), awkward);
    EXPECT_EQ(store->get("nul"), withNul);
    EXPECT_EQ(store->get("k"), "two");
    EXPECT_EQ(store->get("empty"), "");
    ASSERT_TRUE(store->remove("k").ok());
    ASSERT_TRUE(store->remove("never there").ok());
    EXPECT_FALSE(store->get("k"));
  }
  auto reopened = openStore(db.path());
  EXPECT_EQ(reopened->get("empty"), "");
  EXPECT_FALSE(reopened->get("k"));
}

TEST(SqliteStore, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas) {
  TempDatabase db;
  const std::string garbage = "this is a lesson plan, not a database\n" + std::string(5000, 'x');
  std::ofstream(db.path(), std::ios::binary) << garbage;
  auto store = SqliteStore::open(db.path());
  ASSERT_FALSE(store.ok());
  EXPECT_NE(store.error().find("not a usable store"), std::string::npos);
  std::ifstream in(db.path(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  EXPECT_FALSE(SqliteStore::open((db.dir() / "no-such-folder" / "x.db").string()).ok());
}

// The child saves a growing project in a loop through the circuit store: each
// round it adds a part, names the project after the part count and saves.
// After each save it writes a byte to `saved`, so the parent can wait for the
// first save however slow the machine is.
[[noreturn]] void writeUntilKilled(const std::string& path, int saved) {
  auto opened = SqliteStore::open(path);
  if (!opened) _exit(3);
  ManualScheduler clock(START_WALL_MS);
  RandomIdSource ids;
  SolveOnlyStepper stepper;
  CircuitStore store(**opened, clock, ids, stepper);
  store.initProjects();
  for (int i = 0;; ++i) {
    const std::string id = *store.state().activeProjectId;
    store.addComponent(i % 2 ? "resistor" : "led", 40.0 * (i % 30), 40.0 * (i / 30));
    store.renameProject(id, std::to_string(store.state().components->size()));
    store.saveActiveCircuit();
    if (::write(saved, "s", 1) < 0) {
      // A full pipe only means the parent has not read yet.
    }
    if (i % 7 == 0) store.createProject("extra " + std::to_string(i));
    if (i % 7 == 1) store.switchProject(store.state().projects->front()->id);
  }
}

TEST(SqliteStore, AKilledWriterLeavesOneCompleteList) {
  TempDatabase db;
  std::mt19937 random(12345);
  size_t lastCount = 0;
  for (int round = 0; round < 16; ++round) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    ::fcntl(saved[1], F_SETFL, O_NONBLOCK);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(saved[0]);
      writeUntilKilled(db.path(), saved[1]);
    }
    ::close(saved[1]);
    // Kill at a varied moment after the first save of this round.
    pollfd firstSave{saved[0], POLLIN, 0};
    const bool wroteOnce = ::poll(&firstSave, 1, 60000) == 1;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(child, SIGKILL);
    ::close(saved[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
    ASSERT_TRUE(wroteOnce) << "round " << round << ": the writer never saved";

    auto store = openStore(db.path());
    ASSERT_TRUE(store);
    auto text = store->get(PROJECTS_KEY);
    if (!text) continue;  // killed before its first write
    auto list = projectListFromText(*text);
    ASSERT_TRUE(list.ok()) << "round " << round << ": " << list.error();
    ASSERT_FALSE(list->empty());
    const Project& first = *list->front();
    const size_t parts = first.circuits.front().circuit.components->size();
    if (first.name != "Untitled Project") {
      const size_t named = std::stoul(first.name);
      // Written after the rename (parts one behind) or after the save.
      EXPECT_TRUE(parts == named || parts + 1 == named) << first.name << " with " << parts;
    }
    EXPECT_GE(parts, lastCount);  // nothing committed is lost
    lastCount = parts;
  }
  EXPECT_GT(lastCount, 0u);
}

}  // namespace
}  // namespace vw::test
