// The hint ladder of an open challenge: which questions climb it, what each step tells on a few goals and
// circuits, and that no step hands over the finished circuit.
#include <gtest/gtest.h>

#include "assist/assistant_service.h"
#include "assist/battery_loops.h"
#include "assist/challenge_hints.h"
#include "assist/challenge_templates.h"
#include "assist/circuit_summary.h"
#include "model/json_text.h"

namespace vw {
namespace {

LoopPart resistor(double ohms) { return {"resistor", {{"resistance", ohms}}}; }
LoopPart led(const char* color = "red") { return {"led", {{"color", std::string(color)}}}; }

CircuitStudy studyOf(const Circuit& circuit) { return studyCircuit(buildCircuitSummary(circuit)); }

Challenge challengeFor(std::string_view goal) { return generateChallenge(goal, studyOf(Circuit())).challenge; }

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(ChallengeHints, HelpQuestionsAskForAHintAndOtherQuestionsDoNot) {
  for (const char* q : {"help", "hint please", "I'm stuck", "what do I do?", "just tell me the answer", "give me a clue",
                        "I have no idea what to do", "what now?", "can you help me?", "I give up, show me the solution"}) {
    EXPECT_TRUE(asksForHint(q)) << q;
  }
  for (const char* q : {"how much current flows through the LED?", "what does a resistor do?", "what if I use a 1k resistor?",
                        "thanks!", "is the LED safe?"}) {
    EXPECT_FALSE(asksForHint(q)) << q;
  }
  EXPECT_TRUE(asksForAnswer("just tell me the answer"));
  EXPECT_FALSE(asksForAnswer("hint please"));
}

struct LadderCase {
  const char* name;
  const char* goal;
  Circuit circuit;
  // Texts each step must hold: the nudge, the faulty part, the principle with its numbers.
  std::vector<std::string> steps[3];
};

void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class HintLadder : public testing::TestWithParam<LadderCase> {};

TEST_P(HintLadder, EachStepTellsMoreAndTheLastOneRepeats) {
  const LadderCase& c = GetParam();
  const Challenge challenge = challengeFor(c.goal);
  const CircuitStudy study = studyOf(c.circuit);
  std::string previous;
  for (int step = 0; step <= HINT_LAST_STEP; ++step) {
    const std::string hint = challengeHint(challenge, step, study);
    EXPECT_NE(hint, previous) << "step " << step;
    for (const auto& part : c.steps[step]) EXPECT_TRUE(contains(hint, part)) << "step " << step << " lacks " << part << ":\n" << hint;
    previous = hint;
  }
  EXPECT_EQ(challengeHint(challenge, HINT_LAST_STEP + 3, study), previous);
  EXPECT_EQ(challengeHint(challenge, -1, study), challengeHint(challenge, 0, study));
}

INSTANTIATE_TEST_SUITE_P(
    Goals, HintLadder,
    testing::Values(
        // The LED gets too much current: the part, then Ohm's law with the supply and the resistor it needs.
        LadderCase{"LedTooBright", "an LED kept under 10 mA on 9 V", batteryLoops(9, {{resistor(330), led()}}),
                   {{"goal", "?"}, {"the LED", "21.2 mA", "at most 10 mA"}, {"I = V ÷ R", "9 V", "Ω", "more resistance"}}},
        // So much current that the resistor broke: the LED reads nothing, and the ladder says why.
        LadderCase{"LedBurntOut", "an LED kept under 10 mA on 9 V", batteryLoops(9, {{resistor(100), led()}}),
                   {{"goal"}, {"resistor has burnt out", "the LED gets nothing"}, {"I = V ÷ R", "9 V", "Ω", "burns out"}}},
        // Nothing placed yet: where to start, then the part the check looks for.
        LadderCase{"EmptyCanvas", "light an LED", Circuit(), {{"Start by placing"}, {"no LED"}, {"closed loop"}}},
        // An open loop: the LED carries nothing, and the principle is the closed loop.
        LadderCase{"OpenSwitch", "light an LED", batteryLoops(5, {{resistor(220), {"switch", {{"closed", false}}}, led()}}),
                   {{"Look at the check"}, {"the LED", "0 mA"}, {"closed loop", "0 mA"}}},
        // A divider that gives the wrong share.
        LadderCase{"Divider", "make 3 V from a 9 V battery", batteryLoops(9, {{resistor(10000), resistor(10000)}}),
                   {{"Look at the check"}, {"4.5 V"}, {"V × R(part) ÷ R(total)", "%", "out of 9 V", "4.5 V"}}},
        // Too few parts: two LEDs asked, one placed.
        LadderCase{"OneLedOfTwo", "two LEDs in series", batteryLoops(9, {{resistor(220), led()}}),
                   {{"Look at the check"}, {"second LED"}, {"closed loop"}}}));

// A green LED beside a red one on one resistor stays dark: the rule is the forward voltage, not an open loop.
TEST(ChallengeHints, ADarkLedInParallelIsToldItsForwardVoltage) {
  const CircuitStudy study = studyCircuit(
      "4 component(s):\n"
      "- Battery (id battery-1), value: 5 V, terminals on nodes: n0, n1\n"
      "- Resistor (id resistor-2), value: 220 Ω, terminals on nodes: n1, n2\n"
      "- LED (id led-3), value: red, terminals on nodes: n2, n0\n"
      "- LED (id led-4), value: green, terminals on nodes: n2, n0\n"
      "Nodes with more than one component attached (i.e. wired together):\n"
      "- n0: Battery (battery-1), LED (led-3), LED (led-4)\n"
      "- n1: Battery (battery-1), Resistor (resistor-2)\n"
      "- n2: Resistor (resistor-2), LED (led-3), LED (led-4)\n");
  ASSERT_EQ(study.parts().size(), 4u);
  const Challenge challenge = challengeFor("two LEDs lit at the same time");
  const std::string faulty = challengeHint(challenge, HINT_FAULTY_PART, study);
  EXPECT_TRUE(contains(faulty, "green LED has 0 mA")) << faulty;
  const std::string rule = challengeHint(challenge, HINT_PRINCIPLE, study);
  EXPECT_TRUE(contains(rule, "forward voltage") && contains(rule, "in parallel")) << rule;
  EXPECT_FALSE(contains(rule, "closed loop")) << rule;
}

TEST(ChallengeHints, AMetChallengeSaysSoAndAskingForTheAnswerNeverGivesTheWiring) {
  const FilledChallenge filled = generateChallenge("a green LED on a 9 V battery", studyOf(Circuit()));
  const std::string met = challengeHint(filled.challenge, 1, studyOf(filled.solution));
  EXPECT_TRUE(contains(met, "already meets every check")) << met;

  // However often it is asked, on any circuit: no step lists the parts and their wiring, or a resistor to fit.
  for (const Circuit& circuit : {Circuit(), batteryLoops(9, {{led("green")}}), batteryLoops(5, {{resistor(220), led("red")}})}) {
    for (int step = 0; step <= HINT_LAST_STEP + 1; ++step) {
      const std::string hint = challengeHint(filled.challenge, step, studyOf(circuit), "just tell me the answer");
      EXPECT_TRUE(contains(hint, "won't hand you the finished circuit")) << hint;
      for (const char* wiring : {"connect", "Connect", "wire from", "terminal", "→", "in series with"}) {
        EXPECT_FALSE(contains(hint, wiring)) << wiring << " in:\n" << hint;
      }
    }
  }
}

// The service answers help with the hint of the step sent, and without a challenge as it always did.
TEST(ChallengeHints, TheServiceHintsOnlyWhileAChallengeIsSent) {
  const Circuit circuit = batteryLoops(9, {{resistor(100), led()}});
  const Challenge challenge = challengeFor("an LED kept under 10 mA on 9 V");
  const auto ask = [&](const char* question, std::optional<int> step, bool withChallenge) {
    ChatRequest request{{{"user", question}}, buildCircuitSummary(circuit)};
    if (withChallenge) request.challenge = challenge, request.hintStep = step;
    const RuleAnswer answer = answerServiceRequest(ServiceEndpoint::Chat, dumpJson(toJson(request)));
    EXPECT_EQ(answer.reply.status, 200);
    return answer.reply.body.value("reply", std::string());
  };
  const CircuitStudy study = studyOf(circuit);
  EXPECT_EQ(ask("help", 0, true), challengeHint(challenge, 0, study));
  EXPECT_EQ(ask("I'm stuck", 1, true), challengeHint(challenge, 1, study));
  EXPECT_EQ(ask("just tell me the answer", 2, true), challengeHint(challenge, 2, study, "just tell me the answer"));
  EXPECT_EQ(ask("hint", std::nullopt, true), challengeHint(challenge, 0, study));
  // A hint is never handed to a model to rewrite.
  ChatRequest answerAsked{{{"user", "just tell me the answer"}}, buildCircuitSummary(circuit), {}, challenge, 2};
  EXPECT_TRUE(answerServiceRequest(ServiceEndpoint::Chat, dumpJson(toJson(answerAsked)), AnswerSettings{.forModel = true})
                  .modelInstructions.empty());
  // Other questions are answered as ever, and so is help without a challenge.
  EXPECT_EQ(ask("how much current flows through the LED?", 1, true), ask("how much current flows through the LED?", 0, false));
  EXPECT_FALSE(contains(ask("help", 0, false), "Look at the check"));

  // The members are written after the others, only with a challenge.
  ChatRequest request{{{"user", "hint"}}, "S"};
  EXPECT_FALSE(toJson(request).contains("challenge"));
  request.challenge = challenge;
  request.hintStep = 2;
  const Json written = toJson(request);
  EXPECT_EQ(written["hintStep"], 2);
  EXPECT_EQ(challengeFromJson(written["challenge"])->title, challenge.title);
  // A challenge that cannot be read, or a step of the wrong kind, is left aside.
  Json odd = written;
  odd["challenge"]["checks"] = "many";
  odd["hintStep"] = "two";
  EXPECT_EQ(answerServiceRequest(ServiceEndpoint::Chat, dumpJson(odd)).reply.status, 200);
}

}  // namespace
}  // namespace vw
