// Projects and circuits: loading at start with the older layouts, the project and circuit actions, and autosave.
#include <functional>

#include "model/circuit_json.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

using ProjectsTest = StoreFixture;

// Parses the project list as it lies in storage, so a test compares what was written and not what
// the store holds in memory. Bad text is reported with EXPECT because ASSERT can't be used in a
// function that returns a value; the caller then goes on with a default Json and fails at its own
// checks.
Json storedList(StoreFixture& f) {
  auto json = parseJson(f.stored(PROJECTS_KEY));
  EXPECT_TRUE(json.ok());
  return json ? *json : Json();
}

const std::string EMPTY_CONTENT = R"({"components":[],"wires":[]})";
const std::string ONE_BATTERY =
    R"({"components":[{"id":"b1","type":"battery","x":0,"y":0,"rotation":0,"terminals":[],"properties":{}}],"wires":[]})";

// Builds one project in the current layout with a single circuit, whose id is the project's id
// plus "-c": "p1" gives "p1-c", which is also the active circuit. The id and name are pasted in
// unescaped, so they must hold no quotes or backslashes. The time goes through long long because
// std::to_string of the double 5 would give "5.000000" instead of "5".
std::string projectText(const std::string& id, const std::string& name, double updatedAt,
                        const std::string& content = EMPTY_CONTENT) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","circuits":[{"id":")" + id + R"(-c","name":"Main","circuit":)" +
         content + R"(}],"activeCircuitId":")" + id + R"(-c","updatedAt":)" + std::to_string(static_cast<long long>(updatedAt)) + "}";
}

TEST_F(ProjectsTest, FirstStartCreatesAndStoresOneUntitledProject) {
  store->initProjects();
  const Json list = storedList(*this);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Untitled Project");
  ASSERT_EQ(list[0]["circuits"].size(), 1u);
  EXPECT_EQ(list[0]["circuits"][0]["name"], "Circuit 1");
  // Both sides are parsed, so spacing in the text doesn't matter here; the key order of the
  // project itself is checked further down.
  EXPECT_EQ(list[0]["circuits"][0]["circuit"], parseJson(EMPTY_CONTENT).value());
  EXPECT_EQ(list[0]["activeCircuitId"], list[0]["circuits"][0]["id"]);
  // The test hasn't moved the clock, so the new project carries the very start time.
  EXPECT_EQ(list[0]["updatedAt"], static_cast<long long>(START_WALL_MS));
  // Keys in their written order, and the active id stored as plain text.
  std::vector<std::string> keys;
  for (const auto& [k, v] : list[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "circuits", "activeCircuitId", "updatedAt"}));
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), list[0]["id"].get<std::string>());
  EXPECT_EQ(state().activeProjectId, list[0]["id"]);
  EXPECT_EQ(state().activeCircuitId, list[0]["activeCircuitId"]);
  EXPECT_TRUE(state().components->empty());
}

TEST_F(ProjectsTest, StoredProjectsReopenWithTheStoredActiveProjectAndCircuit) {
  // The active project is the second in the list and the only one with a component, so falling
  // back to the first project would fail the id and the content checks alike.
  storage.write(PROJECTS_KEY, "[" + projectText("p1", "One", 5) + "," + projectText("p2", "Two", 6, ONE_BATTERY) + "]");
  storage.write(ACTIVE_PROJECT_KEY, "p2");
  store->initProjects();
  EXPECT_EQ(state().activeProjectId, "p2");
  EXPECT_EQ(state().activeCircuitId, "p2-c");
  ASSERT_EQ(state().components->size(), 1u);
  EXPECT_EQ(state().components->at(0)->id, "b1");
  EXPECT_EQ(writes(PROJECTS_KEY), 1);  // only the test's own write: loading writes no list
  EXPECT_EQ(writes(ACTIVE_PROJECT_KEY), 1);  // nor the active id it found, so a read-only store can be listed
  // Right after opening, the editor's list equals the one noted as loaded, so nothing counts as an
  // edit yet. The autosave tests below rely on this comparison when an undo leads back to the
  // loaded lists.
  EXPECT_EQ(state().components, store->loadedCircuit().components);
}

