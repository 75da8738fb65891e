// Tests of challenge verification and of placing a photo reconstruction.
#include <gtest/gtest.h>

#include <cmath>

#include "assist/challenge.h"
#include "assist/reconstruction.h"
#include "circuit_fixture.h"
#include "model/json_text.h"
#include "state/id_source.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// The occurrence is a double, which lets the tests pass fractions, NaN and huge values as well as
// whole numbers.
ComponentRef ref(const std::string& type, double occurrence = 1) { return {type, occurrence}; }

Expectation expect(ComponentRef r, const std::string& metric, const std::string& comparator, double threshold) {
  return {std::move(r), metric, comparator, threshold, metric + " check"};
}

Challenge oneCheck(ChallengeCheck check) { return Challenge{"t", "g", {std::move(check)}}; }

// battery -> pushbutton (open by default) -> resistor -> LED -> battery
Circuit buttonCircuit() {
  // The numbers given to loop are positions in the order of the add calls, and each set applies to
  // the part added just before it. Adding a part in the middle therefore shifts the indexes.
  return CircuitBuilder()
      .add("battery", "b")
      .set("voltage", 5.0)
      .add("pushbutton", "p")
      .set("closed", false)
      .add("resistor", "r")
      .set("resistance", 220.0)
      .add("led", "d")
      .loop({0, 1, 2, 3})
      .build();
}

// Only parts of the requested type are counted, in list order: the resistor between the two LEDs
// doesn't stop "b" from being LED number 2.
TEST(ResolveComponentRef, CountsOccurrencesOfTheTypeFromOne) {
  const Circuit circuit = CircuitBuilder().add("led", "a").add("resistor", "r").add("led", "b").build();
  // Anything but a whole number within range finds nothing. NaN and 1e300 matter because
  // converting them to an integer type is undefined behaviour in C++.
  const struct {
    ComponentRef ref;
    const char* id;  // nullptr: none
  } cases[] = {
      {ref("led", 1), "a"},      {ref("led", 2), "b"},       {ref("led", 3), nullptr},
      {ref("led", 0), nullptr},  {ref("led", -1), nullptr},  {ref("led", 1.5), nullptr},
      {ref("led", NAN), nullptr}, {ref("diode", 1), nullptr}, {ref("led", 1e300), nullptr},
  };
  for (const auto& c : cases) {
    const ComponentPtr found = resolveComponentRef(*circuit.components, c.ref);
    EXPECT_EQ(found ? found->id : "<none>", c.id ? c.id : "<none>") << c.ref.type << " " << c.ref.occurrence;
  }
}

TEST(VerifyChallenge, ComparatorsAreStrictOrInclusive) {
  const struct {
    const char* comparator;
    bool passes;
  } cases[] = {{">", false}, {">=", true}, {"<", false}, {"<=", true}, {"==", false}, {"", false}};
  // Value and threshold are equal, the one point where strict and inclusive comparators differ.
  // "==" and the empty text give false even here, so an unknown comparator doesn't pass by
  // accident.
  for (const auto& c : cases) EXPECT_EQ(compareWithThreshold(0.01, c.comparator, 0.01), c.passes) << c.comparator;

  // A current source of exactly 10 mA through a resistor.
  const Circuit circuit =
      CircuitBuilder().add("currentsource", "i").set("current", 0.01).add("resistor", "r").loop({0, 1}).build();
  // The same table now runs through the whole verification. The source fixes the current, so the
  // reading has to be exactly 0.01: a result a hair below would fail ">=", and one a hair above
  // would fail "<=".
  for (const auto& c : cases) {
    const auto result = verifyChallenge(oneCheck({"d", {}, {expect(ref("currentsource"), "current", c.comparator, 0.01)}}),
                                        circuit);
    ASSERT_TRUE(result.checkResults[0].expectationResults[0].actual);
    EXPECT_EQ(*result.checkResults[0].expectationResults[0].actual, 0.01);
    EXPECT_EQ(result.passed, c.passes) << c.comparator;
  }
}

