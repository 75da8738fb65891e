// The built-in examples: every file of examples/ is carried and reads, opening one adds a project
// and opens it, and a new user's first start opens the welcome example.
#include <filesystem>
#include <set>

#include "model/circuit_json.h"
#include "state/examples.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

using ExamplesTest = StoreFixture;

TEST(Examples, EveryExampleFileIsBuiltInOnceAndReads) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VOLTWICK_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".json") files.insert(entry.path().stem().string());
  std::set<std::string> listed;
  for (const Example& example : examples()) {
    EXPECT_TRUE(listed.insert(std::string(example.id)).second) << example.id;
    EXPECT_FALSE(example.name.empty());
    EXPECT_FALSE(example.description.empty());
    const auto file = exampleFile(example);
    ASSERT_TRUE(file) << example.id;
    EXPECT_FALSE(file->circuits.front().circuit.components->empty()) << example.id;
  }
  EXPECT_EQ(listed, files);
  EXPECT_NE(findExample(WELCOME_EXAMPLE_ID), nullptr);
  EXPECT_EQ(findExample("no-such-example"), nullptr);
}

TEST_F(ExamplesTest, OpeningAnExampleAddsItAsANewProjectAndOpensIt) {
  store->initProjects();
  const std::string first = *state().activeProjectId;
  store->addComponent("battery", 40, 40);  // an unsaved edit of the open project is kept
  for (const char* id : {"blink", "voltage-divider"}) {
    const Example& example = *findExample(id);
    const auto opened = store->openExample(id);
    ASSERT_TRUE(opened);
    EXPECT_EQ(state().activeProjectId, opened);
    EXPECT_EQ(openProject().name, example.name);
    const Circuit expected = exampleFile(example)->circuits.front().circuit;
    EXPECT_EQ(circuitToJson(store->getCircuit()), circuitToJson(expected)) << id;
    EXPECT_TRUE(state().editor.past->empty());
  }
  EXPECT_EQ(state().projects->size(), 3u);
  EXPECT_EQ(findProject(*state().projects, first)->circuits.front().circuit.components->size(), 1u);
  // Opening the same example twice gives two projects with their own ids.
  const auto again = store->openExample("blink");
  ASSERT_TRUE(again);
  EXPECT_EQ(state().projects->size(), 4u);
  EXPECT_NE(openProject().circuits.front().id, (*state().projects)[1]->circuits.front().id);
  const auto before = state().projects;
  EXPECT_FALSE(store->openExample("no-such-example"));
  EXPECT_EQ(state().projects, before);
}

TEST_F(ExamplesTest, ANewUsersFirstStartOpensTheWelcomeExample) {
  store->initProjects(StartOpening::ActiveProject, WELCOME_EXAMPLE_ID);
  ASSERT_EQ(state().projects->size(), 1u);
  EXPECT_EQ(openProject().name, findExample(WELCOME_EXAMPLE_ID)->name);
  EXPECT_EQ(openProject().circuits.front().name, "Circuit 1");
  EXPECT_EQ(store->getCircuit().components->size(), 3u);
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), openProject().id);
  // The next start reopens what is stored; the example is not added again.
  store->addComponent("resistor", 600, 400);
  clock.advance(AUTOSAVE_DELAY_MS);
  store.reset();
  store = std::make_unique<AppStore>(storage, clock, ids, stepper);
  store->initProjects(StartOpening::ActiveProject, WELCOME_EXAMPLE_ID);
  EXPECT_EQ(state().projects->size(), 1u);
  EXPECT_EQ(store->getCircuit().components->size(), 4u);
}

TEST_F(ExamplesTest, UnreadableStoredProjectsStartOnAFreshProjectNotTheWelcome) {
  ASSERT_TRUE(storage.write(PROJECTS_KEY, "not json").ok());
  store->initProjects(StartOpening::ActiveProject, WELCOME_EXAMPLE_ID);
  EXPECT_EQ(openProject().name, DEFAULT_PROJECT_NAME);
}

}  // namespace
}  // namespace vw::test
