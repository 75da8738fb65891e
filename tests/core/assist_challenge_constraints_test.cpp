// Challenges read from the goal's parts, counts, colours, batteries, arrangement and readings: a table of
// goals, each with a circuit that meets it and a near miss that must not pass.
#include <gtest/gtest.h>

#include <sstream>

#include "assist/battery_loops.h"
#include "assist/challenge.h"
#include "assist/challenge_templates.h"
#include "model/geometry.h"
#include "model/json_text.h"

namespace vw {
namespace {

// A circuit written as "V: part part | part part": a battery of V volts and loops from its + back to
// its -, each part one word: r220 (a resistor of 220 ohms), led or led:green, sw, sw:open, pb (a
// pushbutton, open as placed), toggle, motor, buzzer, bulb, amm, vm, bat:1.5 (a battery in the loop).
Circuit circuitOf(const std::string& text) {
  const size_t colon = text.find(':');
  const double volts = std::stod(text.substr(0, colon));
  std::vector<std::vector<LoopPart>> loops(1);
  std::istringstream in(text.substr(colon + 1));
  static std::vector<std::string> kept;  // LoopPart holds views: the colours live here
  for (std::string word; in >> word;) {
    if (word == "|") {
      loops.emplace_back();
      continue;
    }
    const size_t at = word.find(':');
    const std::string head = word.substr(0, at), tail = at == std::string::npos ? "" : word.substr(at + 1);
    auto& loop = loops.back();
    if (head[0] == 'r' && std::isdigit(static_cast<unsigned char>(head[1]))) {
      loop.push_back({"resistor", {{"resistance", std::stod(head.substr(1))}}});
    } else if (head == "led") {
      loop.push_back({"led", {{"color", tail.empty() ? std::string("red") : tail}}});
    } else if (head == "sw" || head == "pb" || head == "toggle") {
      const std::string_view type = head == "sw" ? "switch" : head == "pb" ? "pushbutton" : "toggle";
      loop.push_back({type, {{"closed", tail != "open" && head != "pb"}}});
    } else if (head == "bat") {
      loop.push_back({"battery", {{"voltage", std::stod(tail)}}});
    } else {
      const std::string_view type = head == "motor"    ? "motor"
                                    : head == "buzzer" ? "buzzer"
                                    : head == "bulb"   ? "lightbulb"
                                    : head == "amm"    ? "ammeter"
                                                       : "voltmeter";
      loop.push_back({type, {}});
    }
  }
  return batteryLoops(volts, loops);
}

struct GoalRow {
  const char* goal;
  const char* meets;     // a circuit a learner could build for it
  const char* nearMiss;  // close, but not what was asked
  const char* says;      // words the challenge must hold ("" for none)
};

// One row per goal. The near misses are the faults learners make: one part fewer, the wrong colour or
// battery, parallel for series, the control left out, a current out of its bound.
constexpr GoalRow GOALS[] = {
    {"light up an led", "5: r220 led", "5: r100000 led", "LED"},
    {"make a green led light with a 9v battery", "9: r330 led:green", "5: r220 led:green", "9 V battery"},
    {"a green LED on a 9 V battery", "9: r330 led:green", "9: r330 led", "green LED"},
    {"a yellow led on a 9 v battery", "9: r330 led:yellow", "9: r330 led", "yellow LED"},
    {"light a blue led from 5 volts", "5: r110 led:blue", "5: r220 led", "blue LED"},
    {"two green leds", "5: r220 led:green | r220 led:green", "5: r220 led:green | r220 led", "two green LEDs"},
    {"two LEDs in series", "9: r330 led led", "9: r330 led | r330 led", "series"},
    {"2 leds in series on a 9v battery", "9: r330 led led", "5: r100 led led", "series"},
    {"three leds in series", "9: r220 led led led", "9: r220 led led", "three LEDs"},
    {"two leds in parallel", "5: r220 led | r220 led", "9: r330 led led", "parallel"},
    {"4 leds in parallel", "5: r220 led | r220 led | r220 led | r220 led", "5: r220 led | r220 led | r220 led",
     "four LEDs"},
    {"light 2 leds at the same time", "5: r220 led | r220 led", "5: r220 led", "two LEDs"},
    {"CHALLENGE: 2 LEDS PLEASE", "5: r220 led | r220 led", "5: r220 led", "two LEDs"},
    {"3 leds on at once", "5: r220 led | r220 led | r220 led", "5: r220 led | r220 led", "three LEDs"},
    {"a buzzer with a button", "5: pb buzzer", "5: buzzer", "pushbutton"},
    {"buzzer that only sounds when you press a button", "5: pb buzzer", "5: buzzer", "pushbutton"},
    {"make a buzzer beep", "5: buzzer", "5: r220 led", "buzzer"},
    {"a bulb with a switch", "5: sw bulb", "5: bulb", "switch"},
    {"light a bulb with a 12V battery", "12: bulb", "5: bulb", "12 V"},
    {"a lamp and a switch", "9: sw bulb", "9: sw r220 led", "light bulb"},
    {"a motor from two batteries", "5: bat:5 motor", "5: motor", "two batteries"},
    {"a motor from two 1.5 V batteries", "1.5: bat:1.5 motor", "1.5: motor", "1.5 V each"},
    {"spin a dc motor", "5: motor", "5: r1000 motor", "DC motor"},
    {"motor with an on off switch", "5: sw motor", "5: motor", "switch"},
    {"a motor and a bulb in series", "9: motor bulb", "9: motor | bulb", "series"},
    {"a buzzer and a motor in parallel", "5: buzzer | motor", "5: buzzer motor", "parallel"},
    {"an led and a buzzer", "5: r220 led | buzzer", "5: r220 led", "buzzer"},
    {"an led with a push button", "5: pb r220 led", "5: r220 led", "pushbutton"},
    {"toggle switch and an led", "5: toggle r220 led", "5: sw r220 led", "toggle switch"},
    {"two leds in series with a switch", "9: sw r330 led led", "9: r330 led led", "switch"},
    {"keep an led under 10 mA", "5: r390 led", "5: r220 led", "10 mA"},
    {"an LED kept under 10mA on 5V", "5: r390 led", "5: r220 led", "10 mA"},
    {"keep the led current below 5 mA", "5: r470 r390 led", "5: r220 led", "5 mA"},
    {"an led that draws at least 15 mA", "5: r150 led", "5: r330 led", "15 mA"},
    {"an led with an ammeter that reads about 20 mA", "5: amm r160 led", "5: amm r220 led", "20 mA"},
    {"the ammeter reads about 20 mA", "5: amm r250", "5: amm r1000", "ammeter"},
    {"an ammeter in series with an led", "5: amm r220 led", "5: r220 led", "ammeter"},
    {"a voltmeter that reads 9 V", "9: vm", "5: vm", "9 V"},
    {"2.5 V from 5 V", "5: r10000 r10000", "5: r10000 r20000", "2.5 V"},
    {"make 6V from a 12V battery using resistors", "12: r10000 r10000", "12: r10000 r5000", "6 V"},
    {"voltage divider 3V out of 9V", "9: r20000 r10000", "9: r10000 r10000", "3 V"},
    {"split 5 volts in half with two resistors", "5: r1000 r1000", "5: r1000 r2000", "2.5 V"},
    {"get 1 volt out of a 3 V battery", "3: r20000 r10000", "3: r10000 r10000", "1 V"},
    {"light an led safely from a 3v battery", "3: r110 led", "5: r220 led", "3 V battery"},
    {"make a dim led", "3: r330 led", "5: r220 led", "between 1 and 5 mA"},
    {"make an led blink", "5: r220 led", "5: r100000 led", "I can't check that"},
};

const CircuitStudy& emptyCanvas() {
  static const CircuitStudy study = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  return study;
}

std::string failing(const VerificationResult& result) {
  std::string out;
  for (const auto& c : result.checkResults) {
    if (!c.passed) out += "  " + c.check.description + "\n";
    for (const auto& e : c.expectationResults) {
      if (!e.passed) out += "    " + e.expectation.description + ": " + (e.actual ? std::to_string(*e.actual) : "n/a") + "\n";
    }
  }
  return out;
}

TEST(ChallengeConstraints, EachGoalPassesItsCircuitAndFailsTheEmptyCanvasAndItsNearMiss) {
  EXPECT_GE(std::size(GOALS), 40u);
  for (const auto& row : GOALS) {
    SCOPED_TRACE(row.goal);
    const FilledChallenge filled = generateChallenge(row.goal, emptyCanvas());
    const std::string text = filled.challenge.title + "\n" + filled.challenge.goal;
    EXPECT_NE(text.find(row.says), std::string::npos) << text;
    const auto own = verifyChallenge(filled.challenge, filled.solution);
    EXPECT_TRUE(own.passed) << "its own solution\n" << failing(own) << text;
    const auto built = verifyChallenge(filled.challenge, circuitOf(row.meets));
    EXPECT_TRUE(built.passed) << row.meets << "\n" << failing(built) << text;
    EXPECT_FALSE(verifyChallenge(filled.challenge, Circuit()).passed);
    EXPECT_FALSE(verifyChallenge(filled.challenge, circuitOf(row.nearMiss)).passed) << row.nearMiss << "\n" << text;
    // A reader that ignores the added members still turns the empty canvas away.
    Challenge older = filled.challenge;
    for (auto& check : older.checks) check.parts.clear(), check.arrangement.reset();
    EXPECT_FALSE(verifyChallenge(older, Circuit()).passed);
    EXPECT_TRUE(verifyChallenge(older, circuitOf(row.meets)).passed);
    // The record, with its added members, survives the trip through JSON the client makes.
    const auto back = challengeFromJson(*parseJson(dumpJson(toJson(filled.challenge))));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(verifyChallenge(*back, circuitOf(row.meets)).passed);
  }
}

TEST(ChallengeConstraints, GoalsPastWhatAChallengeChecksStillGetOneTheirSolutionMeets) {
  for (const char* goal : {"1000 leds in series", "eight blue leds in series",
                           "9 red leds 9 green leds 9 blue leds 9 bulbs 9 motors and a buzzer in parallel",
                           "four leds in series on a 5v battery", "an led on a 400 V battery", "0 leds",
                           "an led that draws 2 A", "the ammeter reads under 1 mA", "led led led led led led led led led"}) {
    SCOPED_TRACE(goal);
    const FilledChallenge filled = generateChallenge(goal, emptyCanvas());
    const auto own = verifyChallenge(filled.challenge, filled.solution);
    EXPECT_TRUE(own.passed) << failing(own) << filled.challenge.goal;
    EXPECT_FALSE(verifyChallenge(filled.challenge, Circuit()).passed);
  }
}

ChallengeCheck checkOf(const std::string& json) {
  const auto c = challengeFromJson(*parseJson("{\"checks\": [" + json + "]}"));
  EXPECT_TRUE(c.ok()) << json;
  return c.ok() ? c->checks.at(0) : ChallengeCheck{};
}

bool passes(const ChallengeCheck& check, const std::string& circuit) {
  return verifyChallenge(Challenge{"", "", {check}}, circuitOf(circuit)).passed;
}

TEST(ChallengeConstraints, PartsCountOnlyWhenWiredInAndOfTheColourAndVoltageAsked) {
  const auto twoGreen = checkOf(R"({"parts": [{"type": "led", "count": 2, "color": "green"}]})");
  EXPECT_TRUE(passes(twoGreen, "5: r220 led:green | r220 led:green"));
  EXPECT_FALSE(passes(twoGreen, "5: r220 led:green | r220 led:red"));
  // A part dropped on the canvas but not wired in does not count.
  Circuit loose = circuitOf("5: r220 led:green");
  auto parts = *loose.components;
  parts.push_back(std::make_shared<const Component>([] {
    Component c = createComponent("loose", "led", 600, 400, 0);
    c.properties.set("color", std::string("green"));
    return c;
  }()));
  EXPECT_FALSE(verifyChallenge(Challenge{"", "", {twoGreen}}, Circuit(std::make_shared<const ComponentList>(std::move(parts)), loose.wires)).passed);

  const auto nineVolts = checkOf(R"({"parts": [{"type": "battery", "voltage": 9}]})");
  EXPECT_TRUE(passes(nineVolts, "9: r330 led"));
  EXPECT_FALSE(passes(nineVolts, "5: r220 led"));
  // The count found is the check's reading.
  const auto result = verifyChallenge(Challenge{"", "", {twoGreen}}, circuitOf("5: r220 led:green"));
  ASSERT_EQ(result.checkResults[0].expectationResults.size(), 1u);
  EXPECT_EQ(result.checkResults[0].expectationResults[0].actual, 1.0);
}

TEST(ChallengeConstraints, SeriesAndParallelFollowTheWiringNotTheCurrents) {
  const auto series = checkOf(R"({"arrangement": {"kind": "series", "refs": [{"type": "led", "occurrence": 1},
                                                                            {"type": "led", "occurrence": 2}]}})");
  const auto parallel = checkOf(R"({"arrangement": {"kind": "parallel", "refs": [{"type": "led", "occurrence": 1},
                                                                                {"type": "led", "occurrence": 2}]}})");
  for (const auto& [circuit, isSeries, isParallel] : std::vector<std::tuple<std::string, bool, bool>>{
           {"9: r330 led led", true, false},
           {"9: led r330 led", true, false},              // a resistor between them: still one chain
           {"5: r220 led | r220 led", false, true},        // each with its own resistor, across the battery
           {"5: led | led", false, true},                  // straight across each other
           {"5: r220 led | r220 led | r220 led", false, true},
       }) {
    EXPECT_EQ(passes(series, circuit), isSeries) << circuit;
    EXPECT_EQ(passes(parallel, circuit), isParallel) << circuit;
  }
  // A reference that finds no part marks the check as missing a component.
  const auto result = verifyChallenge(Challenge{"", "", {series}}, circuitOf("5: r220 led"));
  EXPECT_FALSE(result.checkResults[0].resolvedAllRefs);
  EXPECT_FALSE(result.checkResults[0].expectationResults[0].actual.has_value());
}

