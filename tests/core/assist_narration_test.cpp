// Live narration in the learner's words: why a part went dark or broke, blinking with its times, and no
// answer of any endpoint quoting the solver's own failure texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/assistant_service.h"
#include "assist/circuit_study.h"
#include "assist/circuit_summary.h"
#include "assist/diagnostics.h"
#include "assist/event_narration.h"
#include "assist/live_narration.h"
#include "assist/service_records.h"
#include "assist_fixture.h"
#include "circuit_fixture.h"
#include "state/scheduler.h"
#include "model/json_text.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// The solver's fixed failure texts, and the parts of them a reply could quote.
const std::vector<std::string> SOLVER_TEXTS = {SINGULAR_MATRIX_MESSAGE, DIODE_OSCILLATION_MESSAGE, "Singular matrix",
                                               "floating nodes", "did not converge", "oscillating between on/off"};

void expectNoSolverText(const std::string& what, const std::string& answer) {
  for (const auto& raw : SOLVER_TEXTS) {
    EXPECT_EQ(answer.find(raw), std::string::npos) << what << " quotes \"" << raw << "\":\n" << answer;
  }
}

// Battery (0), resistor (1), red LED (2) in one loop: the LED lights.
CircuitBuilder ledLoop(double ohms = 220) {
  CircuitBuilder b;
  b.add("battery", "bat").add("resistor", "res").set("resistance", ohms).add("led", "led").set("color", std::string("red"));
  return b.loop({0, 1, 2});
}

// A circuit that solves, and the same circuit once it fails to.
struct Failing {
  std::string what;
  Circuit working;
  Circuit failing;
  SolveOptions options = {};  // how the window solves the failing circuit (a sketch's pin drives)
};

std::vector<Failing> failingCircuits() {
  std::vector<Failing> out;
  out.push_back({"a shorted battery", ledLoop().build(), ledLoop().wire(0, 0, 0, 1).build()});
  // A current source with nothing to carry its current away: its node floats.
  CircuitBuilder source = ledLoop();
  source.add("currentsource", "cs");
  out.push_back({"a floating node", ledLoop().build(), source.build()});
  // Two batteries of different voltages side by side: a loop of sources.
  CircuitBuilder pair = ledLoop();
  pair.add("battery", "bat2").set("voltage", 5.0).wire(3, 0, 0, 0).wire(3, 1, 0, 1);
  out.push_back({"batteries side by side", ledLoop().build(), pair.build()});
  CircuitBuilder loop = ledLoop();
  loop.add("battery", "b1").add("battery", "b2").add("battery", "b3").loop({3, 4, 5});
  out.push_back({"a loop of sources", ledLoop().build(), loop.build()});
  // A board pin wired straight to the board's GND: the window's drive of the pin cannot hold.
  CircuitBuilder pin;
  pin.add("esp32", "esp");
  pin.wire(0, static_cast<size_t>(&pin.terminal(0, "D13") - &pin.terminal(0, 0)), 0,
           static_cast<size_t>(&pin.terminal(0, "GND") - &pin.terminal(0, 0)));
  SolveOptions driven;
  driven.pinDrives.push_back({pin.terminal(0, "D13").id, pin.terminal(0, "GND").id, 3.3});
  out.push_back({"a pin wired to GND", CircuitBuilder().add("esp32", "esp").build(), pin.build(), driven});
  return out;
}

Json findingsJson(const Circuit& circuit, const SolveResult& solve) {
  Json list = Json::array();
  for (const auto& f : briefFindings(computeDiagnostics(buildGraph(circuit), &solve))) {
    list.push_back(Json{{"severity", f.severity}, {"message", f.message}});
  }
  return list;
}

std::string answerOf(ServiceEndpoint endpoint, const Json& body) {
  const RuleAnswer answer = answerServiceRequest(endpoint, dumpJson(body));
  EXPECT_TRUE(answer.answered) << servicePath(endpoint) << ": " << dumpJson(answer.reply.body);
  const Json& member = answer.reply.body[std::string(replyMember(endpoint))];
  return member.is_string() ? member.get<std::string>() : dumpJson(member);
}

