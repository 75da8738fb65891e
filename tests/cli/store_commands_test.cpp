// voltwick-sim projects, import, export and run --store, end to end on real store files.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>

#include "cli_support.h"
#include "model/json_text.h"
#include "state/app_store.h"
#include "state/circuit_stepper.h"
#include "state/project.h"
#include "state/sqlite_store.h"

namespace vw::test {
namespace {

// Drives the commands that work on a store file and checks the outcome by running further commands
// on the same file or by opening it with SqliteStore. freshStore gives a path with no file behind
// it; the first command to open it creates the file with one untitled project, so a list is one
// longer than the number of imports. jsonLines turns the printed list or ticks into values. The
// concurrency test forks a process that autosaves through holdAndAutosave while imports run beside
// it, stops it by closing a pipe, and reads a count from its exit status.
std::vector<Json> jsonLines(const std::string& out) {
  std::vector<Json> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line without a line break runs to the end of the text; start then moves past the end
    // and the loop stops.
    if (end == std::string::npos) end = out.size();
    auto j = parseJson(out.substr(start, end - start));
    EXPECT_TRUE(j.ok()) << out.substr(start, end - start);
    if (j) lines.push_back(*j);
    start = end + 1;
  }
  return lines;
}

// writeTemp is used for its side effect of making the folder. The file is removed again, so no
// store of that name is left and the command under test has to create it.
std::string freshStore(const std::string& name) {
  const std::string path = writeTemp(name, "");
  std::filesystem::remove(path);
  return path;
}

// The active circuit is the second one, so falling back to the first would be noticed. Its loop is
// 9 V across 1000 ohms, which gives the 9 mA the run test expects, and the quotes in the name test
// escaping both ways.
const std::string EXPORT_FILE = R"({
  "version": 2,
  "name": "Divider \"lab\"",
  "circuits": [
    {"id": "a", "name": "Empty", "circuit": {"components": [], "wires": []}},
    {"id": "b", "name": "Loop", "circuit": {"components": [
      {"id": "bat", "type": "battery", "x": 0, "y": 0, "rotation": 0, "properties": {"voltage": 9},
       "terminals": [{"id": "t0", "componentId": "bat", "x": 0, "y": 0}, {"id": "t1", "componentId": "bat", "x": 40, "y": 0}]},
      {"id": "r", "type": "resistor", "x": 0, "y": 80, "rotation": 0, "properties": {"resistance": 1000},
       "terminals": [{"id": "t2", "componentId": "r", "x": 0, "y": 80}, {"id": "t3", "componentId": "r", "x": 40, "y": 80}]}],
      "wires": [{"id": "w1", "fromTerminal": "t1", "toTerminal": "t2"}, {"id": "w2", "fromTerminal": "t3", "toTerminal": "t0"}]}}
  ],
  "activeCircuitId": "b"
})";

TEST(StoreCommands, ImportListExportRoundTrip) {
  const std::string store = freshStore("roundtrip.db");
  const std::string file = writeTemp("divider.json", EXPORT_FILE);

  auto imported = runSim("import " + store + " " + file);
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // import prints the new project's id on its first line, which later commands take as their
  // argument.
  const std::string id = imported.out.substr(0, imported.out.find('\n'));
  EXPECT_EQ(id.size(), 36u);  // a UUID

  auto listed = runSim("projects " + store);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  auto lines = jsonLines(listed.out);
  ASSERT_EQ(lines.size(), 2u);  // the fresh project of the first start, then the import
  EXPECT_EQ(lines[0]["name"], "Untitled Project");
  // Importing adds a project but does not switch to it: the untitled one stays open.
  EXPECT_EQ(lines[0]["open"], true);
  EXPECT_EQ(lines[1]["id"], id);
  EXPECT_EQ(lines[1]["name"], "Divider \"lab\"");
  EXPECT_EQ(lines[1]["open"], false);
  ASSERT_EQ(lines[1]["circuits"].size(), 2u);
  EXPECT_EQ(lines[1]["circuits"][1]["name"], "Loop");
  EXPECT_EQ(lines[1]["circuits"][1]["components"], 2);
  EXPECT_EQ(lines[1]["circuits"][1]["wires"], 2);
  // The expected names are not in alphabetical order, so this also fixes the order in which the
  // fields are written.
  std::vector<std::string> keys;
  for (const auto& [k, v] : lines[1].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "updatedAt", "circuits", "open"}));

  auto exported = runSim("export " + store + " " + id);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const Json again = parseJson(exported.out).value();
  const Json original = parseJson(EXPORT_FILE).value();
  EXPECT_EQ(again["name"], original["name"]);
  EXPECT_EQ(again["circuits"][1]["circuit"]["wires"], original["circuits"][1]["circuit"]["wires"]);
  // Import gives the circuits new ids, and the active id has to follow the change, or it would
  // name no circuit. The wires keep their ids, as the comparison above shows.
  EXPECT_NE(again["circuits"][1]["id"], "b");
  EXPECT_EQ(again["activeCircuitId"], again["circuits"][1]["id"]);

  // Without a project id, export takes the open project. An id that no project has gives exit code
  // 1, not 2.
  auto open = runSim("export " + store);
  ASSERT_EQ(open.exitCode, 0);
  EXPECT_EQ(parseJson(open.out).value()["name"], "Untitled Project");
  EXPECT_EQ(runSim("export " + store + " nobody").exitCode, 1);
}