TEST(VerifyChallenge, SwitchSettingsApplyToCopiesOnly) {
  const Circuit circuit = buttonCircuit();
  // The resistor condition is the stricter one: 1 V across 220 ohms needs about 4.5 mA, while the
  // LED condition asks for just 1 mA.
  const ChallengeCheck pressed{"LED lights while pressed",
                               {{ref("pushbutton"), true}},
                               {expect(ref("led"), "current", ">", 0.001), expect(ref("resistor"), "voltage", ">", 1)}};
  // With no settings, this check sees the button as the circuit has it, open. It runs after the
  // pressed check on purpose: if closing the button leaked out of that check's copy, the LED would
  // still be lit here.
  const ChallengeCheck released{"LED dark when released", {}, {expect(ref("led"), "current", "<", 0.0001)}};
  const auto result = verifyChallenge(Challenge{"t", "g", {pressed, released}}, circuit);
  EXPECT_TRUE(result.passed);
  EXPECT_GT(*result.checkResults[0].expectationResults[0].actual, 0.001);
  EXPECT_EQ(*result.checkResults[1].expectationResults[0].actual, 0);
  EXPECT_EQ((*circuit.components)[1]->properties.boolean("closed"), false) << "the circuit itself stays open";

  // A setting that names a part of another type has no effect; one that does not resolve fails the check.
  const auto onResistor =
      verifyChallenge(oneCheck({"d", {{ref("resistor"), true}}, {expect(ref("led"), "current", ">", 0.001)}}), circuit);
  // The reference does find the resistor, so resolvedAllRefs stays true. The check fails on the
  // measurement instead: the button is still open and no current reaches the LED.
  EXPECT_FALSE(onResistor.passed);
  EXPECT_TRUE(onResistor.checkResults[0].resolvedAllRefs);
  const auto missing = verifyChallenge(
      oneCheck({"d", {{ref("pushbutton", 2), true}}, {expect(ref("led"), "current", ">=", 0)}}), circuit);
  // The circuit has one pushbutton, so number 2 is not found. The expectation ">= 0" is still
  // measured and met by the dark LED, which shows that an unresolved setting alone is enough to
  // fail the check.
  EXPECT_FALSE(missing.checkResults[0].resolvedAllRefs);
  EXPECT_TRUE(missing.checkResults[0].expectationResults[0].passed);
  EXPECT_FALSE(missing.passed);
}

TEST(VerifyChallenge, UnresolvedExpectationHasNoActualValue) {
  const auto result =
      verifyChallenge(oneCheck({"two LEDs", {}, {expect(ref("led", 2), "current", ">=", 0)}}), buttonCircuit());
  const auto& check = result.checkResults[0];
  // The circuit holds a single LED. Without a second one there is no reading, and ">= 0" must not
  // be met by a made-up zero.
  EXPECT_FALSE(check.resolvedAllRefs);
  EXPECT_FALSE(check.expectationResults[0].actual);
  EXPECT_FALSE(check.expectationResults[0].passed);
  EXPECT_FALSE(result.passed);
  // The key stays in the JSON with a null value, so a reader can tell "no reading" from a reading
  // of 0.
  EXPECT_EQ(dumpJson(toJson(result)["checkResults"][0]["expectationResults"][0]["actual"]), "null");

  EXPECT_TRUE(verifyChallenge(Challenge{"t", "g", {}}, buttonCircuit()).passed) << "no checks: passed";
}

TEST(VerifyChallenge, ACircuitThatDoesNotSolveMeetsNoExpectation) {
  // A battery wired across itself has no solution: its current must not read as 0 A and pass "< 1".
  const Circuit shorted = CircuitBuilder().add("battery", "b").set("voltage", 5.0).wire(0, 0, 0, 1).build();
  const auto result = verifyChallenge(
      oneCheck({"safe", {}, {expect(ref("battery"), "current", "<", 1), expect(ref("battery"), "voltage", "<", 100)}}),
      shorted);
  EXPECT_FALSE(result.passed);
  const auto& check = result.checkResults.at(0);
  // Both references name the battery, which exists, so the flag stays true. This separates a
  // circuit without a solution from one that lacks a part: both leave actual empty, but only the
  // latter clears resolvedAllRefs.
  EXPECT_TRUE(check.resolvedAllRefs);
  EXPECT_FALSE(check.passed);
  // Each expectation still gets its own entry when solving fails, so the result lines up with the
  // challenge.
  ASSERT_EQ(check.expectationResults.size(), 2u);
  for (const auto& e : check.expectationResults) {
    EXPECT_FALSE(e.actual) << e.expectation.metric;
    EXPECT_FALSE(e.passed) << e.expectation.metric;
  }
}