// A start that ended before the window showed the circuit simulated (a crash) must not be repeated:
// the next start opens a fresh project, and every stored project stays as it was.
TEST_F(ProjectsTest, AStartAfterOneThatNeverGotGoingOpensAFreshProject) {
  const std::string listText =
      "[" + projectText("p1", "One", 5) + "," + projectText("p2", "Two", 6, ONE_BATTERY) + "]";
  storage.write(PROJECTS_KEY, listText);
  storage.write(ACTIVE_PROJECT_KEY, "p2");
  // Plays a new run of the program on the same storage. The old store is reset first, since a
  // plain assignment would build the new one while the old one still lives. The result of
  // beginStart tells initProjects whether the start before this one was finished.
  const auto start = [&] {
    store.reset();
    store = std::make_unique<AppStore>(storage, clock, ids, stepper);
    store->initProjects(beginStart(storage));
  };
  start();  // the first start finds no mark, opens the open project and is then killed
  EXPECT_EQ(state().activeProjectId, "p2");
  EXPECT_EQ(stored(PROJECTS_KEY), listText) << "opening writes no list";
  // finishStart wasn't called after the first start, so its mark is still stored. This start
  // therefore leaves "p2" closed and appends a fresh project as the third.
  start();
  ASSERT_EQ(state().projects->size(), 3u);
  // A copy and not a reference, because the start() further down destroys the store, while
  // fresh.id is still compared afterwards.
  const Project fresh = *state().projects->back();
  EXPECT_EQ(fresh.name, "Untitled Project");
  EXPECT_EQ(state().activeProjectId, fresh.id);
  EXPECT_TRUE(state().components->empty());
  // The two older projects keep their places and their updatedAt; the fresh one comes after them.
  const Json list = storedList(*this);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], parseJson(projectText("p1", "One", 5)).value());
  EXPECT_EQ(list[1], parseJson(projectText("p2", "Two", 6, ONE_BATTERY)).value());
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), fresh.id);
  // That start got going: the next one opens what was open, adding nothing.
  finishStart(storage);
  EXPECT_FALSE(storage.get(START_MARK_KEY));
  // With the mark gone, this start opens the stored active project, which is now the fresh one,
  // and the count stays at 3.
  start();
  EXPECT_EQ(state().activeProjectId, fresh.id);
  EXPECT_EQ(state().projects->size(), 3u);
}

TEST_F(ProjectsTest, AFailedStartBeforeAnyListWasStoredLeavesOneFreshProject) {
  // The mark is set by hand to imitate a start that broke off before it stored a list. An empty
  // store and an unfinished start each ask for a fresh project, and together they must still give
  // one, not two.
  storage.write(START_MARK_KEY, "1");
  store->initProjects(beginStart(storage));
  EXPECT_EQ(state().projects->size(), 1u);
  EXPECT_EQ(storedList(*this).size(), 1u);
}

TEST_F(ProjectsTest, UnknownActiveIdsOpenTheFirstProjectAndCircuit) {
  std::string p = projectText("p1", "One", 5);
  // 24 is the length of the text being replaced, "activeCircuitId":"p1-c" with its quotes and
  // colon. It has to change along with the project id used here.
  p.replace(p.find(R"("activeCircuitId":"p1-c")"), 24, R"("activeCircuitId":"gone")");
  storage.write(PROJECTS_KEY, "[" + p + "]");
  storage.write(ACTIVE_PROJECT_KEY, "nobody");
  store->initProjects();
  EXPECT_EQ(state().activeProjectId, "p1");
  EXPECT_EQ(state().activeCircuitId, "p1-c");
  // The id that named no project is replaced in storage by the one opened. A stored id that does
  // name a project isn't written again, as the reopening test above checks.
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), "p1");
}

