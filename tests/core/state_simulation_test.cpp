// The simulation tick over the open project, the history store and the tick timer.
#include <cmath>

#include "circuit_fixture.h"
#include "state/history_store.h"
#include "state/shown_moment.h"
#include "state/simulation_clock.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

struct SimulationTest : StoreFixture {
  HistoryStore history;
  // Declared after history because it is made from it, and members are set up in the order they
  // are declared.
  Subscription historyFollows = history.clearOnCircuitChange(store->container());
  void SetUp() override { store->initProjects(); }
  size_t snapshots() const { return history.state().snapshots->size(); }
};

TEST_F(SimulationTest, TickStepsEveryCircuitOfTheOpenProjectOnly) {
  const std::string c1 = *state().activeCircuitId;
  Circuit divider = CircuitBuilder().add("battery").add("resistor").loop({0, 1}).build();
  store->importCircuit(*divider.components, *divider.wires);
  const std::string c2 = store->addCircuit("Two");
  // Puts the first circuit back in the editor, so the second is ticked in the background and its
  // results must land in circuitRuntimes.
  store->switchCircuit(c1);
  store->createProject("Other");
  store->switchProject(state().projects->at(0)->id);
  // Forgets the steps so far, so that the next tick alone accounts for the two counted.
  stepper.steps.clear();
  stepper.serialPerStep[c1] = SerialMap().with("board", {"a", "b"});
  stepper.serialPerStep[c2] = SerialMap().with("board2", {"x"});

  store->tickSimulation(250);
  ASSERT_EQ(stepper.steps.size(), 2u);  // the other project is not ticked
  EXPECT_EQ(stepper.steps[0], std::make_pair(c1, 250.0));
  EXPECT_EQ(stepper.steps[1], std::make_pair(c2, 250.0));
  EXPECT_TRUE(state().editor.solveResult->converged);
  EXPECT_FALSE(state().editor.solveResult->branchCurrents.empty());
  EXPECT_EQ(*state().editor.esp32Serial->find("board"), (SerialLines{"a", "b"}));
  const CircuitRuntime* other = state().circuitRuntimes->find(c2);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(*other->esp32Serial->find("board2"), SerialLines{"x"});
  // A second tick appends to the lines each board already has. The background entry is looked up
  // anew below instead of through the earlier pointer, since a tick may replace it.
  store->tickSimulation(350);
  EXPECT_EQ(*state().editor.esp32Serial->find("board"), (SerialLines{"a", "b", "a", "b"}));
  EXPECT_EQ(*state().circuitRuntimes->find(c2)->esp32Serial->find("board2"), (SerialLines{"x", "x"}));
}

TEST_F(SimulationTest, AFailedSolveIsExplainedBesideItsResult) {
  // Without wires there is no closed loop; this still converges and gives no failure to explain.
  Circuit shorted = CircuitBuilder().add("battery").add("resistor").build();
  store->importCircuit(*shorted.components, *shorted.wires);
  store->tickSimulation(100);
  EXPECT_TRUE(state().editor.solveResult->converged);
  EXPECT_EQ(state().editor.solveFailure, std::nullopt);

  const auto& battery = *state().components->front();
  store->addWire(battery.terminals[0].id, battery.terminals[1].id);
  store->tickSimulation(200);
  EXPECT_FALSE(state().editor.solveResult->converged);
  ASSERT_TRUE(state().editor.solveFailure);
  EXPECT_EQ(state().editor.solveFailure->text, "The 5 V battery is shorted: a wire joins its two terminals.");
  EXPECT_EQ(state().editor.solveFailure->componentIds, std::vector<std::string>{battery.id});
}

TEST_F(SimulationTest, BackgroundRuntimesKeepTheirUndoHistoryAcrossTicks) {
  const std::string c1 = *state().activeCircuitId;
  const std::string battery = store->addComponent("battery", 0, 0);
  store->addCircuit("Two");
  // A tick renews the background circuit's result. It must carry over the selection and undo
  // history kept in the same entry, or the user would lose them by merely waiting.
  store->tickSimulation(100);
  const CircuitRuntime* kept = state().circuitRuntimes->find(c1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->selectedId, battery);
  EXPECT_EQ(kept->past->size(), 1u);
  EXPECT_TRUE(kept->solveResult->converged);
  store->switchCircuit(c1);
  EXPECT_EQ(state().editor.past->size(), 1u);
}