TEST(VerifyChallenge, BoardPinsAreNotDriven) {
  // esp32 D13 -> resistor -> LED -> GND: lit only when the sketch drives D13.
  CircuitBuilder b;
  b.add("esp32", "e").add("resistor", "r").set("resistance", 220.0).add("led", "d");
  // A first build without wires serves only to look up the board's terminals by label. The same
  // builder then receives the wires and builds again, with the parts at indexes 0, 1 and 2 as
  // added.
  const Circuit probe = b.build();
  size_t d13 = 0, gnd = 0;
  // The loop runs to the end without a break, so if several terminals share a label, the last one
  // is used.
  for (size_t t = 0; t < (*probe.components)[0]->terminals.size(); ++t) {
    if ((*probe.components)[0]->terminals[t].label == "D13") d13 = t;
    if ((*probe.components)[0]->terminals[t].label == "GND") gnd = t;
  }
  const Circuit circuit = b.wire(0, d13, 1, 0).wire(1, 1, 2, 0).wire(2, 1, 0, gnd).build();
  const auto result = verifyChallenge(oneCheck({"blink", {}, {expect(ref("led"), "current", ">", 0.001)}}), circuit);
  EXPECT_FALSE(result.passed);
  // The reading must be present and zero. An empty actual would not equal 0.0, so this also shows
  // that the circuit was solved and simply carries no current, unlike the shorted battery above.
  EXPECT_EQ(result.checkResults[0].expectationResults[0].actual, 0.0);
}

TEST(ChallengeJson, ReadsRecordsAndNamesWhatIsWrong) {
  const auto good = challengeFromJson(*parseJson(R"({"title":"Light it","goal":"g","checks":[{"description":"d",
      "switchSettings":[{"ref":{"type":"switch","occurrence":1},"closed":true}],
      "expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current","comparator":">","thresholdAbs":0.001,
      "description":"LED current"}]}]})"));
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->checks[0].switchSettings[0].ref.type, "switch");
  EXPECT_EQ(good->checks[0].expectations[0].thresholdAbs, 0.001);
  // Compared as text, so the order of the keys and the way numbers are written (1, not 1.0) are
  // part of what is fixed here.
  EXPECT_EQ(dumpJson(toJson(*good)),
            R"({"title":"Light it","goal":"g","checks":[{"description":"d","switchSettings":[{"ref":{"type":"switch","occurrence":1},"closed":true}],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current","comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]})");
  EXPECT_TRUE(challengeFromJson(*parseJson(R"({"title":"only a title"})"))) << "missing lists read as empty";

  // Each message gives the full path to the faulty value, with list indexes counted from 0. Values
  // are not converted: the text "0.1" is no number and "yes" is no boolean.
  const struct {
    const char* json;
    const char* error;
  } bad[] = {
      {"[]", "challenge is not an object"},
      {R"({"checks":{}})", "challenge.checks is not a list"},
      {R"({"title":5})", "challenge.title is not a text"},
      {R"({"checks":[3]})", "challenge.checks[0] is not an object"},
      {R"({"checks":[{"expectations":[{"ref":{"type":"led","occurrence":1},"thresholdAbs":"0.1"}]}]})",
       "challenge.checks[0].expectations[0].thresholdAbs is not a number"},
      {R"({"checks":[{"switchSettings":[{"ref":{"type":"switch","occurrence":1},"closed":"yes"}]}]})",
       "challenge.checks[0].switchSettings[0].closed is not true or false"},
      {R"({"checks":[{"expectations":[{"thresholdAbs":1}]}]})", "challenge.checks[0].expectations[0].ref is missing"},
      {R"({"checks":[{"expectations":[{"ref":{"type":7,"occurrence":1},"thresholdAbs":1}]}]})",
       "challenge.checks[0].expectations[0].ref.type is not a text"},
  };
  for (const auto& c : bad) {
    const auto r = challengeFromJson(*parseJson(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
}

// Gives predictable ids in place of random ones. Each test makes its own instance, so numbering
// restarts at "new-1" and doesn't depend on which tests ran before.
class CountingIds final : public IdSource {
 public:
  std::string newId() override { return "new-" + std::to_string(++n_); }

 private:
  int n_ = 0;
};

// GoogleTest's ASSERT macros need a function that returns void, so a parse failure is recorded
// with EXPECT and an empty reconstruction is returned. The caller carries on without dereferencing
// an error.
Reconstruction reconstruction(const char* json) {
  auto r = reconstructionFromJson(*parseJson(json));
  EXPECT_TRUE(r) << r.error();
  return r ? *r : Reconstruction{};
}

std::vector<std::pair<double, double>> positions(const PlacementResult& placed) {
  std::vector<std::pair<double, double>> out;
  for (const auto& c : placed.components) out.emplace_back(c->x, c->y);
  return out;
}

// Slot i lands in column i % 4 and row i / 4, with 120 between neighbours, starting at (480, 320).
// The seventh part has i = 6: column 2, row 1, so x = 480 + 240 = 720 and y = 320 + 120 = 440.
TEST(PlaceReconstruction, FourPartsPerRowWithSkippedSlotsLeftEmpty) {
  CountingIds ids;
  const auto seven = placeReconstruction(
      reconstruction(R"({"components":[{"id":"a","type":"resistor"},{"id":"b","type":"led"},{"id":"c","type":"battery"},
        {"id":"d","type":"switch"},{"id":"e","type":"resistor"},{"id":"f","type":"resistor"},{"id":"g","type":"buzzer"}]})"),
      ids, 0);
  EXPECT_EQ(positions(seven), (std::vector<std::pair<double, double>>{
                                  {480, 320}, {600, 320}, {720, 320}, {840, 320}, {480, 440}, {600, 440}, {720, 440}}));
  // The id "a" from the record is not kept: placed parts get fresh ids from the id source.
  EXPECT_EQ(seven.components[0]->id, "new-1");
  EXPECT_TRUE(seven.skippedNotes.empty());

  const auto gap = placeReconstruction(
      reconstruction(R"({"components":[{"id":"a","type":"resistor"},{"id":"x","type":"arduino"},{"id":"c","type":"led"}]})"),
      ids, 0);
  // The unknown part held slot 1 at (600, 320). The LED after it keeps slot 2 at x = 720 instead
  // of moving up.
  EXPECT_EQ(positions(gap), (std::vector<std::pair<double, double>>{{480, 320}, {720, 320}}));
  EXPECT_EQ(gap.skippedNotes,
            std::vector<std::string>{"Skipped \"x\" \u2014 \"arduino\" isn't a recognized component type."});
}

