// Project export and import, and the export file's name.
#include "model/circuit_json.h"
#include "state/project_file.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

// Checks that a project survives a trip through export text and back, and that the names offered
// for saved files are usable. Each store test starts from an initialised store, exports or imports
// through it, then compares the project list, the ids and the number of writes to the projects
// key. Importing adds a project without opening it, so the open project's state can still be
// compared with the copy. The file name tests call plain functions and need no store.
struct ProjectFileTest : StoreFixture {
  void SetUp() override { store->initProjects(); }
};

TEST_F(ProjectFileTest, ExportThenImportGivesACopyWithNewIdsThatIsNotOpened) {
  const std::string original = *state().activeProjectId;
  store->renameProject(original, "Lab");
  store->addComponent("battery", 0, 0);
  store->addComponent("resistor", 200, 0);
  store->addWire(state().components->at(0)->terminals[0].id, state().components->at(1)->terminals[1].id);
  const std::string c2 = store->addCircuit("Second");
  store->addComponent("led", 0, 0);  // unsaved: the export still holds it
  auto text = store->exportProject(original);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 18), "{\n  \"version\": 2,\n");
  const Json json = parseJson(*text).value();
  std::vector<std::string> keys;
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "name", "circuits", "activeCircuitId"}));
  EXPECT_EQ(json["circuits"][1]["circuit"]["components"].size(), 1u);
  EXPECT_EQ(writes(PROJECTS_KEY), 3);  // exporting wrote nothing

  clock.advance(5000);
  auto imported = store->importProject(*text);
  ASSERT_TRUE(imported);
  EXPECT_EQ(state().activeProjectId, original);
  const Project& copy = *findProject(*state().projects, *imported);
  const Project& source = *findProject(*state().projects, original);
  EXPECT_EQ(copy.name, "Lab (imported)");  // beside the project it came from
  EXPECT_EQ(copy.updatedAt, START_WALL_MS + 5000);
  ASSERT_EQ(copy.circuits.size(), 2u);
  EXPECT_NE(copy.circuits[1].id, c2);
  EXPECT_EQ(copy.activeCircuitId, copy.circuits[1].id);
  EXPECT_EQ(serializeCircuit(copy.circuits[0].circuit), serializeCircuit(source.circuits[0].circuit));
  EXPECT_EQ(copy.circuits[1].circuit.components->at(0)->id, state().components->at(0)->id);
  EXPECT_EQ(parseJson(stored(PROJECTS_KEY))->size(), 2u);
}

TEST_F(ProjectFileTest, ImportFollowsTheValidityRules) {
  const std::string circuit = R"({"id":"c1","name":"A","circuit":{"components":[],"wires":[]}})";
  struct Case {
    std::string text;
    bool accepted;
  };
  // The version must be a number, yet 1 and 7.5 both pass; an unknown extra key is ignored, while
  // an empty circuit list or a missing active id refuses the file.
  const Case cases[] = {
      {R"({"version":1,"name":"N","circuits":[)" + circuit + R"(],"activeCircuitId":"c1"})", true},
      {R"({"version":7.5,"name":"N","circuits":[)" + circuit + R"(],"activeCircuitId":"c1","extra":1})", true},
      {R"({"version":"2","name":"N","circuits":[)" + circuit + R"(],"activeCircuitId":"c1"})", false},
      {R"({"version":2,"name":"N","circuits":[],"activeCircuitId":"c1"})", false},
      {R"({"version":2,"name":"N","circuits":[)" + circuit + R"(]})", false},
      {R"({"version":2,"name":3,"circuits":[)" + circuit + R"(],"activeCircuitId":"c1"})", false},
      {R"({"version":2,"name":"N","circuits":[{"id":"c1","name":"A","circuit":{"components":{}}}],"activeCircuitId":"c1"})", false},
      {R"([1,2])", false},
      {"not json", false},
      {"", false},
  };
  // The cases share one store, so counts are taken relative to the previous case: acceptance adds
  // one project and one immediate write, refusal adds neither.
  for (const Case& c : cases) {
    const size_t before = state().projects->size();
    const int writesBefore = writes(PROJECTS_KEY);
    EXPECT_EQ(store->importProject(c.text).has_value(), c.accepted) << c.text;
    EXPECT_EQ(state().projects->size(), before + (c.accepted ? 1 : 0));
    EXPECT_EQ(writes(PROJECTS_KEY), writesBefore + (c.accepted ? 1 : 0));
  }
}

TEST(ImportedName, SaysImportedOnlyWhereTheNameIsTaken) {
  const auto list = [](std::vector<std::string> names) {
    ProjectList projects;
    for (auto& name : names) projects.push_back(std::make_shared<const Project>(Project{.name = std::move(name)}));
    return projects;
  };
  struct Case {
    std::vector<std::string> names;
    std::string imported;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "Lab", "Lab"},
      {{"Lamp", "lab"}, "Lab", "Lab"},
      {{"Lab"}, "Lab", "Lab (imported)"},
      {{"Lab", "Lab (imported)"}, "Lab", "Lab (imported 2)"},
      {{"Lab", "Lab (imported)", "Lab (imported 2)", "Lab (imported 4)"}, "Lab", "Lab (imported 3)"},
      {{"Lab (imported)"}, "Lab (imported)", "Lab (imported) (imported)"},
      {{""}, "", " (imported)"},
  };
  for (const Case& c : cases) EXPECT_EQ(importedName(list(c.names), c.imported), c.expected) << c.imported;
}