TEST_F(ProjectsTest, AnOlderSingleCircuitProjectIsConvertedInMemory) {
  // In this older layout the circuit sits directly in the project, with neither a circuits list
  // nor an activeCircuitId.
  const std::string old = R"([{"id":"P","name":"Old","updatedAt":12,"circuit":)" + ONE_BATTERY + "}]";
  storage.write(PROJECTS_KEY, old);
  store->initProjects();
  const Project& p = openProject();
  EXPECT_EQ(p.name, "Old");
  EXPECT_EQ(p.updatedAt, 12);
  ASSERT_EQ(p.circuits.size(), 1u);
  // The circuit's id is derived from the project's, "P" giving "P-circuit-1". As the converted
  // form isn't written at once, a derived id comes out the same on each load until then.
  EXPECT_EQ(p.circuits[0].id, "P-circuit-1");
  EXPECT_EQ(p.circuits[0].name, "Circuit 1");
  EXPECT_EQ(p.activeCircuitId, "P-circuit-1");
  EXPECT_EQ(state().components->size(), 1u);
  EXPECT_EQ(stored(PROJECTS_KEY), old);  // the stored text changes only at the next write
  // A rename writes the whole list, and with it the converted layout, under the same derived
  // circuit id.
  store->renameProject("P", "Renamed");
  EXPECT_EQ(storedList(*this)[0]["circuits"][0]["id"], "P-circuit-1");
}

TEST_F(ProjectsTest, TheOlderCircuitKeyIsTakenOverAndRemoved) {
  // The extra "zoom" key isn't part of a circuit's content and is gone from the stored project, as
  // the last check shows.
  storage.write(OLD_CIRCUIT_KEY, R"({"components":[],"wires":[],"zoom":3})");
  store->initProjects();
  EXPECT_EQ(openProject().name, "Untitled Project");
  EXPECT_EQ(openProject().circuits[0].name, "Circuit 1");
  EXPECT_FALSE(storage.get(OLD_CIRCUIT_KEY).has_value());
  EXPECT_EQ(storedList(*this)[0]["circuits"][0]["circuit"], parseJson(EMPTY_CONTENT).value());
}

// Stored project text that cannot be used counts as no project; it is kept
// under a key of its own before the fresh list is written over it.
TEST_F(ProjectsTest, UnusableStoredTextIsKeptAsideAndAFreshProjectStarts) {
  // A usable project stands beside the bad entry in several cases. The text is still refused as a
  // whole: the expected list holds one "Untitled Project" and no "Lab", so the kept copy is where
  // "Lab" survives.
  const std::string valid = projectText("p1", "Lab", 5);
  const std::string cases[] = {
      "not json at all",
      R"({"projects":[]})",
      "[" + valid + ",42]",                                                          // a malformed entry among valid ones
      "[" + valid + R"(,{"id":"p2","name":"X","updatedAt":1,"activeCircuitId":"c","circuits":{}}])",  // circuits not a list
      "[" + valid + R"(,{"id":"p3","name":"X","updatedAt":"1","activeCircuitId":"c","circuits":[]}])",
      "[" + projectText("p4", "Y", 1, R"({"components":[7],"wires":[]})") + "]",   // a component that is no record
  };
  for (const std::string& text : cases) {
    // Each text gets a database of its own, so no list or kept key from the case before can answer
    // for it. The clock is shared and stands still, which is why each kept key ends in the same
    // start time.
    TempDatabase other;
    auto sqlite2 = openStore(other.path());
    sqlite2->write(PROJECTS_KEY, text);
    AppStore s(*sqlite2, clock, ids, stepper);
    s.initProjects();
    ASSERT_EQ(s.state().projects->size(), 1u) << text;
    EXPECT_EQ(s.state().projects->at(0)->name, "Untitled Project");
    // ASSERT, because the lines after it dereference the optional.
    ASSERT_TRUE(s.keptUnreadableKey().has_value()) << text;
    EXPECT_EQ(*s.keptUnreadableKey(), "circuit-simulator:projects.unreadable." + std::to_string(static_cast<long long>(START_WALL_MS)));
    EXPECT_EQ(sqlite2->get(*s.keptUnreadableKey()), text);
    EXPECT_EQ(s.state().storage.keptUnreadableKey, s.keptUnreadableKey());  // published for the window to tell
  }
}