TEST(PlaceReconstruction, OnlyValidPropertiesOverrideTheDefaults) {
  CountingIds ids;
  const auto placed = placeReconstruction(reconstruction(R"({"components":[
      {"id":"r0","type":"resistor","properties":{"resistance":0}},
      {"id":"r1","type":"resistor","properties":{"resistance":-5,"color":"green"}},
      {"id":"r2","type":"resistor","properties":{"resistance":330}},
      {"id":"d1","type":"led","properties":{"color":"purple"}},
      {"id":"d2","type":"led","properties":{"color":"green","closed":"yes"}},
      {"id":"s","type":"switch","properties":{"closed":false,"voltage":"9"}},
      {"id":"b","type":"battery","properties":{"voltage":9}}]})"),
                                          ids, 0);
  ASSERT_EQ(placed.components.size(), 7u);
  const auto& c = placed.components;
  // Zero and negative resistances are both refused, leaving the default of 220. The bad property
  // is dropped, not the part, which is why all seven are placed.
  EXPECT_EQ(c[0]->properties.number("resistance"), 220);
  EXPECT_EQ(c[1]->properties.number("resistance"), 220);
  EXPECT_EQ(*c[1]->properties.text("color"), "green") << "a valid colour is laid over any type";
  EXPECT_EQ(c[2]->properties.number("resistance"), 330);
  // "purple" is not an accepted colour, so the LED keeps its default red.
  EXPECT_EQ(*c[3]->properties.text("color"), "red");
  EXPECT_EQ(*c[4]->properties.text("color"), "green");
  EXPECT_FALSE(c[4]->properties.boolean("closed"));
  EXPECT_EQ(c[5]->properties.boolean("closed"), false);
  // The text "9" is not turned into a number, so the switch gets no voltage at all.
  EXPECT_FALSE(c[5]->properties.number("voltage"));
  EXPECT_EQ(c[6]->properties.number("voltage"), 9);
}