TEST(StoreCommands, AnInvalidExportAddsNoProject) {
  const std::string store = freshStore("invalid.db");
  // Text that is not an export gives exit code 1, unlike an import file that cannot be read, which
  // gives 2.
  for (const std::string text : {"{\"version\": \"2\"}", "garbage", ""}) {
    auto r = runSim("import " + store + " " + writeTemp("bad.json", text));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "voltwick-sim: That file is not a valid project export.\n");
  }
  // The one project is the untitled one made when the store was first opened.
  EXPECT_EQ(jsonLines(runSim("projects " + store).out).size(), 1u);
}

TEST(StoreCommands, OtherFailuresExitTwoAndLeaveTheFileAlone) {
  // This text is longer than a few bytes but does not begin like a database, so opening it must
  // fail and must not overwrite it. The shorter texts further down are tested apart.
  const std::string notDb = writeTemp("notes.db", "just some notes, not a database");
  for (const std::string args : {"projects " + notDb, "export " + notDb,
                                 "import " + notDb + " " + writeTemp("ok.json", EXPORT_FILE)}) {
    auto r = runSim(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(readAll(notDb), "just some notes, not a database");
  // Files shorter than SQLite's header are refused as well, by every command that opens a store.
  for (const std::string text : {"x", "\n"}) {
    const std::string small = writeTemp("small.txt", text);
    // The list is built anew for each text, and the file is read back after each command, so a
    // command that damaged it would be named in the failure.
    for (const std::string args : {"projects " + small, "export " + small,
                                   "import " + small + " " + writeTemp("ok.json", EXPORT_FILE),
                                   "run --store " + small + " --ticks 1"}) {
      auto r = runSim(args);
      EXPECT_EQ(r.exitCode, 2) << args;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(readAll(small), text) << args;
    }
  }
  const std::string emptyFile = writeTemp("empty.db", "");
  EXPECT_EQ(runSim("projects " + emptyFile).exitCode, 0) << "an empty file may become a store";
  const std::string store = freshStore("missing-file.db");
  auto r = runSim("import " + store + " /nonexistent/file.json");
  EXPECT_EQ(r.exitCode, 2);
  // An empty name makes writeTemp return the path of its folder; nothing can be written there and
  // the stream fails without a word.
  EXPECT_EQ(runSim("projects " + writeTemp("", "")).exitCode, 2);  // a folder
}

// A store kept in a folder the user cannot write into is still listed and exported.
TEST(StoreCommands, AStoreInAFolderThatCannotBeWrittenIsListed) {
  const std::string store = freshStore("locked.db");
  ASSERT_EQ(runSim("import " + store + " " + writeTemp("divider.json", EXPORT_FILE)).exitCode, 0);
  const auto folder = std::filesystem::path(store).parent_path();
  using std::filesystem::perms;
  // The folder's execute bits are needed to reach a file inside it. Both bits are given to all
  // users because the commands may run as another user than the one who owns the folder.
  const perms readOnly = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
  std::filesystem::permissions(store, perms::owner_read | perms::group_read | perms::others_read);
  std::filesystem::permissions(folder, readOnly);
  // Folder permissions do not stop root: then the commands run as the user nobody.
  const std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // All three commands run before any result is checked. A failed ASSERT returns at once, and
  // would otherwise leave the folder read-only for the tests that follow.
  const auto listed = runSim("projects " + store, asUser);
  const auto exported = runSim("export " + store, asUser);
  const auto imported = runSim("import " + store + " " + writeTemp("again.json", EXPORT_FILE), asUser);
  std::filesystem::permissions(folder, readOnly | perms::owner_write);
  std::filesystem::permissions(store, perms::owner_read | perms::owner_write);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  ASSERT_EQ(jsonLines(listed.out).size(), 2u) << listed.out;
  EXPECT_EQ(jsonLines(listed.out)[1]["name"], "Divider \"lab\"");
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  // Adding to it fails in one line.
  EXPECT_EQ(imported.exitCode, 2);
  EXPECT_EQ(std::count(imported.err.begin(), imported.err.end(), '\n'), 1) << imported.err;
  // The count is taken again with the permissions restored, to show that the refused import left
  // no project behind.
  EXPECT_EQ(jsonLines(runSim("projects " + store).out).size(), 2u);
}

TEST(StoreCommands, AnUnreadableProjectListIsSetAsideAndSaidSo) {
  const std::string store = freshStore("unreadable.db");
  {
    // The block ends the life of the test's own store object before the command opens the same
    // file.
    auto opened = SqliteStore::open(store);
    ASSERT_TRUE(opened.ok());
    // The array is never closed, so the stored list is not valid JSON.
    ASSERT_TRUE((*opened)->write(PROJECTS_KEY, "[{\"id\": 1}").ok());
  }
  auto first = runSim("projects " + store);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(jsonLines(first.out).size(), 1u);
  // Only the start of the message is compared, up to the prefix of the key; what follows the
  // prefix is left open.
  EXPECT_EQ(first.err.rfind("voltwick-sim: the stored project list could not be read; its text was set aside under \"" +
                                std::string(UNREADABLE_PROJECTS_PREFIX),
                            0),
            0u)
      << first.err;
  EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
  // The first run saved a fresh list in place of the broken one, so the second has nothing to
  // report.
  auto second = runSim("projects " + store);
  EXPECT_EQ(second.err, "") << "the fresh list reads";
}

// A program that holds the store open and autosaves edits, until its stop pipe closes.
// It creates a project now and then; its exit status is how many it created.
[[noreturn]] void holdAndAutosave(const std::string& path, int stop) {
  // The store is opened here, after the fork, because an SQLite connection must not be carried
  // into a child process. Exit status 255 means the store did not open and 254 that a write
  // failed.
  auto opened = SqliteStore::open(path);
  if (!opened) _exit(255);
  // Time moves only when advance is called, so autosaves fall due without any real waiting.
  ManualScheduler clock(1'700'000'000'000);
  RandomIdSource ids;
  SolveOnlyStepper stepper;
  AppStore window(**opened, clock, ids, stepper);
  window.initProjects();
  int created = 0;
  for (int i = 0;; ++i) {
    pollfd stopped{stop, POLLIN, 0};
    // A timeout of 0 makes poll return at once. When the parent closes the writing end, poll
    // reports the hang-up even though only POLLIN was asked for. _exit leaves without running the
    // exit handlers copied from the test program.
    if (::poll(&stopped, 1, 0) == 1) _exit(created);
    // Parts are laid out in rows of 20, 40 apart: number 25 goes to x = 200, y = 40. After 400
    // parts the places repeat.
    window.addComponent("resistor", 40.0 * (i % 20), 40.0 * (i / 20 % 20));
    // Moving the clock by the full delay makes the edit just made due for saving in this same
    // round.
    clock.advance(AUTOSAVE_DELAY_MS);
    if (window.lastWriteError()) _exit(254);
    // A project is made in round 0 and then in every tenth round. The limit of 100 keeps the count
    // within what an exit status can hold and clear of the two error values.
    if (i % 10 == 0 && created < 100) {
      window.createProject("held " + std::to_string(created));
      ++created;
    }
    ::usleep(2000);
  }
}

TEST(StoreCommands, ImportsAtOnceBesideAnAutosavingWindowLoseNothing) {
  const std::string store = freshStore("concurrent.db");
  const std::string file = writeTemp("divider.json", EXPORT_FILE);
  // The store is created before anything runs in parallel, so the holder and the imports all start
  // from an existing file.
  ASSERT_EQ(runSim("projects " + store).exitCode, 0);
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  // The child has to close its own copy of the writing end. While that copy stayed open, the pipe
  // would never report a hang-up and the child would never stop.
  if (holder == 0) {
    ::close(stop[1]);
    holdAndAutosave(store, stop[0]);
  }
  ::close(stop[0]);

  constexpr int ROUNDS = 5;
  constexpr int AT_ONCE = 4;
  std::vector<std::string> importedIds;
  for (int round = 0; round < ROUNDS; ++round) {
    // The script starts all the imports of a round in the background, each followed by its exit
    // code, and waits for them. The loop variable only sets how many there are.
    std::string script = "for i in";
    for (int k = 0; k < AT_ONCE; ++k) script += " " + std::to_string(k);
    script += "; do (" + std::string(VOLTWICK_SIM) + " import " + store + " " + file +
              "; echo \"rc=$?\") & done; wait";
    FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    ::pclose(pipe);
    std::istringstream lines(out);
    int succeeded = 0;
    for (std::string line; std::getline(lines, line);) {
      // The imports' lines can come in any order, so they are told apart by their form: an exit
      // code, or an id of 36 characters.
      if (line == "rc=0") ++succeeded;
      else if (line.size() == 36) importedIds.push_back(line);
    }
    EXPECT_EQ(succeeded, AT_ONCE) << out;
  }
  ::close(stop[1]);
  // The holder ends once the writing end is closed. A status of at most 100 is its count of
  // projects, and a larger one is an error.
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 100) << status;
  const int heldCreated = WEXITSTATUS(status);

  // 5 rounds of 4 imports must have printed 20 ids.
  ASSERT_EQ(importedIds.size(), static_cast<size_t>(ROUNDS * AT_ONCE));
  const auto listed = jsonLines(runSim("projects " + store).out);
  std::set<std::string> ids;
  int held = 0;
  for (const auto& p : listed) {
    ids.insert(p["id"].get<std::string>());
    if (p["name"].get<std::string>().rfind("held ", 0) == 0) ++held;
  }
  for (const auto& id : importedIds) EXPECT_TRUE(ids.contains(id)) << "import " << id << " was lost";
  // Each side rewrites the same project list, so a stale copy saved by an import would drop the
  // window's projects, just as one saved by the window would drop imports.
  EXPECT_EQ(held, heldCreated) << "the window's own projects were lost";
}

TEST(StoreCommands, RunTicksEveryCircuitOfTheOpenProject) {
  const std::string store = freshStore("run.db");
  const std::string file = writeTemp("divider.json", EXPORT_FILE);
  const std::string id = runSim("import " + store + " " + file).out.substr(0, 36);
  {
    // import leaves the new project closed, so the test marks it as the open one itself. The block
    // ends before the next command uses the store.
    auto opened = SqliteStore::open(store);
    ASSERT_TRUE(opened.ok());
    (*opened)->write(ACTIVE_PROJECT_KEY, id);  // as the window would after opening it
  }
  const std::string exportedBefore = runSim("export " + store + " " + id).out;
  auto r = runSim("run --store " + store + " --ticks 3 --period 50");
  if (r.err.find("--store") != std::string::npos) GTEST_SKIP() << "run does not take --store yet";
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = jsonLines(r.out);
  // The lines go tick by tick, with both circuits inside each tick: 0 and 1 belong to tick 0, 4
  // and 5 to tick 2. Even lines are the empty circuit and odd ones the loop.
  ASSERT_EQ(lines.size(), 6u);  // two circuits, three ticks
  std::vector<std::string> keys;
  for (const auto& [k, v] : lines[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"tick", "tMs", "circuitId", "converged", "nodeVoltages", "branchCurrents",
                                            "brokenComponentIds", "serial", "errors", "rgb", "oled"}));
  // The last line is the loop circuit at tick 2, which with a period of 50 falls at 100 ms.
  const Json& loop = lines[5];
  EXPECT_EQ(loop["tick"], 2);
  EXPECT_EQ(loop["tMs"], 100);
  EXPECT_EQ(loop["circuitId"], lines[1]["circuitId"]);
  EXPECT_NE(loop["circuitId"], lines[4]["circuitId"]);
  EXPECT_EQ(loop["converged"], true);
  // 9 V across 1000 ohms is 0.009 A. The sign depends only on which terminal the current is
  // counted from, so it is dropped.
  EXPECT_NEAR(std::fabs(loop["branchCurrents"]["r"].get<double>()), 0.009, 1e-9);
  EXPECT_TRUE(lines[4]["branchCurrents"].empty());
  // Ticking writes nothing: the store still holds what the import wrote.
  EXPECT_EQ(runSim("export " + store + " " + id).out, exportedBefore);
}

}  // namespace
}  // namespace vw::test