TEST(SerialLines, AppendKeepsTheLastTwoHundredAndUnnamedBoards) {
  SerialLines many;
  // The lines run from "0" to "299"; the last 200 therefore begin with "100". The older line "old"
  // falls out as well, while board "b", absent from the new lines, keeps its own.
  for (int i = 0; i < 300; ++i) many.push_back(std::to_string(i));
  const SerialMap kept = SerialMap().with("a", {"old"}).with("b", {"keep"});
  const SerialMap merged = appendSerialLines(kept, SerialMap().with("a", many));
  ASSERT_EQ(merged.find("a")->size(), 200u);
  EXPECT_EQ(merged.find("a")->front(), "100");
  EXPECT_EQ(*merged.find("b"), SerialLines{"keep"});
}

TEST(History, TrimsToThreeHundredAndLowersTheScrubIndex) {
  HistoryStore h;
  // Seven lines, of which a snapshot keeps the last five: "3" to "7".
  SerialLines lines = {"1", "2", "3", "4", "5", "6", "7"};
  for (int i = 0; i < 300; ++i) h.pushSnapshot(i * 100.0, nullptr, nullptr, nullptr, SerialMap().with("b", lines));
  EXPECT_EQ(h.state().snapshots->size(), 300u);
  // Two more snapshots drop the two oldest, so index 1 would become -1. It stops at 0, since an
  // unsigned index would wrap round to a huge number. The times held begin at 0, so after the drop
  // the first is 200.
  h.setScrubIndex(1);
  h.pushSnapshot(30'000, nullptr, nullptr, nullptr, SerialMap().with("b", {"x"}).with("c", {}));
  h.pushSnapshot(30'100, nullptr, nullptr, nullptr, {});
  ASSERT_EQ(h.state().snapshots->size(), 300u);
  EXPECT_EQ(h.state().snapshots->front()->tMs, 200);
  EXPECT_EQ(h.state().scrubIndex, 0u);  // lowered by 2, not below 0
  EXPECT_EQ(h.viewedSnapshot()->tMs, 200);
  EXPECT_EQ(h.viewedSnapshot()->serialTail.find("b")->size(), 5u);
  EXPECT_EQ(h.viewedSnapshot()->serialTail.find("b")->front(), "3");
  // Index 298 is the last but one, the snapshot taken at 30 000.
  const auto& tail = (*h.state().snapshots)[298]->serialTail;
  EXPECT_EQ(*tail.find("b"), SerialLines{"x"});
  EXPECT_TRUE(tail.find("c")->empty());  // a simulated board has an entry, possibly empty
  // Any index pauses, even one past the end; clear() takes the index away and ends the pause.
  h.setScrubIndex(500);
  EXPECT_EQ(h.viewedSnapshot(), nullptr);  // names no snapshot: live results, still paused
  EXPECT_TRUE(h.paused());
  h.clear();
  EXPECT_FALSE(h.paused());
  EXPECT_EQ(h.state().snapshots->size(), 0u);
}

TEST_F(SimulationTest, TheHistoryIsClearedWhenTheCircuitInTheEditorChanges) {
  history.pushSnapshot(1, nullptr, nullptr, nullptr, {});
  history.setScrubIndex(0);
  store->addComponent("battery", 0, 0);  // an edit keeps the history
  EXPECT_EQ(snapshots(), 1u);
  store->addCircuit("Two");
  EXPECT_EQ(snapshots(), 0u);
  EXPECT_FALSE(history.paused());
}

TEST_F(SimulationTest, TheShownMomentIsTheNewestSolveOrTheViewedSnapshotReadAgainstTheCircuitItSolved) {
  const Circuit loop = CircuitBuilder().add("battery", "cell").add("resistor", "r").loop({0, 1}).build();
  store->importCircuit(*loop.components, *loop.wires);
  const std::vector<ScopeTrace> current{{"r", ScopeQuantity::Current, std::nullopt}};
  SimulationClock timer(*store, history, clock);
  timer.start();
  clock.advance(200);
  ShownMoment live = shownMoment(state(), history.state());
  EXPECT_FALSE(live.viewingPast());
  EXPECT_FALSE(live.paused);
  EXPECT_EQ(live.solveResult, state().editor.solveResult);
  EXPECT_EQ(live.circuit.components, state().components);
  EXPECT_EQ(live.graph->nodeCount, 2);
  EXPECT_EQ(shownReadingText(live, "r"), "Resistor\n22.7 mA \u00B7 5.00 V \u00B7 114 mW");
  // The netlist is built once for the lists: ticks of the unchanged circuit and their snapshots share it.
  const Shared<CircuitGraph> graph = live.graph;
  EXPECT_EQ(history.state().snapshots->front()->graph, graph);
  EXPECT_EQ(history.state().snapshots->back()->graph, graph);

  // An edit shows at the next tick; until then the moment is read against the circuit it solved.
  store->setProperty("r", "resistance", 1000.0);
  live = shownMoment(state(), history.state());
  EXPECT_EQ(live.graph, graph);
  EXPECT_NE(live.circuit.components, state().components);
  EXPECT_EQ(shownReadingText(live, "r"), "Resistor\n22.7 mA \u00B7 5.00 V \u00B7 114 mW");
  store->deleteComponent("cell");
  EXPECT_EQ(shownReadingText(shownMoment(state(), history.state()), "r"),
            "Resistor\n22.7 mA \u00B7 5.00 V \u00B7 114 mW");
  store->undo();
  clock.advance(100);
  live = shownMoment(state(), history.state());
  EXPECT_NE(live.graph, graph);
  EXPECT_EQ(shownReadingText(live, "r"), "Resistor\n5.00 mA \u00B7 5.00 V \u00B7 25.0 mW");
  EXPECT_EQ(shownTraceValues(live, current), std::vector<std::optional<double>>{0.005});

  // Time travel shows the snapshot, with its own circuit's readings, and pauses.
  history.setScrubIndex(0);
  const ShownMoment past = shownMoment(state(), history.state());
  EXPECT_EQ(past.snapshotIndex, 0u);
  EXPECT_TRUE(past.paused);
  EXPECT_EQ(past.solveResult, history.state().snapshots->front()->solveResult);
  EXPECT_EQ(past.graph, graph);
  EXPECT_EQ(shownReadingText(past, "r"), "Resistor\n22.7 mA \u00B7 5.00 V \u00B7 114 mW");
  EXPECT_EQ(shownReadingText(past, "nothing"), "");
  // An index that names no snapshot shows the newest results, still paused.
  history.setScrubIndex(500);
  const ShownMoment none = shownMoment(state(), history.state());
  EXPECT_FALSE(none.viewingPast());
  EXPECT_TRUE(none.paused);
  EXPECT_EQ(none.solveResult, state().editor.solveResult);
}

TEST_F(SimulationTest, TheClockTicksAtTheSpeedsPeriodAndPausesWhileScrubbing) {
  SimulationClock timer(*store, history, clock);
  timer.start();
  clock.advance(30'000);  // "normal": 300 ticks fill the history
  EXPECT_EQ(snapshots(), 300u);
  EXPECT_EQ(history.state().snapshots->back()->tMs, 30'000);
  // Ten more ticks push out the ten oldest snapshots, those at 100 to 1 000.
  clock.advance(1'000);
  EXPECT_EQ(snapshots(), 300u);
  EXPECT_EQ(history.state().snapshots->front()->tMs, 1'100);  // the span stays 30 s

  history.setScrubIndex(snapshots() - 2);
  const size_t steps = stepper.steps.size();
  clock.advance(1'000);
  EXPECT_EQ(stepper.steps.size(), steps);  // paused: no ticks, no snapshots
  EXPECT_EQ(history.state().snapshots->back()->tMs, 31'000);
  // The clock went on to 32 000 during the pause, so the next tick carries 32 100. The ten ticks
  // missed are not made up.
  history.setScrubIndex(std::nullopt);
  clock.advance(100);
  EXPECT_EQ(history.state().snapshots->back()->tMs, 32'100);  // resumes from the current clock reading
}

TEST_F(SimulationTest, ASpeedChangeRestartsTheTimerWithTheNewPeriod) {
  SimulationClock timer(*store, history, clock);
  timer.start();
  clock.advance(150);  // one tick at 100
  // The first tick at the new speed: the first multiple of 200 ms at least 200 ms after the change.
  store->updateSettings({.simSpeed = "slow"});
  clock.advance(249);
  EXPECT_EQ(snapshots(), 1u);
  clock.advance(1);
  EXPECT_EQ(snapshots(), 2u);
  EXPECT_EQ(history.state().snapshots->back()->tMs, 400);
  clock.advance(200);
  EXPECT_EQ(history.state().snapshots->back()->tMs, 600);
  EXPECT_EQ(history.state().snapshots->front()->tMs, 100);  // held snapshots keep their times
  store->updateSettings({.simSpeed = "warp"});  // no period: no ticks
  clock.advance(1000);
  EXPECT_EQ(snapshots(), 3u);
  timer.stop();
  store->updateSettings({.simSpeed = "fast"});
  clock.advance(1000);
  EXPECT_EQ(snapshots(), 3u);
}

// The test clock, with every timer firing lateMs after it was due, as on a
// busy machine or an event loop that wakes a little late.
class LateScheduler final : public Scheduler {
 public:
  explicit LateScheduler(ManualScheduler& clock) : clock_(clock) {}
  TimerId startTimer(double delayMs, std::function<void()> callback) override {
    // The lateness is read when a timer starts, so changing lateMs affects the timers started
    // afterwards and not the one already waiting.
    return clock_.startTimer(delayMs + lateMs, std::move(callback));
  }
  void cancelTimer(TimerId id) override { clock_.cancelTimer(id); }
  double wallClockMs() const override { return clock_.wallClockMs(); }
  double monotonicMs() const override { return clock_.monotonicMs(); }
  double lateMs = 0;

 private:
  ManualScheduler& clock_;
};

TEST_F(SimulationTest, TicksAreStampedWithTheirGridTimeNotTheMomentTheTimerFired) {
  LateScheduler late(clock);
  late.lateMs = 0.808989;  // an event loop that wakes a fraction of a millisecond late
  clock.advance(12.345);   // and a clock that did not start on the grid
  SimulationClock timer(*store, history, late);
  timer.start();
  clock.advance(1'000);
  ASSERT_FALSE(stepper.steps.empty());
  for (const auto& [circuit, nowMs] : stepper.steps) EXPECT_EQ(std::fmod(nowMs, 100.0), 0.0) << nowMs;
  EXPECT_EQ(stepper.steps.front().second, 200);  // the first grid time at least a period after the start
  EXPECT_EQ(history.state().snapshots->back()->tMs, stepper.steps.back().second);
}

TEST_F(SimulationTest, LateTicksDoNotDelayTheOnesAfterAndMissedOnesAreSkipped) {
  LateScheduler late(clock);
  late.lateMs = 2;
  SimulationClock timer(*store, history, late);
  timer.start();
  clock.advance(36'000);  // "normal", every tick 2 ms late, stamped with the time it was due
  ASSERT_EQ(snapshots(), 300u);
  const auto& held = *history.state().snapshots;
  EXPECT_EQ(held.back()->tMs, 35'900);
  EXPECT_EQ(held.back()->tMs - held.front()->tMs, 29'900);  // 300 ticks, 100 ms apart
  for (size_t i = 1; i < held.size(); ++i) EXPECT_EQ(held[i]->tMs - held[i - 1]->tMs, 100);

  // One tick 350 ms late: the ticks due meanwhile are skipped, not run in a burst, and the late
  // one takes the latest grid time due when it fires.
  late.lateMs = 350;
  clock.advance(100);  // the tick due at 36 000 fires at 36 002; the one due at 36 100 comes at 36 450
  late.lateMs = 0;
  clock.advance(500);
  const auto& after = *history.state().snapshots;
  ASSERT_EQ(after.size(), 300u);
  EXPECT_EQ(after[after.size() - 4]->tMs, 36'000);
  EXPECT_EQ(after[after.size() - 3]->tMs, 36'400);
  EXPECT_EQ(after[after.size() - 2]->tMs, 36'500);  // back on the 100 ms beat
  EXPECT_EQ(after.back()->tMs, 36'600);

  // A speed change starts afresh from the clock's reading.
  store->updateSettings({.simSpeed = "fast"});
  clock.advance(50);
  EXPECT_EQ(history.state().snapshots->back()->tMs, 36'650);
}

}  // namespace
}  // namespace vw::test
