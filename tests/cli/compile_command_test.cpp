// End-to-end checks of "voltwick-sim compile": ok, a compile error, and an unreadable file.
#include <gtest/gtest.h>

#include "cli_support.h"

namespace vw::test {
namespace {

// Runs the compile subcommand on sketch files and checks that a good sketch gives 0 and "ok", a
// bad one gives 1 with its error on standard output, and an unreadable file gives 2 with its path
// on standard error.
TEST(CompileCommand, PrintsOkForAGoodSketch) {
  const RunResult run = runSim("compile " + std::string(VOLTWICK_SOURCE_DIR) + "/tests/sketches/default_sketch.ino");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "ok\n");
}

TEST(CompileCommand, PrintsTheErrorForABadSketch) {
  const RunResult syntax = runSim("compile " + writeTemp("syntax.ino", "void setup() {\n  x = 1\n}\n"));
  EXPECT_EQ(syntax.exitCode, 1);
  EXPECT_EQ(syntax.out, "Line 3: expected ';' but found '}'\n");
  const RunResult initializer = runSim("compile " + writeTemp("init.ino", "int a = Serial.available();\n"));
  EXPECT_EQ(initializer.exitCode, 1);
  EXPECT_EQ(initializer.out, "'Serial.available' is not a function.\n");
}

TEST(CompileCommand, UnreadableFileExitsWithTwo) {
  const RunResult run = runSim("compile /nonexistent/sketch.ino");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/nonexistent/sketch.ino"), std::string::npos);
}

}  // namespace
}  // namespace vw::test
