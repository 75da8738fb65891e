// The SQLite key-value store: reading and writing, refusing files that are no database, and surviving SIGKILL.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <fstream>
#include <functional>
#include <random>
#include <sqlite3.h>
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

TEST(SqliteStore, ASmallFileThatIsNoDatabaseIsRefusedToo) {
  // SQLite would take a file shorter than its header for an empty database and write over it.
  for (const std::string text : {std::string("x"), std::string("\n"), std::string("SQLite format 3"),
                                 std::string(SQLITE_HEADER.substr(0, 15)) + "!"}) {
    TempDatabase db;
    std::ofstream(db.path(), std::ios::binary) << text;
    auto store = SqliteStore::open(db.path());
    EXPECT_FALSE(store.ok()) << text.size() << " bytes";
    if (!store.ok()) EXPECT_NE(store.error().find("not a usable store"), std::string::npos) << store.error();
    std::ifstream in(db.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    EXPECT_FALSE(std::filesystem::exists(db.path() + "-wal"));
  }
  TempDatabase empty;
  std::ofstream(empty.path(), std::ios::binary).close();
  auto store = openStore(empty.path());
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->write("k", "v").ok()) << "an empty file becomes a store";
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

// The child saves a growing project in a loop through the application store: each
// round it adds a part, names the project after the part count and saves.
// After each save it writes a byte to `saved`, so the parent can wait for the
// first save however slow the machine is.
// An application store of its own in a child process, over the database at path; the child exits with 3 when it cannot open it.
struct ChildStore {
  std::unique_ptr<SqliteStore> database;
  ManualScheduler clock{START_WALL_MS};
  RandomIdSource ids;
  SolveOnlyStepper stepper;
  std::unique_ptr<AppStore> store;

  explicit ChildStore(const std::string& path) {
    auto opened = SqliteStore::open(path);
    if (!opened) _exit(3);
    database = std::move(*opened);
    store = std::make_unique<AppStore>(*database, clock, ids, stepper);
    store->initProjects();
  }
};

[[noreturn]] void writeUntilKilled(const std::string& path, int saved) {
  ChildStore child(path);
  AppStore& store = *child.store;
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

// Runs check in a child process that cannot write into folder, and gives its exit code: as the
// user nobody when this process is root (whom folder permissions do not stop), else as this user.
int inChildThatCannotWriteInto(const std::filesystem::path& folder, const std::function<int()>& check) {
  using std::filesystem::perms;
  const perms readable = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
  std::filesystem::permissions(folder, readable);
  const pid_t child = fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::filesystem::permissions(folder, readable | perms::owner_write);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SqliteStore, AStoreInAFolderThatCannotBeWrittenIsReadAsItIs) {
  using std::filesystem::perms;
  for (const perms file : {perms::owner_read | perms::group_read | perms::others_read,
                           perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                               perms::others_read | perms::others_write}) {
    TempDatabase db;
    openStore(db.path())->write("k", "v");
    std::filesystem::permissions(db.path(), file);
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(db.dir())) before.insert(e.path().filename());
    const int code = inChildThatCannotWriteInto(db.dir(), [&] {
      auto store = SqliteStore::open(db.path());
      if (!store) return 1;
      if ((*store)->get("k") != "v") return 2;
      if ((*store)->write("k", "w").ok()) return 3;
      return 0;
    });
    EXPECT_EQ(code, 0) << "1: not opened, 2: not read, 3: written";
    std::set<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(db.dir())) after.insert(e.path().filename());
    EXPECT_EQ(after, before);
    EXPECT_EQ(openStore(db.path())->get("k"), "v");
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

// The size of the store's write-ahead log, 0 when there is none.
std::uintmax_t walSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path + "-wal", ec);
  return ec ? 0 : size;
}

TEST(SqliteStore, TheWriteAheadLogStaysSmallOverManySaves) {
  TempDatabase db;
  auto store = openStore(db.path());
  // A window open for an hour saves a project list of some tens of kilobytes many hundred times.
  std::string list(40000, 'x');
  std::uintmax_t largest = 0;
  for (int save = 0; save < 400; ++save) {
    list[static_cast<size_t>(save) % list.size()] = static_cast<char>('a' + save % 26);
    ASSERT_TRUE(store->writeTransaction([&]() -> Expected<void> { return store->write(PROJECTS_KEY, list); }).ok());
    largest = std::max(largest, walSize(db.path()));
  }
  EXPECT_LT(largest, 4u << 20) << "the log was never checkpointed";

  // While another program reads, the log cannot be taken back in and grows; once it has read, the
  // next saves shrink it again.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM key_values;", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int save = 0; save < 100; ++save) {
    list[static_cast<size_t>(save)] = static_cast<char>('A' + save % 26);
    ASSERT_TRUE(store->write(PROJECTS_KEY, list).ok());
  }
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);
  for (int save = 0; save < 20; ++save) {
    list[static_cast<size_t>(save)] = static_cast<char>('0' + save % 10);
    ASSERT_TRUE(store->write(PROJECTS_KEY, list).ok());
  }
  EXPECT_LT(walSize(db.path()), 4u << 20);
  EXPECT_EQ(openStore(db.path())->get(PROJECTS_KEY), list);
}

