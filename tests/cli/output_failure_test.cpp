// Every command of voltwick-sim, and voltwick-sim-render, when its output cannot be written: exit 2
// with one line on stderr, the same for the same failure everywhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "cli_support.h"

namespace vw::test {
namespace {

const std::string NO_SPACE = "No space left on device\n";

class OutputFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    store_ = writeTemp("failure.sqlite", "");
    std::filesystem::remove(store_);
    ASSERT_EQ(runSim("import " + store_ + " " + example("blink.json") + " >/dev/null").exitCode, 0);
  }
  std::string store_;
};

TEST_F(OutputFailure, EveryCommandExitsTwoWithOneLine) {
  const std::string blink = example("blink.json");
  const std::string challenge = writeTemp("lit.json", R"({"title":"t","goal":"g","checks":[{"description":"d",
    "switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current","comparator":">",
    "thresholdAbs":1,"description":"LED current"}]}]})");
  const std::string good = writeTemp("good.ino", "void setup() {}\nvoid loop() {}\n");
  const std::string bad = writeTemp("bad.ino", "void setup() {\n");
  // render is there only in a build with the painter.
  const bool render = std::filesystem::exists(std::filesystem::path(VOLTWICK_SIM).parent_path() / "voltwick-sim-render");
  const struct {
    std::string command;  // run with standard output on /dev/full
    std::string file;     // the output that cannot be written, as the message names it
    bool renders = false;
  } cases[] = {
      {"solve " + blink, "the standard output"},
      {"run " + blink + " --ticks 3", "the standard output"},
      // A run that would take hours stops at the first failed write.
      {"run " + blink + " --ticks 100000000", "the standard output"},
      {"run --store " + store_ + " --ticks 100000000", "the standard output"},
      {"run " + blink + " --ticks 100000000 --trace led-1 --csv -", "the standard output"},
      {"run " + blink + " --ticks 100000000 --trace led-1 --csv /dev/full", "/dev/full"},
      {"diagnose " + blink, "the standard output"},
      {"verify " + blink + " " + challenge, "the standard output"},  // a failed check would exit 1
      {"compile " + good, "the standard output"},
      {"compile " + bad, "the standard output"},  // a syntax error would exit 1
      {"projects " + store_, "the standard output"},
      {"import " + store_ + " " + blink, "the standard output"},
      {"export " + store_, "the standard output"},
      {"--help", "the standard output"},
      {"--version", "the standard output"},
      {"run --help", "the standard output"},
      {"render --help", "the standard output", true},
      {"render " + blink + " --out /dev/stdout", "/dev/stdout", true},
      {"render " + blink + " --out /dev/full", "/dev/full", true},
  };
  for (const auto& c : cases) {
    if (c.renders && !render) continue;
    const auto r = runSim(c.command + " >/dev/full");
    EXPECT_EQ(r.exitCode, 2) << c.command;
    EXPECT_EQ(r.err, "voltwick-sim: cannot write " + c.file + ": " + NO_SPACE) << c.command;
  }
}

// voltwick-sim-render on its own answers the same.
TEST_F(OutputFailure, TheRendererAnswersTheSame) {
  const std::string renderer = (std::filesystem::path(VOLTWICK_SIM).parent_path() / "voltwick-sim-render").string();
  if (!std::filesystem::exists(renderer)) GTEST_SKIP() << "built without the renderer";
  const std::string commands[] = {"--version", "--help", "render --help",
                                  "render " + example("blink.json") + " --out /dev/stdout"};
  for (const std::string& args : commands) {
    const std::string cmd = renderer + " " + args + " 2>&1 >/dev/full";
    std::array<char, 512> buf{};
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) err.append(buf.data(), n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
    EXPECT_TRUE(err.ends_with(": " + NO_SPACE)) << args << ": " << err;
  }
}

// A reader that goes away (a pipe into head) is a failed write too, not a silent end.
TEST_F(OutputFailure, AReaderThatGoesAwayEndsTheRun) {
  const auto errFile = std::filesystem::temp_directory_path() / ("voltwick-pipe-err-" + std::to_string(::getpid()));
  const std::string cmd = std::string(VOLTWICK_SIM) + " run " + example("blink.json") + " --ticks 100000000 2>" +
                          errFile.string();
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 16> first{};
  ASSERT_EQ(std::fread(first.data(), 1, first.size(), pipe), first.size());
  const int status = ::pclose(pipe);  // closes the pipe, then waits
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_EQ(readAll(errFile), "voltwick-sim: cannot write the standard output: Broken pipe\n");
  std::filesystem::remove(errFile);
}

}  // namespace
}  // namespace vw::test