TEST(AssistantLearnerWords, NoEndpointQuotesTheSolversFailureTexts) {
  const std::vector<std::string> questions = {"why doesn't it work?", "is it safe?", "what is wrong with my circuit",
                                              "what does singular matrix mean", "how much current flows?", "fix it"};
  for (const auto& c : failingCircuits()) {
    const SolveResult before = solveCircuit(c.working), after = solveCircuit(c.failing, c.options);
    ASSERT_FALSE(after.converged) << c.what;
    const std::string summary = buildCircuitSummary(c.failing);
    for (const auto& q : questions) {
      const Json chat{{"messages", Json::array({Json{{"role", "user"}, {"content", q}}})}, {"circuitSummary", summary}};
      expectNoSolverText(c.what + ", chat \"" + q + "\"", answerOf(ServiceEndpoint::Chat, chat));
    }
    expectNoSolverText(c.what + ", diagnose",
                       answerOf(ServiceEndpoint::Diagnose, Json{{"circuitSummary", summary}, {"findings", findingsJson(c.failing, after)}}));
    expectNoSolverText(c.what + ", review",
                       answerOf(ServiceEndpoint::ReviewCode,
                                Json{{"code", "void setup() {}\nvoid loop() { delay(100); }\n"}, {"circuitSummary", summary}}));
    expectNoSolverText(c.what + ", challenge",
                       answerOf(ServiceEndpoint::GenerateChallenge, Json{{"goal", "light an led"}, {"circuitSummary", summary}}));
    // Narration of the change, and of it being undone.
    const auto graphAfter = buildGraph(c.failing), graphBefore = buildGraph(c.working);
    const auto fBefore = computeDiagnostics(graphBefore, &before), fAfter = computeDiagnostics(graphAfter, &after);
    const auto broke = narrationEvents(*c.failing.components, before, after, fBefore, fAfter);
    const auto mended = narrationEvents(*c.working.components, after, before, fAfter, fBefore);
    const std::vector<std::pair<std::vector<std::string>, std::string>> batches = {
        {broke, summary}, {mended, buildCircuitSummary(c.working)}};
    for (const auto& [events, at] : batches) {
      const std::string narration = answerOf(ServiceEndpoint::Narrate, Json{{"events", events}, {"circuitSummary", at}});
      expectNoSolverText(c.what + ", narrate", narration);
      EXPECT_FALSE(narration.empty()) << c.what;
    }
  }
}

// A language model's answer that quotes the solver is not passed on (the rule-based answer stays), and the
// events it is shown are in the learner's words.
// A failure whose cause the study cannot find (the circuit itself looks whole) is still told in
// learner words, for either of the solver's texts.
TEST(AssistantLearnerWords, AFailureWithNoCauseFoundIsToldWithoutTheSolversText) {
  const CircuitStudy study = studyCircuit(ledLoop().build());
  for (const char* error : {SINGULAR_MATRIX_MESSAGE, DIODE_OSCILLATION_MESSAGE}) {
    SolveResult failed;
    failed.converged = false;
    failed.error = error;
    const std::string text = solveFailureText(study, failed);
    expectNoSolverText(error, text);
    EXPECT_NE(text.find("The simulator can't"), std::string::npos) << text;
  }
}

TEST(AssistantLearnerWords, AModelAnswerQuotingTheSolverIsNotUsed) {
  EXPECT_FALSE(usableModelText("The circuit has a Singular Matrix, so check for floating nodes."));
  EXPECT_FALSE(usableModelText(std::string("It says: ") + DIODE_OSCILLATION_MESSAGE));
  EXPECT_EQ(usableModelText("The LED went dark because the resistor beside it broke."),
            "The LED went dark because the resistor beside it broke.");
  const RuleAnswer answer = answerServiceRequest(
      ServiceEndpoint::Narrate,
      dumpJson(Json{{"events", Json::array({std::string("Circuit stopped solving: ") + SINGULAR_MATRIX_MESSAGE + "."})},
                    {"circuitSummary", buildCircuitSummary(ledLoop().wire(0, 0, 0, 1).build())}}),
      AnswerSettings{.forModel = true});
  ASSERT_TRUE(answer.answered);
  expectNoSolverText("the model's context", answer.modelContext);
}

