// Tests of voltwick-sim diagnose and verify.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_support.h"

namespace vw::test {
namespace {

// Runs the diagnose and verify subcommands as child processes through runSim and looks for
// fragments of the JSON they print. Challenges are written with writeTemp and set against the
// bundled example circuits. For verify the exit code carries the verdict: 0 when the challenge
// passes, 1 when it fails, and 2 when the circuit or challenge cannot be used, with nothing on
// standard output and one line on standard error.
TEST(DiagnoseCommand, PrintsFindingsAndSummaryOfTheSolvedCircuit) {
  const auto r = runSim("diagnose " + example("shorted-battery.json"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The fragment starts at the opening of the findings array, so the solver error has to be the
  // first finding. The battery finding below is searched for by itself and may stand anywhere
  // after it.
  EXPECT_NE(r.out.find(R"({"findings":[{"id":"solver-error","severity":"error","message":"Singular matrix)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"({"id":"short-battery-1","severity":"error","message":"battery is short-circuited -- its two terminals are wired directly together.","componentIds":["battery-1"]})"),
            std::string::npos)
      << r.out;
  // In a raw string \n stays a backslash and an n, which is how the JSON output escapes the line
  // break inside the summary.
  EXPECT_NE(r.out.find(R"("summary":"1 component(s):\n- Battery (id battery-1), value: 5 V)"), std::string::npos) << r.out;

  const auto empty = runSim("diagnose " + writeTemp("empty.json", R"({"components":[],"wires":[]})"));
  EXPECT_EQ(empty.out, "{\"findings\":[],\"summary\":\"The circuit canvas is empty -- no components placed yet.\"}\n");
}

TEST(VerifyCommand, ExitCodeSaysWhetherTheChallengePassed) {
  const std::string lit = writeTemp("lit.json", R"({"title":"Light it","goal":"g","checks":[{"description":"LED on",
    "switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current","comparator":">",
    "thresholdAbs":0.001,"description":"LED current"}]}]})");
  const auto passed = runSim("verify " + example("led-with-switch.json") + " " + lit);
  EXPECT_EQ(passed.exitCode, 0) << passed.err;
  EXPECT_EQ(passed.out.rfind(R"({"passed":true,"checkResults":[{"check":{"description":"LED on")", 0), 0u) << passed.out;

  // The same challenge with the switch opened, given as a whole generate-challenge reply.
  const std::string dark = writeTemp("dark.json", R"({"challenge":{"title":"t","goal":"g","checks":[{"description":"d",
    "switchSettings":[{"ref":{"type":"switch","occurrence":1},"closed":false}],"expectations":[{"ref":{"type":"led",
    "occurrence":1},"metric":"current","comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]}})");
  const auto failed = runSim("verify " + example("led-with-switch.json") + " " + dark);
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_NE(failed.out.find(R"("actual":0,"passed":false)"), std::string::npos) << failed.out;

  // The parts and arrangement members: one LED with a switch has no second LED and no 9 V battery.
  const std::string parts = writeTemp("parts.json", R"({"checks":[{"description":"two LEDs on 9 V","parts":[
    {"type":"led","count":2,"description":"LEDs"},{"type":"switch","description":"switch"},
    {"type":"battery","voltage":9,"description":"9 V"}]}]})");
  const auto counted = runSim("verify " + example("led-with-switch.json") + " " + parts);
  EXPECT_EQ(counted.exitCode, 1) << counted.err;
  EXPECT_NE(counted.out.find(R"("metric":"count","comparator":">=","thresholdAbs":2,"description":"LEDs"},"actual":1,"passed":false)"),
            std::string::npos)
      << counted.out;
  EXPECT_NE(counted.out.find(R"("description":"switch"},"actual":1,"passed":true)"), std::string::npos) << counted.out;
  EXPECT_NE(counted.out.find(R"("description":"9 V"},"actual":0,"passed":false)"), std::string::npos) << counted.out;

  const struct {
    std::string args;
    const char* message;
  } bad[] = {
      {example("led-with-switch.json") + " " + writeTemp("bad.json", R"({"checks":[{"expectations":[{"thresholdAbs":1}]}]})"),
       "challenge.checks[0].expectations[0].ref is missing"},
      {example("led-with-switch.json") + " " + writeTemp("notjson.json", "{"), "not JSON"},
      {example("led-with-switch.json") + " /nonexistent/challenge.json", "challenge.json"},
      {"/nonexistent/circuit.json " + lit, "circuit.json"},
      // A challenge without checks verifies nothing, so it is refused rather than passed.
      {example("led-with-switch.json") + " " + writeTemp("empty-challenge.json", "{}"), "the challenge has no checks"},
      {example("led-with-switch.json") + " " + writeTemp("goal-only.json", R"({"goal":"x"})"),
       "the challenge has no checks"},
      {example("led-with-switch.json") + " " + writeTemp("null-checks.json", R"({"checks":null})"),
       "the challenge has no checks"},
      {example("led-with-switch.json") + " " + writeTemp("no-checks-reply.json", R"({"challenge":{"checks":[]}})"),
       "the challenge has no checks"},
  };
  for (const auto& c : bad) {
    const auto r = runSim("verify " + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(VerifyCommand, ACircuitThatDoesNotSolveMeetsNoExpectation) {
  // The shorted battery has no solution; its currents must not read as 0 A and pass "< 1".
  const std::string below = writeTemp("below.json", R"({"title":"t","goal":"g","checks":[{"description":"d",
    "switchSettings":[],"expectations":[{"ref":{"type":"battery","occurrence":1},"metric":"current","comparator":"<",
    "thresholdAbs":1,"description":"battery current"},{"ref":{"type":"battery","occurrence":1},"metric":"voltage",
    "comparator":"<","thresholdAbs":100,"description":"battery voltage"}]}]})");
  const auto r = runSim("verify " + example("shorted-battery.json") + " " + below);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out.rfind(R"({"passed":false,)", 0), 0u) << r.out;
  // This fragment runs on into the next expectation, so it pins the first one; the fragment below
  // ends the array and pins the last one together with the failed check.
  EXPECT_NE(r.out.find(R"("actual":null,"passed":false},{"expectation")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("actual":null,"passed":false}],"passed":false)"), std::string::npos) << r.out;
  // The battery was found in the circuit, so the failure comes from the missing value and not from
  // a reference that matched nothing.
  EXPECT_NE(r.out.find(R"("resolvedAllRefs":true)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vw::test