// The ids of the projects stored in the database at path.
std::vector<std::string> storedProjectIds(const std::string& path) {
  std::vector<std::string> ids;
  auto store = openStore(path);
  auto list = projectListFromText(store->get(PROJECTS_KEY).value_or("[]"));
  EXPECT_TRUE(list.ok());
  if (list) {
    for (const auto& p : *list) ids.push_back(p->id);
  }
  return ids;
}

bool holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(SharedStore, AnAutosavingWindowKeepsProjectsAddedByAnotherConnection) {
  TempDatabase db;
  auto windowDb = openStore(db.path());
  ManualScheduler clock(START_WALL_MS);
  RandomIdSource ids;
  SolveOnlyStepper stepper;
  AppStore window(*windowDb, clock, ids, stepper);
  window.initProjects();
  const std::string windowProject = *window.state().activeProjectId;
  const std::string doomed = window.createProject("to delete");

  // Another program adds a project while the window holds the list in memory.
  std::string added;
  {
    auto otherDb = openStore(db.path());
    AppStore other(*otherDb, clock, ids, stepper);
    other.initProjects();
    added = other.createProject("added elsewhere");
  }
  window.deleteProject(doomed);
  window.addComponent("led", 0, 0);
  clock.advance(AUTOSAVE_DELAY_MS);  // autosave writes the window's whole list

  const auto stored = storedProjectIds(db.path());
  EXPECT_TRUE(holds(stored, windowProject));
  EXPECT_TRUE(holds(stored, added)) << "the window's save erased a project it had never seen";
  EXPECT_FALSE(holds(stored, doomed)) << "a project the window deleted came back";
  EXPECT_TRUE(findProject(*window.state().projects, added)) << "the window shows the project added elsewhere";
  EXPECT_EQ(window.state().projects->size(), stored.size());
  EXPECT_FALSE(window.lastWriteError());

  // Once seen, a project the window deletes stays deleted.
  window.deleteProject(added);
  EXPECT_FALSE(holds(storedProjectIds(db.path()), added));
}

// The window's connection, with another program committing right after one of its transactions.
class InterleavedStore final : public KeyValueStore {
 public:
  explicit InterleavedStore(SqliteStore& inner) : inner_(inner) {}
  void afterNextTransaction(std::function<void()> other) { other_ = std::move(other); }

  Expected<std::optional<std::string>> read(std::string_view key) override { return inner_.read(key); }
  Expected<void> write(std::string_view key, std::string_view value) override { return inner_.write(key, value); }
  Expected<void> remove(std::string_view key) override { return inner_.remove(key); }
  std::uint64_t othersChangeMark() override { return inner_.othersChangeMark(); }
  Expected<void> writeTransaction(const std::function<Expected<void>()>& body) override {
    auto done = inner_.writeTransaction(body);
    if (auto other = std::exchange(other_, nullptr)) other();
    return done;
  }

 private:
  SqliteStore& inner_;
  std::function<void()> other_;
};

TEST(SharedStore, AProjectCommittedRightAfterTheWindowsSaveIsKept) {
  TempDatabase db;
  auto windowDb = openStore(db.path());
  InterleavedStore windowStore(*windowDb);
  ManualScheduler clock(START_WALL_MS);
  RandomIdSource ids;
  SolveOnlyStepper stepper;
  AppStore window(windowStore, clock, ids, stepper);
  window.initProjects();
  std::string added;
  windowStore.afterNextTransaction([&] {
    auto otherDb = openStore(db.path());
    AppStore other(*otherDb, clock, ids, stepper);
    other.initProjects();
    added = other.createProject("added elsewhere");
  });
  window.createProject("mine");       // commits; the other program commits just after
  window.createProject("mine too");   // this save must still see the other's commit
  EXPECT_TRUE(holds(storedProjectIds(db.path()), added)) << "the window's save erased a project it had never seen";
  EXPECT_FALSE(window.lastWriteError());
}

TEST(SharedStore, ConcurrentWritersLoseNoProject) {
  TempDatabase db;
  { auto create = openStore(db.path()); }
  constexpr int WRITERS = 4;
  constexpr int PROJECTS_EACH = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < WRITERS; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each writer loads the list once and then adds to it, as a long-running program would.
      ChildStore writer(db.path());
      AppStore& store = *writer.store;
      for (int i = 0; i < PROJECTS_EACH; ++i) {
        store.createProject("w" + std::to_string(w) + "-" + std::to_string(i));
        if (store.lastWriteError()) _exit(4);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto store = openStore(db.path());
  auto list = projectListFromText(store->get(PROJECTS_KEY).value_or("[]"));
  ASSERT_TRUE(list.ok());
  std::set<std::string> names;
  for (const auto& p : *list) names.insert(p->name);
  for (int w = 0; w < WRITERS; ++w) {
    for (int i = 0; i < PROJECTS_EACH; ++i) {
      EXPECT_TRUE(names.contains("w" + std::to_string(w) + "-" + std::to_string(i))) << w << "-" << i;
    }
  }
}

}  // namespace
}  // namespace vw::test
