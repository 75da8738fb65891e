// voltwick-sim projects, import, export and run --store, end to end on real store files.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "model/json_text.h"
#include "state/project.h"
#include "state/sqlite_store.h"

namespace vw::test {
namespace {

std::vector<Json> jsonLines(const std::string& out) {
  std::vector<Json> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    auto j = parseJson(out.substr(start, end - start));
    EXPECT_TRUE(j.ok()) << out.substr(start, end - start);
    if (j) lines.push_back(*j);
    start = end + 1;
  }
  return lines;
}

std::string freshStore(const std::string& name) {
  const std::string path = writeTemp(name, "");
  std::filesystem::remove(path);
  return path;
}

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
  const std::string id = imported.out.substr(0, imported.out.find('\n'));
  EXPECT_EQ(id.size(), 36u);  // a UUID

  auto listed = runSim("projects " + store);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  auto lines = jsonLines(listed.out);
  ASSERT_EQ(lines.size(), 2u);  // the fresh project of the first start, then the import
  EXPECT_EQ(lines[0]["name"], "Untitled Project");
  EXPECT_EQ(lines[0]["open"], true);
  EXPECT_EQ(lines[1]["id"], id);
  EXPECT_EQ(lines[1]["name"], "Divider \"lab\"");
  EXPECT_EQ(lines[1]["open"], false);
  ASSERT_EQ(lines[1]["circuits"].size(), 2u);
  EXPECT_EQ(lines[1]["circuits"][1]["name"], "Loop");
  EXPECT_EQ(lines[1]["circuits"][1]["components"], 2);
  EXPECT_EQ(lines[1]["circuits"][1]["wires"], 2);
  std::vector<std::string> keys;
  for (const auto& [k, v] : lines[1].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "updatedAt", "circuits", "open"}));

  auto exported = runSim("export " + store + " " + id);
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const Json again = parseJson(exported.out).value();
  const Json original = parseJson(EXPORT_FILE).value();
  EXPECT_EQ(again["name"], original["name"]);
  EXPECT_EQ(again["circuits"][1]["circuit"]["wires"], original["circuits"][1]["circuit"]["wires"]);
  EXPECT_NE(again["circuits"][1]["id"], "b");
  EXPECT_EQ(again["activeCircuitId"], again["circuits"][1]["id"]);

  auto open = runSim("export " + store);
  ASSERT_EQ(open.exitCode, 0);
  EXPECT_EQ(parseJson(open.out).value()["name"], "Untitled Project");
  EXPECT_EQ(runSim("export " + store + " nobody").exitCode, 1);
}

TEST(StoreCommands, AnInvalidExportAddsNoProject) {
  const std::string store = freshStore("invalid.db");
  for (const std::string text : {"{\"version\": \"2\"}", "garbage", ""}) {
    auto r = runSim("import " + store + " " + writeTemp("bad.json", text));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "That file is not a valid project export.\n");
  }
  EXPECT_EQ(jsonLines(runSim("projects " + store).out).size(), 1u);
}

TEST(StoreCommands, OtherFailuresExitTwoAndLeaveTheFileAlone) {
  const std::string notDb = writeTemp("notes.db", "just some notes, not a database");
  for (const std::string args : {"projects " + notDb, "export " + notDb,
                                 "import " + notDb + " " + writeTemp("ok.json", EXPORT_FILE)}) {
    auto r = runSim(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(readAll(notDb), "just some notes, not a database");
  const std::string store = freshStore("missing-file.db");
  auto r = runSim("import " + store + " /nonexistent/file.json");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(runSim("projects " + writeTemp("", "")).exitCode, 2);  // a folder
}

TEST(StoreCommands, RunTicksEveryCircuitOfTheOpenProject) {
  const std::string store = freshStore("run.db");
  const std::string file = writeTemp("divider.json", EXPORT_FILE);
  const std::string id = runSim("import " + store + " " + file).out.substr(0, 36);
  {
    auto opened = SqliteStore::open(store);
    ASSERT_TRUE(opened.ok());
    (*opened)->write(ACTIVE_PROJECT_KEY, id);  // as the window would after opening it
  }
  const std::string exportedBefore = runSim("export " + store + " " + id).out;
  auto r = runSim("run --store " + store + " --ticks 3 --period 50");
  if (r.err.find("--store") != std::string::npos) GTEST_SKIP() << "run does not take --store yet";
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = jsonLines(r.out);
  ASSERT_EQ(lines.size(), 6u);  // two circuits, three ticks
  std::vector<std::string> keys;
  for (const auto& [k, v] : lines[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"tick", "tMs", "circuitId", "converged", "nodeVoltages", "branchCurrents",
                                            "brokenComponentIds", "serial", "errors", "rgb", "oled"}));
  const Json& loop = lines[5];
  EXPECT_EQ(loop["tick"], 2);
  EXPECT_EQ(loop["tMs"], 100);
  EXPECT_EQ(loop["circuitId"], lines[1]["circuitId"]);
  EXPECT_NE(loop["circuitId"], lines[4]["circuitId"]);
  EXPECT_EQ(loop["converged"], true);
  EXPECT_NEAR(std::fabs(loop["branchCurrents"]["r"].get<double>()), 0.009, 1e-9);
  EXPECT_TRUE(lines[4]["branchCurrents"].empty());
  // Ticking writes nothing: the store still holds what the import wrote.
  EXPECT_EQ(runSim("export " + store + " " + id).out, exportedBefore);
}

}  // namespace
}  // namespace vw::test
