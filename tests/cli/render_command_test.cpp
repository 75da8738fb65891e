// Tests of voltwick-sim render: the picture it writes and its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_support.h"

namespace vw::test {
namespace {

// Width and height from a PNG's header, or zeros when the bytes are not a PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

std::filesystem::path tempDir() {
  const auto dir = std::filesystem::temp_directory_path() / ("voltwick-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(RenderCommand, WritesAPictureOfTheCanvasWithoutADisplay) {
  const auto dir = tempDir();
  const struct {
    std::string args;
    unsigned width, height;
  } cases[] = {
      {example("led-with-resistor.json"), 960, 640},
      {example("oled-hello.json") + " --ticks 5 --theme midnight --no-grid --time 1.5", 960, 640},
      {example("led-with-resistor.json") + " --ticks 0 --scale 2", 1920, 1280},
  };
  for (const auto& c : cases) {
    const auto out = dir / "canvas.png";
    std::filesystem::remove(out);
    const auto r = runSim("render " + c.args + " --out " + out.string());
    ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(pngSize(readAll(out)), std::make_pair(c.width, c.height)) << c.args;
  }
  std::filesystem::remove_all(dir);
}

// render runs in a program of its own; its help and its usage errors are still those of voltwick-sim render.
TEST(RenderCommand, AnswersHelpAndUsageErrorsAsASubcommand) {
  const auto listed = runSim("--help");
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.out.find("render"), std::string::npos) << listed.out;
  const auto help = runSim("render --help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_NE(help.out.find("render [OPTIONS] FILE"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--theme"), std::string::npos) << help.out;
  const auto missing = runSim("render --ticks 2");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "voltwick-sim: FILE is required\n");
}

TEST(RenderCommand, FailsWithOneLineAndLeavesNothingBehind) {
  const auto dir = tempDir();
  const auto out = (dir / "x.png").string();
  const struct {
    std::string args;
    const char* message;
    std::string leftOver;
  } cases[] = {
      {"/nonexistent/circuit.json --out " + out, "circuit.json", out},
      {writeTemp("broken.json", "{") + " --out " + out, "JSON", out},
      {example("led-with-resistor.json") + " --theme sepia --out " + out, "sepia", out},
      {example("led-with-resistor.json") + " --out " + (dir / "missing" / "x.png").string(), "missing",
       (dir / "missing").string()},
  };
  for (const auto& c : cases) {
    const auto r = runSim("render " + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(c.leftOver)) << c.args;
  }
  // A folder that cannot be written into keeps no temporary file either.
  const auto locked = dir / "locked";
  std::filesystem::create_directories(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    const auto r = runSim("render " + example("led-with-resistor.json") + " --out " + (locked / "x.png").string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vw::test