// The events the window would send for the change from one circuit to the other, all seen at one time.
std::vector<std::string> eventsBetween(const Circuit& before, const Circuit& after) {
  const SolveResult p = solveCircuit(before), c = solveCircuit(after);
  return narrationEvents(*after.components, p, c, computeDiagnostics(buildGraph(before), &p),
                         computeDiagnostics(buildGraph(after), &c));
}

// Battery (0), switch (1), resistor (2), LED (3) in one loop.
Circuit switchedLed(bool closed) {
  CircuitBuilder b;
  b.add("battery", "bat").add("switch", "sw").set("closed", closed).add("resistor", "res").add("led", "led");
  return b.loop({0, 1, 2, 3}).build();
}

// Battery (0), switch (1), motor (2) in one loop.
Circuit motorSwitched(bool closed) {
  CircuitBuilder b;
  b.add("battery", "bat").add("switch", "sw").set("closed", closed).add("motor", "m");
  return b.loop({0, 1, 2}).build();
}

// The resistor and LED of the loop with the battery taken out.
Circuit ledWithoutBattery() {
  CircuitBuilder b;
  b.add("resistor", "res").add("led", "led").set("color", std::string("red"));
  return b.wire(0, 1, 1, 0).build();
}

TEST(AssistantLearnerWords, ADarkOrBrokenPartIsToldWithItsCause) {
  const struct {
    std::string what;
    Circuit before, after;
    std::vector<std::string> must, mustNot;
  } cases[] = {
      {"the LED's resistor set past its range", ledLoop(220).build(), ledLoop(1000).build(),
       {"The LED went dark because the 1 k\u03A9 resistor beside it broke.",
        "The 1 k\u03A9 resistor broke: 1 k\u03A9 is outside the 110 \u03A9\u2013400 \u03A9 a resistor next to an LED must have"},
       {"flashed", "turned on", "valid resistance range"}},
      {"the LED's resistor set below its range", ledLoop(220).build(), ledLoop(47).build(),
       {"went dark because the 47 \u03A9 resistor beside it broke", "47 \u03A9 is outside the 110 \u03A9\u2013400 \u03A9"}, {}},
      {"the resistor set back into range", ledLoop(1000).build(), ledLoop(220).build(),
       {"The LED turned on", "The resistor is back in its range"}, {"broke"}},
      {"the switch opened", switchedLed(true), switchedLed(false), {"The LED went dark because the switch is open."}, {"broke"}},
      {"the motor's switch opened", motorSwitched(true), motorSwitched(false), {"The DC motor stopped because the switch is open."},
       {"dark"}},
      {"the switch closed", switchedLed(false), switchedLed(true), {"The LED turned on."}, {"dark"}},
      {"the battery taken out", ledLoop().build(), ledWithoutBattery(),
       {"The LED went dark because the circuit has no battery or supply any more."}, {}},
      {"the battery shorted", ledLoop().build(), ledLoop().wire(0, 0, 0, 1).build(),
       {"The LED is off: the simulator can no longer work the circuit out. The 5 V battery is shorted"}, {}},
  };
  for (const auto& c : cases) {
    const auto events = eventsBetween(c.before, c.after);
    const std::string narration =
        answerOf(ServiceEndpoint::Narrate, Json{{"events", events}, {"circuitSummary", buildCircuitSummary(c.after)}});
    for (const auto& m : c.must) EXPECT_NE(narration.find(m), std::string::npos) << c.what << ": no \"" << m << "\" in\n" << narration;
    for (const auto& m : c.mustNot) EXPECT_EQ(narration.find(m), std::string::npos) << c.what << ": \"" << m << "\" in\n" << narration;
  }
}

// The window tells only the parts still there; a service told of a part the circuit no longer has says it was
// taken out.
TEST(AssistantLearnerWords, APartNoLongerInTheCircuitWasTakenOut) {
  const Circuit without = CircuitBuilder().add("battery", "bat").add("resistor", "res").loop({0, 1}).build();
  const std::string narration =
      answerOf(ServiceEndpoint::Narrate, Json{{"events", Json::array({"LED (led) turned off."})}, {"circuitSummary", buildCircuitSummary(without)}});
  EXPECT_EQ(narration, "The LED went dark because it was taken out of the circuit.");
}