TEST_F(ProjectFileTest, ImportingTwiceNumbersTheSecondCopy) {
  store->renameProject(*state().activeProjectId, "Lab");
  const auto text = store->exportProject(*state().activeProjectId);
  ASSERT_TRUE(text);
  const auto first = store->importProject(*text);
  const auto second = store->importProject(*text);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(findProject(*state().projects, *first)->name, "Lab (imported)");
  EXPECT_EQ(findProject(*state().projects, *second)->name, "Lab (imported 2)");
}

// My Projects opens what it imports: at the top of the list, with the project left unchanged.
TEST_F(ProjectFileTest, AnOpenedImportStandsAtTheTop) {
  const std::string original = *state().activeProjectId;
  const auto text = store->exportProject(original);
  ASSERT_TRUE(text);
  EXPECT_FALSE(store->openImportedProject("not json"));
  EXPECT_EQ(state().activeProjectId, original);
  const auto imported = store->openImportedProject(*text);
  ASSERT_TRUE(imported);
  EXPECT_EQ(state().activeProjectId, imported);
  EXPECT_EQ(findProject(*state().projects, original)->updatedAt, START_WALL_MS);  // not saved again
  EXPECT_EQ(openProject().name, "Untitled Project (imported)");
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), *imported);

  // Unsaved edits of the project left are saved first.
  store->updateSettings({.autoSaveEnabled = false});
  store->addComponent("battery", 0, 0);
  clock.advance(1000);
  store->openImportedProject(*text);
  const Project& first = *findProject(*state().projects, *imported);
  EXPECT_EQ(first.circuits[0].circuit.components->size(), 1u);
  EXPECT_EQ(first.updatedAt, START_WALL_MS + 1000);
  EXPECT_EQ(openProject().name, "Untitled Project (imported 2)");
  EXPECT_GT(openProject().updatedAt, first.updatedAt);  // above it, saved in the same millisecond
  EXPECT_EQ(parseJson(stored(PROJECTS_KEY))->size(), 3u);
}

TEST_F(ProjectFileTest, AnActiveIdNamingNoCircuitImportsTheFirstAsActive) {
  // An active id that is present but matches nothing is tolerated, unlike one that is absent.
  auto id = store->importProject(
      R"({"version":2,"name":"N","circuits":[{"id":"a","name":"A","circuit":{"components":[],"wires":[]}},)"
      R"({"id":"b","name":"B","circuit":{"components":[],"wires":[]}}],"activeCircuitId":"zzz"})");
  ASSERT_TRUE(id);
  const Project& p = *findProject(*state().projects, *id);
  EXPECT_EQ(p.activeCircuitId, p.circuits[0].id);
  EXPECT_EQ(p.circuits[1].name, "B");
}

TEST_F(ProjectFileTest, ExportOfAnUnknownProjectGivesNothing) { EXPECT_FALSE(store->exportProject("gone")); }

TEST(ExportFileName, IsSafeOnEveryFileSystem) {
  struct Case {
    std::string name;
    std::string file;
  };
  // A run of dots becomes one underscore, so "../../" gives four with its slashes, while a single
  // inner dot stays. Device names are matched in either case and by the part before the dot.
  const Case cases[] = {
      {"Lab 1", "Lab 1.json"},
      {"../../etc/passwd", "____etc_passwd.json"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.json"},
      {"tab\there\nnewline", "tab_here_newline.json"},
      {"", "project.json"},
      {"...", "_.json"},
      {"  .hidden. ", "hidden.json"},
      {"CON", "_CON.json"},
      {"lpt1.txt", "_lpt1.txt.json"},
      {"Résumé ⚡", "Résumé ⚡.json"},
      {"bad\xff" "byte", "bad_byte.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(exportFileName(c.name), c.file) << c.name;
  const std::string longName(300, 'x');
  EXPECT_EQ(exportFileName(longName), std::string(115, 'x') + ".json");
  std::string longUtf8;
  for (int i = 0; i < 200; ++i) longUtf8 += "é";
  const std::string file = exportFileName(longUtf8);
  EXPECT_EQ(file.size(), 115u * 2 + 5);  // cut at a character boundary
  // The added underscore counts towards the 115 characters: 5 for "_nul." leave 110 for the rest.
  EXPECT_EQ(exportFileName("nul." + longName), "_nul." + std::string(110, 'x') + ".json");
}

TEST(PictureFileName, KeepsPlainLettersOnly) {
  struct Case {
    std::string project, circuit, file;
  };
  // Unlike in the export name, unwanted characters are dropped, not replaced. Two empty names
  // leave only the joining " - ", trimmed to "-".
  const Case cases[] = {
      {"Lab 1", "Circuit 2", "Lab 1 - Circuit 2.png"},
      {"  My\tLamp: v2.0 ", "Résumé  ⚡", "MyLamp v20 - Rsum.png"},
      {"a_b", "c-d", "a_b - c-d.png"},
      {"", "", "-.png"},
      {"...", "", "-.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureFileName(c.project, c.circuit), c.file) << c.project;
  EXPECT_EQ(pictureFileName(std::string(100, 'x'), "c"), std::string(80, 'x') + ".png");
  EXPECT_EQ(pictureFileName(std::string(79, 'x'), "c"), std::string(79, 'x') + " .png");  // cut after a blank, as it falls
}

}  // namespace
}  // namespace vw::test