// Two sources meet here: a list that can't be used and a circuit under the older key. The older
// circuit supplies the open project's battery, and the unusable list must still be set aside
// before the new list takes its key.
TEST_F(ProjectsTest, UnusableTextIsKeptAlsoWhenTheOlderCircuitKeyTakesOver) {
  storage.write(PROJECTS_KEY, "[1,2,3]");
  storage.write(OLD_CIRCUIT_KEY, ONE_BATTERY);
  store->initProjects();
  EXPECT_EQ(state().components->size(), 1u);
  ASSERT_TRUE(store->keptUnreadableKey());
  EXPECT_EQ(stored(*store->keptUnreadableKey()), "[1,2,3]");
}

TEST_F(ProjectsTest, DuplicatingAddsCopySuffixesAndOpensTheCopy) {
  store->initProjects();
  const std::string first = *state().activeProjectId;
  store->renameProject(first, "Lab");
  store->addCircuit("Second");  // the copy's active circuit is the second one
  const std::string copy = store->duplicateProject(first);
  EXPECT_EQ(state().activeProjectId, copy);
  EXPECT_EQ(openProject().name, "Lab (copy)");
  ASSERT_EQ(openProject().circuits.size(), 2u);
  // The copied circuits get new ids, so the active id has to be carried over to the copy's own
  // second circuit. Keeping the original's id would name a circuit the copy doesn't have.
  EXPECT_EQ(openProject().activeCircuitId, openProject().circuits[1].id);
  EXPECT_NE(openProject().circuits[1].id, findProject(*state().projects, first)->circuits[1].id);
  const std::string copy2 = store->duplicateProject(copy);
  EXPECT_EQ(findProject(*state().projects, copy2)->name, "Lab (copy) (copy)");
  // An unknown id is handed back as it came and adds nothing: the original and its two copies make
  // the 3 projects counted next.
  EXPECT_EQ(store->duplicateProject("missing"), "missing");
  EXPECT_EQ(state().projects->size(), 3u);
}

TEST_F(ProjectsTest, DeletingTheOnlyProjectLeavesAFreshOneOpen) {
  store->initProjects();
  // Both ids are copied out before the deletion, since the state then holds those of the fresh
  // project.
  const std::string only = *state().activeProjectId;
  const std::string onlyCircuit = *state().activeCircuitId;
  store->addComponent("battery", 0, 0);
  store->deleteProject(only);
  ASSERT_EQ(state().projects->size(), 1u);
  EXPECT_NE(state().activeProjectId, only);
  EXPECT_EQ(openProject().name, "Untitled Project");
  EXPECT_TRUE(state().components->empty());
  EXPECT_EQ(storedList(*this).size(), 1u);
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), *state().activeProjectId);
  // Deleting a project drops the simulation of its circuit; the fresh project's circuit isn't
  // dropped.
  EXPECT_EQ(stepper.drops, std::vector<std::string>{onlyCircuit});
}

TEST_F(ProjectsTest, DeletingAnotherProjectKeepsTheOpenOne) {
  store->initProjects();
  const std::string first = *state().activeProjectId;
  const std::string second = store->createProject("Second");
  // The deleted project stands before the open one, so an open project tracked by its position
  // instead of its id would be lost here.
  store->deleteProject(first);
  EXPECT_EQ(state().activeProjectId, second);
  store->createProject("Third");
  store->deleteProject(*state().activeProjectId);
  EXPECT_EQ(state().activeProjectId, second);  // the first remaining one
}