// A resistor that broke and came back within one batch, ending broken: the LED is told dark with the cause,
// never as flashing.
TEST(AssistantLearnerWords, APartThatEndsTheBatchDarkIsToldWhyAtItsLastChange) {
  auto events = eventsBetween(ledLoop(1000).build(), ledLoop(220).build());
  const auto broke = eventsBetween(ledLoop(220).build(), ledLoop(10000).build());
  events.insert(events.end(), broke.begin(), broke.end());
  const std::string narration = narrateTimedEvents(events, {}, studyCircuit(buildCircuitSummary(ledLoop(10000).build())));
  EXPECT_NE(narration.find("went dark because the 10 k\u03A9 resistor beside it broke"), std::string::npos) << narration;
  EXPECT_NE(narration.find("10 k\u03A9 is outside the 110 \u03A9\u2013400 \u03A9"), std::string::npos) << narration;
  EXPECT_EQ(narration.find("flashed"), std::string::npos) << narration;
}

// A batch in which the circuit stopped solving twice and solves again at its end.
TEST(AssistantLearnerWords, StoppingAndSolvingAgainInOneBatchIsToldOnce) {
  const Circuit good = ledLoop().build(), shorted = ledLoop().wire(0, 0, 0, 1).build();
  std::vector<std::string> events;
  for (const auto& [from, to] : {std::pair{&good, &shorted}, {&shorted, &good}, {&good, &shorted}, {&shorted, &good}}) {
    const auto more = eventsBetween(*from, *to);
    events.insert(events.end(), more.begin(), more.end());
  }
  const std::string narration = narrateTimedEvents(events, {}, studyCircuit(buildCircuitSummary(good)));
  const size_t first = narration.find("For a moment the simulator could not work the circuit out.");
  EXPECT_NE(first, std::string::npos) << narration;
  EXPECT_EQ(narration.find("could not work", first + 40), std::string::npos) << narration;
  EXPECT_EQ(narration.find("blinking"), std::string::npos) << narration;
  EXPECT_EQ(narration.find("can no longer"), std::string::npos) << narration;
  expectNoSolverText("stopping twice", narration);
}

// Two changes of one part are told with how long it stayed on or off, and why it went dark.
// Told the circuit before the batch, the service names the change: the switch opened, the battery taken out.
TEST(AssistantLearnerWords, TheChangeSinceBeforeTheBatchIsTheCause) {
  const struct {
    std::string what;
    Circuit before, after;
    std::string said;
  } cases[] = {
      {"switch", switchedLed(true), switchedLed(false), "The LED went dark because the switch opened."},
      {"battery", ledLoop().build(), ledWithoutBattery(), "The LED went dark because the 5 V battery was taken out."},
      {"motor", motorSwitched(true), motorSwitched(false), "The DC motor stopped because the switch opened."},
  };
  for (const auto& c : cases) {
    const std::string narration = answerOf(
        ServiceEndpoint::Narrate, Json{{"events", eventsBetween(c.before, c.after)}, {"circuitSummary", buildCircuitSummary(c.after)},
                                       {"previousCircuitSummary", buildCircuitSummary(c.before)}});
    EXPECT_NE(narration.find(c.said), std::string::npos) << c.what << ": " << narration;
  }
  const RuleAnswer wrong = answerServiceRequest(
      ServiceEndpoint::Narrate, dumpJson(Json{{"events", Json::array()}, {"circuitSummary", ""}, {"previousCircuitSummary", 5}}));
  EXPECT_EQ(wrong.reply.status, 400);
}

