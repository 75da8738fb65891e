// The scope: traces sampled over the history, a removed part's trace, the time travel cursor, saving and CSV.
#include <algorithm>

#include <gtest/gtest.h>

#include "circuit_fixture.h"
#include "example_circuit.h"
#include "model/circuit_json.h"
#include "runtime/cosim_step.h"
#include "state/circuit_file.h"
#include "state/project.h"
#include "state/scope_samples.h"
#include "state/shown_moment.h"
#include "state_fixture.h"

namespace vw::test {
namespace {

Circuit withScope(const Circuit& c, ScopeTraceList traces) {
  return Circuit(c.components, c.wires, std::make_shared<const ScopeTraceList>(std::move(traces)));
}

const ScopeTrace D13{"board", ScopeQuantity::Voltage, "D13"};
const ScopeTrace LED_CURRENT{"led-1", ScopeQuantity::Current, std::nullopt};
const ScopeTrace RESISTOR_VOLTAGE{"resistor-1", ScopeQuantity::Voltage, std::nullopt};

// Ticks the circuit every 100 ms as the window does, pushing each tick's result and circuit.
void tick(HistoryStore& history, CoSimulation& cosim, const Circuit& circuit, int ticks, double& nowMs) {
  for (int i = 0; i < ticks; ++i, nowMs += 100) {
    const StepResult step = cosim.stepCircuit("c", circuit, nowMs);
    history.pushSnapshot(nowMs, step.solveResult, step.oledFramebuffers, step.rgbActivity, {}, circuit);
  }
}

TEST(Scope, TheBlinkSketchsPinIsASquareWaveBesideTheLedsCurrent) {
  const Circuit blink = withScope(exampleCircuit("blink.json"), {D13, LED_CURRENT});
  HistoryStore history;
  CoSimulation cosim;
  double now = 0;
  tick(history, cosim, blink, 40, now);
  const ScopeSamples s = sampleScope(blink, *history.state().snapshots);
  ASSERT_EQ(s.timesSeconds.size(), 40u);
  EXPECT_DOUBLE_EQ(s.timesSeconds[0], 0);
  EXPECT_DOUBLE_EQ(s.timesSeconds[39], 3.9);
  ASSERT_EQ(s.series.size(), 2u);
  EXPECT_EQ(s.series[0].name, "D13");
  EXPECT_EQ(s.series[0].unit, "V");
  EXPECT_EQ(s.series[1].name, "LED current");
  EXPECT_EQ(s.series[1].unit, "A");
  // High for a second, low for a second: two levels and four edges in four seconds.
  int edges = 0;
  for (size_t k = 1; k < 40; ++k) {
    const double v = s.series[0].values[k].value();
    EXPECT_TRUE(std::abs(v) < 1e-9 || std::abs(v - 3.3) < 1e-9) << v;
    if (std::abs(v - s.series[0].values[k - 1].value()) > 1) ++edges;
    // The LED lights exactly while the pin is high.
    EXPECT_EQ(s.series[1].values[k].value() > 1e-3, v > 1) << k;
  }
  EXPECT_GE(edges, 3);
  EXPECT_LE(edges, 4);
}

TEST(Scope, ATraceOfARemovedPartEndsWithIt) {
  const Circuit led = withScope(exampleCircuit("led-with-resistor.json"), {RESISTOR_VOLTAGE, LED_CURRENT});
  ComponentList without;
  for (const auto& c : *led.components)
    if (c->id != "resistor-1") without.push_back(c);
  const Circuit removed(std::make_shared<const ComponentList>(without), led.wires, led.scope);
  HistoryStore history;
  CoSimulation cosim;
  double now = 0;
  tick(history, cosim, led, 5, now);
  tick(history, cosim, removed, 5, now);
  const ScopeSamples s = sampleScope(removed, *history.state().snapshots);
  EXPECT_EQ(s.series[0].name, "Resistor voltage");  // named from the moments that held it
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(s.series[0].values[k].value(), 3.06, 0.005);
  for (size_t k = 5; k < 10; ++k) EXPECT_FALSE(s.series[0].values[k].has_value());
  // The LED stays, now in an open loop.
  EXPECT_NEAR(s.series[1].values[4].value(), 0.0139, 0.00005);
  EXPECT_DOUBLE_EQ(s.series[1].values[9].value(), 0);
}

TEST(Scope, FollowsTheHistoryAndItsTimeTravelCursor) {
  const Circuit led = withScope(exampleCircuit("led-with-resistor.json"), {LED_CURRENT});
  HistoryStore history;
  CoSimulation cosim;
  double now = 0;
  tick(history, cosim, led, 5, now);
  history.setScrubIndex(2);
  ASSERT_EQ(shownMoment(AppState{}, history.state()).snapshotIndex, 2u);
  tick(history, cosim, led, HISTORY_LIMIT, now);  // the oldest moments leave; the cursor stays on its moment
  const ScopeSamples s = sampleScope(led, *history.state().snapshots);
  EXPECT_EQ(s.timesSeconds.size(), HISTORY_LIMIT);
  EXPECT_DOUBLE_EQ(s.timesSeconds.back(), 29.9);
  EXPECT_EQ(shownMoment(AppState{}, history.state()).snapshotIndex, 0u);
  EXPECT_EQ(formatTraceValue(s.series[0], s.series[0].values[0]), "13.9 mA");
  EXPECT_EQ(formatTraceValue(s.series[0], std::nullopt), "\u2014");
  history.setScrubIndex(HISTORY_LIMIT + 5);  // names no moment: no cursor
  EXPECT_FALSE(shownMoment(AppState{}, history.state()).snapshotIndex.has_value());
  history.setScrubIndex(std::nullopt);
  EXPECT_FALSE(shownMoment(AppState{}, history.state()).snapshotIndex.has_value());
}

TEST(ScopeDocument, TracesAreSavedAsAnOptionalMemberAndReadBack) {
  const Circuit led = exampleCircuit("led-with-resistor.json");
  const std::string plain = serializeCircuit(led);
  EXPECT_EQ(plain.find("\"scope\""), std::string::npos);  // no traces: written as before

  const Circuit traced = withScope(led, {RESISTOR_VOLTAGE, D13});
  const Json json = circuitToJson(traced);
  EXPECT_EQ(json["scope"].dump(),
            R"([{"componentId":"resistor-1","quantity":"voltage"},{"componentId":"board","pin":"D13"}])");
  auto back = parseCircuit(serializeCircuit(traced));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back->scope, *traced.scope);