// Without a name a circuit is called after the count it makes; names may repeat.
TEST_F(ProjectsTest, ANewCircuitIsNamedAfterTheCount) {
  store->initProjects();
  const std::string c2 = store->addCircuit();
  store->addCircuit();
  // The names come about as follows: two additions make "Circuit 2" and "Circuit 3", the deletion
  // leaves two circuits, and the next addition makes the count 3 again, hence a second "Circuit
  // 3".
  store->deleteCircuit(c2);
  store->addCircuit();
  std::vector<std::string> names;
  for (const auto& c : openProject().circuits) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Circuit 1", "Circuit 3", "Circuit 3"}));
}

// Switching circuits keeps each circuit's selection, undo history and results
// in circuitRuntimes, and brings them back on return.
TEST_F(ProjectsTest, SwitchingCircuitsKeepsEachCircuitsHistory) {
  store->initProjects();
  const std::string c1 = *state().activeCircuitId;
  const std::string battery = store->addComponent("battery", 0, 0);
  const std::string c2 = store->addCircuit("Circuit 2");
  EXPECT_EQ(state().activeCircuitId, c2);
  EXPECT_TRUE(state().components->empty());
  EXPECT_TRUE(state().editor.past->empty());
  ASSERT_TRUE(state().circuitRuntimes->contains(c1));
  EXPECT_EQ(state().circuitRuntimes->find(c1)->selectedId, battery);
  // An edit in the second circuit, so that a history shared by both would show: the undo below
  // would then take away this resistor and not the battery.
  store->addComponent("resistor", 0, 0);
  store->switchCircuit(c1);
  EXPECT_EQ(state().editor.selectedId, battery);
  EXPECT_EQ(state().editor.past->size(), 1u);
  // The circuit in the editor has no entry in circuitRuntimes; its data moves into the editor on
  // return. A leftover entry would be a second, ageing copy.
  EXPECT_FALSE(state().circuitRuntimes->contains(c1));
  store->undo();
  EXPECT_TRUE(state().components->empty());
  EXPECT_TRUE(stepper.drops.empty());  // switching circuits never forgets a simulation
}

TEST_F(ProjectsTest, DeletingTheCircuitInTheEditorBringsInTheFirstRemaining) {
  store->initProjects();
  const std::string c1 = *state().activeCircuitId;
  const std::string battery = store->addComponent("battery", 0, 0);
  const std::string c2 = store->addCircuit("Circuit 2");
  // Ticks both circuits, so the one in the background also has a result that the deletion must
  // bring back into the editor.
  store->tickSimulation(100);
  const auto c1Result = state().circuitRuntimes->find(c1)->solveResult;
  store->deleteCircuit(c2);
  EXPECT_EQ(state().activeCircuitId, c1);
  EXPECT_EQ(openProject().circuits.size(), 1u);
  EXPECT_EQ(openProject().activeCircuitId, c1);
  EXPECT_EQ(state().editor.selectedId, battery);
  EXPECT_EQ(state().editor.past->size(), 1u);
  EXPECT_EQ(state().editor.solveResult, c1Result);
  // The first circuit's entry has moved into the editor and the second circuit is gone, so nothing
  // remains in the background.
  EXPECT_TRUE(state().circuitRuntimes->empty());
  EXPECT_EQ(stepper.drops, std::vector<std::string>{c2});
  store->deleteCircuit(c1);  // the last circuit stays
  EXPECT_EQ(openProject().circuits.size(), 1u);
}

