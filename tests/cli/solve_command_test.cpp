// End-to-end tests of voltwick-sim solve: output shape, exit codes and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_support.h"

namespace vw {
namespace {

using test::runSim;
using test::writeTemp;

// A sparse file one byte past the 64 MiB limit.
std::string hugeFile() {
  const std::string path = writeTemp("huge.json", "");
  // resize_file needs a file that exists, hence the empty one above. The size is 64 * 1,048,576 +
  // 1 = 67,108,865 bytes, and the added part reads as zeros without being written.
  std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1);
  return path;
}

// Solves one file and returns the parsed result. The path is put in single quotes for the shell,
// so it must not contain one itself.
nlohmann::json solve(const std::string& path, int expectedExit = 0) {
  const auto r = runSim("solve '" + path + "'");
  EXPECT_EQ(r.exitCode, expectedExit) << r.err;
  // The first line break must also be the last character, so a second line of output fails here.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line of JSON";
  return nlohmann::json::parse(r.out);
}

TEST(SolveCommand, SolvesTheExamples) {
  const auto led = solve(test::example("led-with-resistor.json"));
  EXPECT_EQ(led["converged"], true);
  EXPECT_FALSE(led.contains("error"));
  EXPECT_NEAR(led["branchCurrents"]["led-1"].get<double>(), 0.013913, 1e-6);
  // n0 is the reference the other voltages are measured from, so it is compared exactly and not
  // within a tolerance.
  EXPECT_EQ(led["nodeVoltages"]["n0"], 0);
  EXPECT_EQ(led["brokenComponentIds"], nlohmann::json::array());

  const auto divider = solve(test::example("voltage-divider.json"));
  EXPECT_NEAR(divider["nodeVoltages"]["n2"].get<double>(), 6, 0.01);

  // A circuit without a solution is still a finished run: solve() expects exit code 0 here too,
  // and the failure shows only in converged and error.
  const auto shorted = solve(test::example("shorted-battery.json"));
  EXPECT_EQ(shorted["converged"], false);
  EXPECT_EQ(shorted["error"], "Singular matrix \u2014 check for floating nodes or short circuits.");
  EXPECT_TRUE(shorted["nodeVoltages"].empty());
}

TEST(SolveCommand, ProjectExportSolvesItsActiveCircuit) {
  const std::string circuitA = test::readAll(test::example("shorted-battery.json"));
  const std::string circuitB = test::readAll(test::example("led-with-resistor.json"));
  // Circuit A does not converge and circuit B does, so the converged flag alone tells which of the
  // two was solved.
  const std::string project = R"({"version":2,"name":"Lab","circuits":[{"id":"a","name":"A","circuit":)" + circuitA +
                              R"(},{"id":"b","name":"B","circuit":)" + circuitB + R"(}],"activeCircuitId":"b"})";
  EXPECT_EQ(solve(writeTemp("project.json", project))["converged"], true);
  // An active id that names no circuit falls back to the first.
  std::string other = project;
  // The text "b" also stands as a circuit's id, so the search runs from the end to hit
  // activeCircuitId. The 3 counts the letter and its two quotes.
  other.replace(other.rfind("\"b\""), 3, "\"zz\"");
  EXPECT_EQ(solve(writeTemp("project2.json", other))["converged"], false);
}

// A part of an unknown type is dropped and not refused; what is left here is an empty circuit,
// which counts as solved.
TEST(SolveCommand, UnknownTypesAreIgnored) {
  const auto r = solve(writeTemp("unknown.json", R"({"components":[{"id":"x","type":"fluxcap","terminals":[]}],"wires":[]})"));
  EXPECT_EQ(r["converged"], true);
  EXPECT_TRUE(r["branchCurrents"].empty());
}

TEST(SolveCommand, BadFilesExitTwoWithOneLine) {
  // Each path is paired with a piece of the reason expected on standard error. /dev/zero never
  // ends, so the size limit has to stop the reading itself, and the 5000 open brackets check that
  // deep nesting ends in an ordinary message.
  const std::pair<std::string, const char*> cases[] = {
      {"/nonexistent/circuit.json", "cannot be read"},
      {writeTemp("text.json", "hello"), "not JSON"},
      {writeTemp("array.json", "[1,2]"), "not a circuit document or project export"},
      {writeTemp("type.json", R"({"components":[{"type":3,"terminals":[]}],"wires":[]})"), "type that is not a text"},
      {writeTemp("terms.json", R"({"components":[{"type":"led","terminals":"x"}],"wires":[]})"), "terminals"},
      {writeTemp("proj.json", R"({"version":"2","name":"x","circuits":[],"activeCircuitId":"a"})"), "project export"},
      {writeTemp("deep.json", std::string(5000, '[')), "not JSON"},
      {"/dev/zero", "/dev/zero: is larger than 64 MiB"},
      {hugeFile(), "is larger than 64 MiB"},
  };
  for (const auto& [path, reason] : cases) {
    const auto r = runSim("solve '" + path + "'");
    EXPECT_EQ(r.exitCode, 2) << path;
    EXPECT_TRUE(r.out.empty()) << path;
    EXPECT_NE(r.err.find(reason), std::string::npos) << path << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(runSim("solve").exitCode, 2);
}

TEST(SolveCommand, MessagesShowRawBytesEscaped) {
  // The length is given because the text ends in a NUL, which would otherwise cut it short: 15
  // characters up to the open quote, then the 0xff byte and the NUL make 17.
  const auto r = runSim("solve '" + writeTemp("raw.json", std::string("{\"components\":\"\xff\0", 17)) + "'");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("\\xff"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\0'), std::string::npos);
  EXPECT_EQ(r.err.find('\xff'), std::string::npos);
}

TEST(SolveCommand, UsageErrorsAreOneLine) {
  // The last entry is empty and starts the program with no arguments at all.
  for (const char* args : {"solve", "solve a b", "solve --bogus x", "frobnicate", ""}) {
    const auto r = runSim(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_EQ(r.err.rfind("voltwick-sim: ", 0), 0u) << r.err;
  }
}

TEST(SolveCommand, OverflowIsNotConvergence) {
  // Two batteries of 1.7e308 V in series: 3.4e308 V is beyond any double.
  const std::string battery = R"({"id":"%","type":"battery","terminals":[{"id":"%0"},{"id":"%1"}],"properties":{"voltage":1.7e308}})";
  // Puts the id in place of each % in the template, so "a" gives the part a with terminals a0 and
  // a1. The loop ends because the ids hold no % themselves.
  const auto named = [&](const char* id) {
    std::string part = battery;
    for (size_t at; (at = part.find('%')) != std::string::npos;) part.replace(at, 1, id);
    return part;
  };
  const auto r = solve(writeTemp("overflow.json", R"({"components":[)" + named("a") + "," + named("b") +
                                                     R"(],"wires":[{"fromTerminal":"a1","toTerminal":"b0"}]})"));
  // Each voltage fits in a double, whose largest value is about 1.8e308, but their sum does not.
  // The result must be reported as unsolved and not as infinite voltages.
  EXPECT_EQ(r["converged"], false);
  EXPECT_EQ(r["error"], "Singular matrix \u2014 check for floating nodes or short circuits.");
  EXPECT_TRUE(r["nodeVoltages"].empty());
}

}  // namespace
}  // namespace vw