// The window sends the circuit as it stood before each batch's first event.
TEST(AssistantLearnerWords, TheWindowSendsTheCircuitBeforeTheBatch) {
  test::HeldTransport transport;
  ManualScheduler clock{1'700'000'000'000};
  LiveNarration narration{ApiClient{transport, "https://ai.example"}, clock};
  const Circuit closed = switchedLed(true), open = switchedLed(false);
  const auto solve = [](const Circuit& c) { return std::make_shared<const SolveResult>(solveCircuit(c)); };
  narration.setEnabled(true, closed, solve(closed));
  narration.observe(open, solve(open));
  ASSERT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(transport.body(0)["previousCircuitSummary"], buildCircuitSummary(closed));
  EXPECT_EQ(transport.body(0)["circuitSummary"], buildCircuitSummary(open));
  transport.reply(200, R"({"narration":"ok"})");
  // Two changes batched: the summary before the first of them.
  clock.advance(1000);
  narration.observe(closed, solve(closed));
  narration.observe(closed, solve(closed));
  clock.advance(4000);
  narration.observe(open, solve(open));
  ASSERT_EQ(transport.requests.size(), 2u);
  EXPECT_EQ(transport.body(1)["previousCircuitSummary"], buildCircuitSummary(open));
}

TEST(AssistantLearnerWords, APartOnOrOffOnceIsToldForHowLong) {
  const std::string summary = buildCircuitSummary(ledLoop(1000).build());
  auto events = eventsBetween(ledLoop(1000).build(), ledLoop(220).build());
  std::vector<double> times(events.size(), 0);
  for (const auto& e : eventsBetween(ledLoop(220).build(), ledLoop(1000).build())) {
    events.push_back(e);
    times.push_back(2500);
  }
  EXPECT_EQ(narrateTimedEvents({"LED (led) turned off.", "LED (led) turned on."}, {0, 1500}, studyCircuit(buildCircuitSummary(ledLoop().build()))),
            "The LED went off for about 1.5 s, then came back on.");
  const std::string narration = narrateTimedEvents(events, times, studyCircuit(summary));
  EXPECT_NE(narration.find("The LED came on for about 2.5 s, then went dark because the 1 k\u03A9 resistor beside it broke."),
            std::string::npos) << narration;
  EXPECT_EQ(narration.find("flashed"), std::string::npos) << narration;
}

// Typing 2200 over 220 passes through 2, 22 and 220: the LED goes off, on and off with the edits, which is
// no blinking.
TEST(AssistantLearnerWords, APartSwitchedByTypedValuesIsNotBlinking) {
  std::vector<std::string> events;
  std::vector<double> times;
  const double typed[] = {220, 2, 22, 220, 2200};
  for (size_t k = 1; k < std::size(typed); ++k) {
    for (const auto& e : eventsBetween(ledLoop(typed[k - 1]).build(), ledLoop(typed[k]).build())) {
      events.push_back(e);
      times.push_back(300.0 * static_cast<double>(k));
    }
  }
  const std::string narration = narrateTimedEvents(events, times, studyCircuit(buildCircuitSummary(ledLoop(2200).build())));
  EXPECT_EQ(narration.find("blinking"), std::string::npos) << narration;
  EXPECT_NE(narration.find("The LED went dark because the 2.2 k\u03A9 resistor beside it broke."), std::string::npos) << narration;
  EXPECT_NE(narration.find("2.2 k\u03A9 is outside the 110 \u03A9\u2013400 \u03A9"), std::string::npos) << narration;
  // The values passed through on the way are not retold, nor the break twice.
  for (const std::string said : {"22 \u03A9", "Fixed", "still out of range"}) {
    EXPECT_EQ(narration.find(said), std::string::npos) << said << " in\n" << narration;
  }
}

TEST(AssistantLearnerWords, BlinkingKeepsItsOnAndOffTimesBesideACause) {
  std::vector<std::string> events;
  std::vector<double> times;
  for (int k = 0; k < 6; ++k) {
    events.push_back(std::string("LED (led) turned ") + (k % 2 == 0 ? "on." : "off."));
    times.push_back(k / 2 * 1500.0 + (k % 2) * 500.0);
  }
  const std::string narration = narrateTimedEvents(events, times, studyCircuit(buildCircuitSummary(ledLoop().build())));
  EXPECT_NE(narration.find("The LED is blinking: on about 0.5 s, off about 1 s."), std::string::npos) << narration;
  EXPECT_EQ(narration.find("went dark"), std::string::npos) << narration;
}

}  // namespace
}  // namespace vw