TEST_F(ProjectsTest, SwitchingProjectsForgetsTheSimulationOfTheProjectLeft) {
  store->initProjects();
  const std::string first = *state().activeProjectId;
  const std::string c1 = *state().activeCircuitId;
  store->createProject("Second");  // keeps the first project's boards running
  EXPECT_TRUE(stepper.drops.empty());
  const std::string c2 = *state().activeCircuitId;
  store->switchProject(first);
  EXPECT_EQ(stepper.drops, std::vector<std::string>{c2});
  EXPECT_EQ(state().activeCircuitId, c1);
  EXPECT_EQ(stored(ACTIVE_PROJECT_KEY), first);
  // Neither call may change what is open: the first names the project already open, the second
  // names none.
  store->switchProject(first);  // already open
  store->switchProject("missing");
  EXPECT_EQ(state().activeProjectId, first);
}

// Examples share their board ids ("board"), so lines kept across a change of project would show under
// another project's board.
TEST_F(ProjectsTest, EveryWayOfOpeningAnotherProjectStartsItsSerialMonitorsEmpty) {
  const std::vector<std::pair<std::string, std::function<void(AppStore&, const std::string& left)>>> ways{
      {"open an example", [](AppStore& s, const std::string&) { s.openExample("rgb-led"); }},
      {"create a project", [](AppStore& s, const std::string&) { s.createProject("New"); }},
      {"duplicate it", [](AppStore& s, const std::string& left) { s.duplicateProject(left); }},
      {"switch to another", [](AppStore& s, const std::string&) { s.switchProject(s.state().projects->front()->id); }},
      {"delete it", [](AppStore& s, const std::string& left) { s.deleteProject(left); }},
  };
  store->initProjects();
  for (const auto& [way, open] : ways) {
    ASSERT_TRUE(store->openExample("potentiometer"));
    const std::string left = *state().activeProjectId;
    stepper.serialPerStep[*state().activeCircuitId] = SerialMap().with("board", {"A0 = 930"});
    store->tickSimulation(100);
    ASSERT_NE(state().editor.esp32Serial->find("board"), nullptr);
    open(*store, left);
    ASSERT_NE(state().activeProjectId, left) << way;
    EXPECT_EQ(state().editor.esp32Serial->find("board"), nullptr) << way;
    store->tickSimulation(200);
    EXPECT_EQ(state().editor.esp32Serial->find("board"), nullptr) << way;
  }
}