TEST(ChallengeConstraints, RecordsWithoutTheAddedMembersReadAndWriteAsBefore) {
  const std::string plain =
      R"({"title":"t","goal":"g","checks":[{"description":"d","switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current","comparator":">","thresholdAbs":0.005,"description":"e"}]}]})";
  const auto read = challengeFromJson(*parseJson(plain));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(dumpJson(toJson(*read)), dumpJson(*parseJson(plain)));
  const auto result = verifyChallenge(*read, circuitOf("5: r220 led"));
  EXPECT_TRUE(result.passed);
  EXPECT_EQ(result.checkResults[0].expectationResults.size(), 1u);
  // Bad added members are named.
  for (const auto& [json, path] : std::vector<std::pair<std::string, std::string>>{
           {R"({"checks":[{"parts":[{"type":"led","count":"two"}]}]})", "challenge.checks[0].parts[0].count"},
           {R"({"checks":[{"parts":{}}]})", "challenge.checks[0].parts"},
           {R"({"checks":[{"arrangement":{"kind":"series","refs":[{"type":"led"}]}}]})",
            "challenge.checks[0].arrangement.refs[0].ref.occurrence"},
       }) {
    const auto bad = challengeFromJson(*parseJson(json));
    ASSERT_FALSE(bad.ok()) << json;
    EXPECT_EQ(bad.error().rfind(path, 0), 0u) << bad.error();
  }
}

}  // namespace
}  // namespace vw