  // An older file, without the member, loads with an empty scope.
  auto older = parseCircuit(plain);
  ASSERT_TRUE(older.ok());
  EXPECT_TRUE(older->scope->empty());
}

TEST(ScopeDocument, AnOlderReaderSeesTheDocumentItKnows) {
  // Readers before the scope required "components" and "wires" and passed over other root members;
  // with traces the document is the same document plus one root member.
  const Circuit led = exampleCircuit("led-with-resistor.json");
  Json traced = circuitToJson(withScope(led, {LED_CURRENT}));
  traced.erase("scope");
  EXPECT_EQ(traced, circuitToJson(led));
  // And this reader passes over root members it does not know in the same way.
  Json later = circuitToJson(led);
  later["probes"] = Json::array({1, 2});
  auto read = circuitFromJson(later);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(circuitToJson(*read), circuitToJson(led));
}

TEST(ScopeDocument, UnreadableTracesAreDroppedAndTheCircuitStillLoads) {
  Json doc = circuitToJson(exampleCircuit("led-with-resistor.json"));
  doc["scope"] = Json::parse(R"([
    {"componentId":"a","quantity":"current"}, 7, {"quantity":"voltage"}, {"componentId":"b","quantity":"power"},
    {"componentId":"c","pin":3}, {"componentId":"a","quantity":"current"},
    {"componentId":"d","quantity":"voltage"}, {"componentId":"e","pin":"D2"}, {"componentId":"f","pin":"D4"},
    {"componentId":"g","pin":"D5"}])");
  auto read = circuitFromJson(doc);
  ASSERT_TRUE(read.ok());
  const ScopeTraceList expected{{"a", ScopeQuantity::Current, std::nullopt},
                                {"d", ScopeQuantity::Voltage, std::nullopt},
                                {"e", ScopeQuantity::Voltage, "D2"},
                                {"f", ScopeQuantity::Voltage, "D4"}};
  EXPECT_EQ(*read->scope, expected);
  doc["scope"] = "not a list";
  ASSERT_TRUE(circuitFromJson(doc).ok());
}

struct ScopeStoreTest : StoreFixture {
  void SetUp() override { store->initProjects(); }
};

TEST_F(ScopeStoreTest, TracesAreKeptWithTheProjectAndUndoLeavesThem) {
  const std::string r = store->addComponent("resistor", 100, 100);
  const ScopeTrace trace{r, ScopeQuantity::Current, std::nullopt};
  store->addScopeTrace(trace);
  store->addScopeTrace(trace);  // already there
  for (int i = 0; i < 5; ++i) store->addScopeTrace({r + std::to_string(i), ScopeQuantity::Voltage, std::nullopt});
  EXPECT_EQ(state().scope->size(), SCOPE_TRACE_LIMIT);
  store->undo();  // takes the resistor away, not the traces
  EXPECT_TRUE(state().components->empty());
  EXPECT_EQ(state().scope->front(), trace);
  clock.advance(AUTOSAVE_DELAY_MS);
  EXPECT_NE(stored(PROJECTS_KEY).find("\"scope\""), std::string::npos);
  restart();
  EXPECT_EQ(state().scope->size(), SCOPE_TRACE_LIMIT);
  store->removeScopeTrace(trace);
  EXPECT_EQ(state().scope->size(), SCOPE_TRACE_LIMIT - 1);
  clock.advance(AUTOSAVE_DELAY_MS);  // removing is saved too
  restart();
  EXPECT_EQ(state().scope->size(), SCOPE_TRACE_LIMIT - 1);
}

TEST(ScopeCsv, TimeThenOneColumnPerTraceWithEmptyCellsForNone) {
  ScopeSamples s;
  s.timesSeconds = {0, 0.1, 0.2};
  s.series.push_back({LED_CURRENT, "LED current", "A", {0.0139, 0.0139, std::nullopt}});
  s.series.push_back({D13, "D13 (ESP32, 2)", "V", {3.3, 0, 0}});
  s.series.push_back({RESISTOR_VOLTAGE, "0.96\" OLED Display voltage", "V", {std::nullopt, 1, 2.5}});
  EXPECT_EQ(scopeCsv(s),
            "time (s),LED current (A),\"D13 (ESP32, 2) (V)\",\"0.96\"\" OLED Display voltage (V)\"\n"
            "0,0.0139,3.3,\n"
            "0.1,0.0139,0,1\n"
            "0.2,,0,2.5\n");
  EXPECT_EQ(scopeCsv(ScopeSamples{}), "time (s)\n");
}

}  // namespace
}  // namespace vw::test