TEST_F(ProjectsTest, RenamingKeepsUpdatedAtAndSavingMovesIt) {
  store->initProjects();
  const std::string id = *state().activeProjectId;
  // Moves the clock, so a rename that wrongly touched updatedAt would give a different number.
  clock.advance(60'000);
  store->renameProject(id, "Named");
  store->renameCircuit(*state().activeCircuitId, "Tab");
  EXPECT_EQ(openProject().updatedAt, START_WALL_MS);
  EXPECT_EQ(openProject().circuits[0].name, "Tab");
  store->saveActiveCircuit();
  EXPECT_EQ(openProject().updatedAt, START_WALL_MS + 60'000);
  restart();
  EXPECT_EQ(openProject().name, "Named");
}

// The writer that reuses unchanged circuits' text writes exactly the plain JSON.
TEST(ProjectListWriter, WritesTheSameTextAsThePlainJson) {
  // The sample gathers what two writers could easily treat differently: a quote inside an id,
  // letters beyond ASCII, extra keys on a circuit and on a project, a time with a fraction, and a
  // second project in the older layout.
  auto list = projectListFromText(
      R"([{"id":"p\"1","name":"Ünï","circuits":[{"id":"c","name":"A","circuit":)" + ONE_BATTERY +
      R"(,"colour":[1,2]}],"activeCircuitId":"c","updatedAt":1.5,"pinned":true},)" +
      R"({"id":"p2","name":"B","updatedAt":3,"circuit":)" + EMPTY_CONTENT + "}]");
  ASSERT_TRUE(list.ok()) << list.error();
  ProjectListWriter writer;
  EXPECT_EQ(writer.write(*list), projectListToText(*list));
  Project edited = *list->at(1);
  edited.circuits[0].circuit = list->at(0)->circuits[0].circuit;  // shares the other's lists
  // The second write gets the first project as the same object and a changed second one that
  // shares the first one's component and wire lists. Text reused for those lists must still come
  // out under the second project's own ids and names.
  ProjectList next = {list->at(0), std::make_shared<const Project>(edited)};
  EXPECT_EQ(writer.write(next), projectListToText(next));
  EXPECT_EQ(writer.write({}), "[]");
}

// --- Autosave ---

struct AutosaveTest : StoreFixture {
  // Opening the first project already writes the list, so these tests count writes from a number
  // taken beforehand and not from zero.
  void SetUp() override { store->initProjects(); }
  int listWrites() { return writes(PROJECTS_KEY); }
  // Looks at the first circuit of the first stored project, whichever is open. A test that uses it
  // must make its edits there.
  size_t storedComponents() { return storedList(*this)[0]["circuits"][0]["circuit"]["components"].size(); }
};

// The edits fall at 0, 100, ... 900 ms and the loop ends at 1000. Each edit restarts the 500 ms
// delay, so the write is due at 900 + 500 = 1400: 399 ms more reach 1399 without one, and the last
// millisecond brings it.
TEST_F(AutosaveTest, TenEditsHundredMsApartWriteOnceFiveHundredMsAfterTheLast) {
  const int before = listWrites();
  for (int i = 0; i < 10; ++i) {
    store->addComponent("resistor", 40.0 * i, 0);
    clock.advance(100);
  }
  EXPECT_EQ(listWrites(), before);
  clock.advance(399);
  EXPECT_EQ(listWrites(), before);
  clock.advance(1);
  EXPECT_EQ(listWrites(), before + 1);
  EXPECT_EQ(storedComponents(), 10u);
  EXPECT_EQ(openProject().updatedAt, START_WALL_MS + 1400);
  clock.advance(5000);
  EXPECT_EQ(listWrites(), before + 1);
}

TEST_F(AutosaveTest, UndoBackToTheLoadedListsStartsNoTimer) {
  const int before = listWrites();
  store->addComponent("resistor", 0, 0);
  // Longer than the 500 ms delay, so the resistor is stored before the undo.
  clock.advance(600);
  EXPECT_EQ(listWrites(), before + 1);
  store->undo();  // the very lists that were loaded
  clock.advance(600);
  EXPECT_EQ(listWrites(), before + 1);
  EXPECT_EQ(storedComponents(), 1u);  // the stored content keeps the part
}

TEST_F(AutosaveTest, UndoWithinTheDelayLetsThePendingSaveWriteTheUndoneContent) {
  const int before = listWrites();
  store->addComponent("resistor", 0, 0);
  clock.advance(200);
  // The save from the edit at 0 stays due at 500. Undoing at 200 neither cancels it nor starts the
  // delay again, which would put the write at 700; the save takes the content as it is when it
  // fires.
  store->undo();
  clock.advance(300);
  EXPECT_EQ(listWrites(), before + 1);
  EXPECT_EQ(storedComponents(), 0u);
}

TEST_F(AutosaveTest, SelectingAndLoadingStartNoTimer) {
  const int before = listWrites();
  // A selection isn't part of the circuit's content, so it causes no save even though it changes
  // the state.
  store->selectComponent(std::string("x"));
  store->addCircuit("Two");  // writes itself, loads the new circuit
  const int afterAdd = listWrites();
  EXPECT_GT(afterAdd, before);
  clock.advance(1000);
  EXPECT_EQ(listWrites(), afterAdd);
}

TEST_F(AutosaveTest, WithAutosaveOffASwitchStillWritesTheEditedContent) {
  store->updateSettings({.autoSaveEnabled = false});
  const std::string c1 = *state().activeCircuitId;
  const std::string c2 = store->addCircuit("Two");
  // Goes back to the first circuit, because storedComponents looks there for the battery added
  // below. The write count is taken after this, so the writes of the setup don't count.
  store->switchCircuit(c1);
  const int before = listWrites();
  store->addComponent("battery", 0, 0);
  clock.advance(1000);
  EXPECT_EQ(listWrites(), before);
  // Leaving an edited circuit writes it once, whatever the autosave setting says; the setting only
  // stops the timer.
  store->switchCircuit(c2);
  EXPECT_EQ(listWrites(), before + 1);
  EXPECT_EQ(storedComponents(), 1u);
}

// Unsaved work is the editor's content that its entry in the list does not hold, by identity.
TEST_F(AutosaveTest, UnsavedWorkIsWhatTheListDoesNotHold) {
  store->updateSettings({.autoSaveEnabled = false});
  EXPECT_FALSE(store->hasUnsavedWork());
  const std::string part = store->addComponent("resistor", 0, 0);
  EXPECT_TRUE(store->hasUnsavedWork());
  store->selectComponent(std::nullopt);  // a change that is no edit leaves it so
  EXPECT_TRUE(store->hasUnsavedWork());
  store->saveActiveCircuit();
  EXPECT_FALSE(store->hasUnsavedWork());
  store->undo();  // the loaded lists, which are no longer the saved ones
  EXPECT_TRUE(store->hasUnsavedWork());
  store->redo();  // the saved lists again
  EXPECT_FALSE(store->hasUnsavedWork());
  store->addScopeTrace({part, ScopeQuantity::Current});
  EXPECT_TRUE(store->hasUnsavedWork());
  store->addCircuit("Two");  // writes the edited content first
  EXPECT_FALSE(store->hasUnsavedWork());
  clock.advance(1000);
  EXPECT_FALSE(store->autosavePending());
  store->flushAutosave();  // with auto-save off, nothing is written
  EXPECT_FALSE(store->hasUnsavedWork());
}

TEST_F(AutosaveTest, FlushingWritesThePendingSaveAtOnce) {
  store->addComponent("resistor", 0, 0);
  // The pending save will write it: nothing is at risk, though the list does not hold it yet.
  EXPECT_TRUE(state().hasUnsavedWork());
  EXPECT_TRUE(store->autosavePending());
  EXPECT_FALSE(store->hasUnsavedWork());
  const int before = listWrites();
  store->flushAutosave();
  EXPECT_EQ(listWrites(), before + 1);
  EXPECT_EQ(storedComponents(), 1u);
  EXPECT_FALSE(store->autosavePending());
  EXPECT_FALSE(state().hasUnsavedWork());
  clock.advance(1000);
  EXPECT_EQ(listWrites(), before + 1);  // the cancelled timer writes nothing more

  // An undo back to the loaded lists starts no timer, yet the list still holds the part: with
  // auto-save on, flushing writes the undone content too.
  store->undo();
  EXPECT_FALSE(store->autosavePending());
  EXPECT_TRUE(store->hasUnsavedWork());
  store->flushAutosave();
  EXPECT_EQ(storedComponents(), 0u);
  EXPECT_FALSE(store->hasUnsavedWork());
}

TEST_F(AutosaveTest, EditsSurviveARestart) {
  store->addComponent("battery", 0, 0);
  store->addComponent("resistor", 200, 0);
  store->addWire(state().components->at(0)->terminals[0].id, state().components->at(1)->terminals[0].id);
  const std::string before = serializeCircuit(store->getCircuit());
  // Lets the autosave delay run out, so the edits are in storage before the store is replaced.
  clock.advance(500);
  restart();
  EXPECT_EQ(serializeCircuit(store->getCircuit()), before);
  // The undo history isn't stored with the project, so it starts empty.
  EXPECT_TRUE(state().editor.past->empty());
}

}  // namespace
}  // namespace vw::test