TEST(PlaceReconstruction, ConnectionsBecomeWiresOrNotes) {
  CountingIds ids;
  const auto placed = placeReconstruction(reconstruction(R"({"components":[
      {"id":"b","type":"battery"},{"id":"r","type":"resistor"},{"id":"q","type":"quantum"},{"id":"r","type":"led"}],
    "connections":[
      {"fromId":"b","fromTerminal":1,"toId":"r","toTerminal":0},
      {"fromId":"b","fromTerminal":2,"toId":"r","toTerminal":0},
      {"fromId":"b","fromTerminal":0,"toId":"q","toTerminal":0},
      {"fromId":"b","fromTerminal":0.5,"toId":"b","toTerminal":0},
      {"fromId":"b","fromTerminal":0,"toId":"b","toTerminal":0},
      {"fromId":"b","fromTerminal":1,"toId":"r","toTerminal":0}],
    "notes":"Breadboard rails guessed."})"),
                                          ids, 0);
  // Four records give three parts because "quantum" is skipped. The ASSERT has to come before the
  // indexing below, where the LED, fourth in the input, sits at index 2.
  ASSERT_EQ(placed.components.size(), 3u);
  const auto& battery = *placed.components[0];
  const auto& led = *placed.components[2];  // the later "r" takes over the tag
  // Six connections give three wires: the first, the fifth and the sixth. The other three become
  // notes.
  ASSERT_EQ(placed.wires.size(), 3u);
  // A wire stores the ids of the placed terminals, not the indexes used in the record, so terminal
  // 1 of "b" is looked up in the new battery.
  EXPECT_EQ(placed.wires[0]->fromTerminal, battery.terminals[1].id);
  EXPECT_EQ(placed.wires[0]->toTerminal, led.terminals[0].id);
  EXPECT_EQ(placed.wires[1]->fromTerminal, placed.wires[1]->toTerminal) << "a terminal wired to itself";
  EXPECT_EQ(placed.wires[2]->toTerminal, led.terminals[0].id) << "connections are not deduplicated";
  // Notes about parts come first, then those about connections in input order, and the AI note
  // last. Terminal 0.5 is reported as out of range just like terminal 2. A connection note quotes
  // both ids, even when only one of them is at fault.
  EXPECT_EQ(placed.skippedNotes, (std::vector<std::string>{
                                     "Skipped \"q\" \u2014 \"quantum\" isn't a recognized component type.",
                                     "Skipped a connection with an out-of-range terminal on \"b\" or \"r\".",
                                     "Skipped a connection referencing an unrecognized component (\"b\" or \"q\").",
                                     "Skipped a connection with an out-of-range terminal on \"b\" or \"b\".",
                                     "AI note: Breadboard rails guessed.",
                                 }));
}

TEST(PlaceReconstruction, OddRecordsAreSkippedOrRefused) {
  CountingIds ids;
  // Entries of the wrong shape keep their slot and are skipped with a note.
  const auto odd = placeReconstruction(
      reconstruction(R"({"components":[7,{"id":3,"type":"resistor"},{"type":null}],"connections":["x",
        {"fromId":3,"fromTerminal":"0","toId":3,"toTerminal":1}],"notes":42})"),
      ids, 0);
  // The bare 7 uses up slot 0, so the resistor lands in slot 1 at x = 600. Its numeric id 3 is
  // accepted and read as the text "3".
  EXPECT_EQ(positions(odd), (std::vector<std::pair<double, double>>{{600, 320}}));
  // The connection "x" has no ids to read, so both appear as empty text. In the second one the ids
  // match the resistor, but the terminal "0" is text and counts as out of range. The numeric notes
  // value 42 adds no AI note.
  EXPECT_EQ(odd.skippedNotes, (std::vector<std::string>{
                                  "Skipped \"\" \u2014 \"\" isn't a recognized component type.",
                                  "Skipped \"\" \u2014 \"null\" isn't a recognized component type.",
                                  "Skipped a connection referencing an unrecognized component (\"\" or \"\").",
                                  "Skipped a connection with an out-of-range terminal on \"3\" or \"3\".",
                              }));

  EXPECT_TRUE(placeReconstruction(reconstruction("{}"), ids, 0).components.empty());
  // Here the record itself or one of its lists has the wrong type, and the whole reconstruction is
  // refused. Bad entries inside a proper list, as above, cost only themselves.
  for (const char* bad : {"[]", R"({"components":{}})", R"({"connections":"none"})"}) {
    EXPECT_FALSE(reconstructionFromJson(*parseJson(bad))) << bad;
  }
}

}  // namespace
}  // namespace vw
