// Challenges that follow the learner's goal: the template each goal gets, and the circuits that pass or fail it.
#include <gtest/gtest.h>

#include "assist/battery_loops.h"
#include "assist/challenge.h"
#include "assist/challenge_templates.h"
#include "model/json_text.h"

namespace vw {
namespace {

// Built once on first use and then shared. The static object lives until the program ends, so the
// template test below can hold its address in a list of pointers.
const CircuitStudy& emptyStudy() {
  static const CircuitStudy study = studyCircuit("The circuit canvas is empty -- no components placed yet.");
  return study;
}

LoopPart resistor(double ohms) { return {"resistor", {{"resistance", ohms}}}; }
LoopPart led() { return {"led", {{"color", std::string("red")}}}; }

struct GoalCase {
  // Becomes the suffix of the test's name through the lambda that closes the suite, so it must be
  // unique and free of spaces and punctuation.
  std::string name;
  std::string goal;
  std::string templateName;
  // Each entry is looked up as an exact, case-sensitive piece of the generated goal text.
  std::vector<std::string> goalMustContain;
  // A circuit that comes close but does not meet the goal.
  Circuit nearMiss;
  size_t checks = 0;  // 0: any number
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoalCase. Failures then show the goal instead of the struct's raw bytes.
void PrintTo(const GoalCase& c, std::ostream* os) { *os << c.goal; }

class ChallengeGoals : public testing::TestWithParam<GoalCase> {};

TEST_P(ChallengeGoals, FollowTheGoalPassWithASolutionAndFailOtherwise) {
  const GoalCase& c = GetParam();
  const FilledChallenge filled = generateChallenge(c.goal, emptyStudy());
  EXPECT_EQ(filled.templateName, c.templateName);
  if (c.checks) EXPECT_EQ(filled.challenge.checks.size(), c.checks);
  for (const auto& part : c.goalMustContain) {
    EXPECT_NE(filled.challenge.goal.find(part), std::string::npos) << part << "\n" << filled.challenge.goal;
  }
  const auto passed = verifyChallenge(filled.challenge, filled.solution);
  EXPECT_TRUE(passed.passed) << dumpJson(toJson(passed), 2);
  // A challenge without checks passes on any circuit, so failing here also proves that the
  // template produced at least one check.
  EXPECT_FALSE(verifyChallenge(filled.challenge, Circuit()).passed);
  EXPECT_FALSE(verifyChallenge(filled.challenge, c.nearMiss).passed);
  // Writing the challenge to JSON and reading it back must keep it solvable. The ASSERT below
  // stops the test before an error result is dereferenced.
  const auto back = challengeFromJson(*parseJson(dumpJson(toJson(filled.challenge))));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(verifyChallenge(*back, filled.solution).passed);
}

INSTANTIATE_TEST_SUITE_P(
    Goals, ChallengeGoals,
    testing::Values(
        // One LED lit and one dark behind an open switch.
        GoalCase{"TwoLeds", "two LEDs lit at the same time", "led-resistor", {"two LEDs", "at the same time"},
                 batteryLoops(5, {{resistor(220), led()}, {resistor(220), {"switch", {{"closed", false}}}, led()}}), 3},
        GoalCase{"ThreeLeds", "make 3 leds glow", "led-resistor", {"three LEDs"},
                 batteryLoops(5, {{resistor(220), led()}, {resistor(220), led()}}), 4},
        GoalCase{"DividerFromBattery", "make 3 V from a 9 V battery", "voltage-divider", {"across a 9 V battery", "3 V across it"},
                 batteryLoops(9, {{resistor(10000), resistor(10000)}})},
        GoalCase{"DividerCannotBeMet", "make 12 V from a 9 V battery", "voltage-divider",
                 {"can't be made", "the nearest it can give well, 8.1 V", "across a 9 V battery"},
                 batteryLoops(9, {{resistor(10000), resistor(10000)}})},
        GoalCase{"Motor", "make the motor spin", "motor-running", {"DC motor"}, batteryLoops(5, {{resistor(220), led()}})},
        GoalCase{"Photoresistor", "a photoresistor voltage divider", "sensor-divider", {"Photoresistor"},
                 batteryLoops(5, {{resistor(10000), resistor(10000)}})},
        GoalCase{"ButtonHeld", "light an LED only while a button is held", "switch-led", {"pushbutton"},
                 batteryLoops(5, {{resistor(220), led()}})},
        GoalCase{"Dimmer", "make an LED glow dimmer", "dim-led", {"between 1 and 5 mA"},
                 batteryLoops(5, {{resistor(220), led()}})},
        GoalCase{"Buzzer", "make a buzzer beep", "buzzer", {"buzzer"}, batteryLoops(5, {{resistor(220), led()}})},
        GoalCase{"Oled", "show hello on the OLED", "led-resistor",
                 {"I can't check that: what an OLED shows comes from a sketch", "nearest challenge I can check instead: "
                                                                                 "light an LED safely"},
                 batteryLoops(5, {{resistor(100000), led()}})},
        GoalCase{"NothingFits", "build a time machine", "led-resistor", {"I have no challenge for that yet"},
                 batteryLoops(5, {{resistor(100000), led()}})}),
    [](const testing::TestParamInfo<GoalCase>& info) { return info.param.name; });

// The fallback for an unsupported goal is itself the "led-resistor" template, so the template name
// can't tell a real LED match from a fallback. The substituted flag can: a plain substring search
// would find "led" in "OLED" and leave it false.
TEST(ChallengeGoals, WordsMatchWholeWordsOnly) {
  // "oled" holds "led", "spinning" is not "pin", "volts" inside a word is no voltage.
  EXPECT_TRUE(generateChallenge("show hello on the OLED", emptyStudy()).substituted);
  EXPECT_FALSE(generateChallenge("light an LED", emptyStudy()).substituted);
  EXPECT_EQ(generateChallenge("make 3v out of 9v", emptyStudy()).templateName, "voltage-divider");
  const auto divider = generateChallenge("make 3v out of 9v", emptyStudy());
  // The target is the 3 V output, with a lower bound 5 percent under it: 2.85 V. Had the 9 V
  // supply been taken as the target, the bound would be 8.55 V.
  EXPECT_NEAR(divider.challenge.checks[0].expectations[0].thresholdAbs, 3 * 0.95, 1e-9);
}

TEST(ChallengeGoals, EveryTemplateOnEveryCircuitPassesItsSolutionAndFailsAnEmptyCanvas) {
  const CircuitStudy withParts = studyCircuit(
      "4 component(s):\n- Battery (id b), value: 9 V, terminals on nodes: n0, n1\n"
      "- DC Motor (id m), terminals on nodes: n1, n0\n- Buzzer (id z), terminals on nodes: n1, n0\n"
      "- Photoresistor (id p), value: 5 k\u03A9, terminals on nodes: n1, n0");
  for (const auto name : challengeTemplateNames()) {
    for (const CircuitStudy* study : {&emptyStudy(), &withParts}) {
      // The empty goal gives a template nothing to work from, while the second names an LED count
      // and a voltage even to templates that have no use for them.
      for (const std::string goal : {"", "two LEDs and a 7 V output"}) {
        // The template is named directly here, with no choice made from the goal, so the same name
        // must come back whatever the goal says.
        const FilledChallenge filled = fillChallengeTemplate(name, goal, *study);
        EXPECT_EQ(filled.templateName, name);
        EXPECT_TRUE(verifyChallenge(filled.challenge, filled.solution).passed) << name << " " << goal;
        EXPECT_FALSE(verifyChallenge(filled.challenge, Circuit()).passed) << name << " " << goal;
      }
    }
  }
}

}  // namespace
}  // namespace vw
