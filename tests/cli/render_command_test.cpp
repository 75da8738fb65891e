// Tests of voltwick-sim render: the picture it writes and its exit codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

TEST(RenderCommand, RefusesNumbersThatCannotMakeAPicture) {
  const auto dir = tempDir();
  const auto out = (dir / "o.png").string();
  const struct {
    std::string args;
    const char* option;
  } cases[] = {
      {"--period nan", "--period"}, {"--time nan", "--time"},  {"--time -nan", "--time"},
      {"--scale nan", "--scale"},   {"--scale inf", "--scale"}, {"--scale -2", "--scale"},
      {"--scale 0", "--scale"},     {"--scale 9", "--scale"},   {"--scale 1e300", "--scale"},
  };
  for (const auto& c : cases) {
    const auto r = runSim("render " + example("led-with-resistor.json") + " " + c.args + " --out " + out);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.err.find(c.option), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
  }
  std::filesystem::remove_all(dir);
}

// A far-away part costs the picture nothing: it is painted at once, with the rest of the circuit.
TEST(RenderCommand, PaintsACircuitWithAPartFarAway) {
  const auto dir = tempDir();
  std::string text = readAll(example("led-with-resistor.json"));
  // The resistor and its terminals at x = 1e300 (the document stays valid: the number is finite).
  for (const char* x : {"\"x\": 480", "\"x\": 440", "\"x\": 520"}) {
    for (size_t at = text.find(x); at != std::string::npos; at = text.find(x, at)) text.replace(at, std::strlen(x), "\"x\": 1e300");
  }
  const auto file = writeTemp("far.json", text);
  const auto out = dir / "far.png";
  const auto r = runSim("render " + file + " --ticks 3 --time 0.5 --out " + out.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pngSize(readAll(out)), std::make_pair(960u, 640u));
  std::filesystem::remove_all(dir);
}

// A text of a document, however long, is painted cut to the canvas's length: a colour of a million
// characters makes the same picture as one of three hundred, and within a small memory limit.
TEST(RenderCommand, PaintsALongTextCutAndWithinALittleMemory) {
  const auto dir = tempDir();
  const std::string blink = readAll(example("blink.json"));
  const auto withColour = [&](size_t length) {
    std::string text = blink;
    const std::string red = "\"color\": \"red\"";
    text.replace(text.find(red), red.size(), "\"color\": \"" + std::string(length, 'x') + "\"");
    return writeTemp("colour-" + std::to_string(length) + ".json", text);
  };
  std::string pictures[2];
  const size_t lengths[2] = {300, 1'000'000};
  // 200 MB of data: the picture needs about 30.
  const std::string limit = dataLimit(200000);
  for (int i = 0; i < 2; ++i) {
    const auto out = dir / ("colour-" + std::to_string(lengths[i]) + ".png");
    const auto r = runSim("render " + withColour(lengths[i]) + " --out " + out.string(), limit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    pictures[i] = readAll(out);
  }
  EXPECT_EQ(pngSize(pictures[1]), std::make_pair(960u, 640u));
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the long colour is not painted as the cut one";
  std::filesystem::remove_all(dir);
}

// A character device like /dev/full: a node of its own when this user may make one, else the real one.
std::filesystem::path deviceLike(const std::filesystem::path& dir, const char* name, unsigned minor) {
  const auto node = dir / name;
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return node;
  return std::filesystem::path("/dev") / name;
}

// What stands at --out and is not a plain file is written into, or refused; only a plain file is replaced.
TEST(RenderCommand, WritesIntoWhatStandsAtOutWithoutReplacingIt) {
  const auto dir = tempDir();
  const std::string circuit = example("led-with-resistor.json");
  namespace fs = std::filesystem;

  // A FIFO gets the picture through the pipe and stays a FIFO.
  const auto fifo = dir / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);  // room for the whole picture, so the writer never waits on this thread
  auto r = runSim("render " + circuit + " --out " + fifo.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string piped(1 << 20, '\0');
  const ssize_t n = ::read(reader, piped.data(), piped.size());
  ::close(reader);
  piped.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_EQ(pngSize(piped), std::make_pair(960u, 640u));
  EXPECT_TRUE(fs::is_fifo(fifo));
  // So does standard output, a link to the pipe this test reads.
  r = runSim("render " + circuit + " --out /dev/stdout");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pngSize(r.out), std::make_pair(960u, 640u));

  // A device that takes everything stays the device; one that is full fails the write, in one line.
  const auto null = deviceLike(dir, "null", 3);
  r = runSim("render " + circuit + " --out " + null.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file(null));
  const auto full = deviceLike(dir, "full", 7);
  r = runSim("render " + circuit + " --out " + full.string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "voltwick-sim: cannot write " + full.string() + ": No space left on device\n");
  EXPECT_TRUE(fs::is_character_file(full));

  // A link to a picture: the picture is replaced whole and the link stays, pointing at it.
  const auto target = dir / "target.png";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto link = dir / "link.png";
  fs::create_symlink("target.png", link);
  r = runSim("render " + circuit + " --out " + link.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "target.png");
  EXPECT_EQ(pngSize(readAll(target)), std::make_pair(960u, 640u));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A folder is refused and left as it was.
  const auto folder = dir / "folder.png";
  fs::create_directory(folder);
  r = runSim("render " + circuit + " --out " + folder.string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "voltwick-sim: cannot write " + folder.string() + ": it is a folder\n");
  EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));

  // Nothing else was left in the folder: no temporary file beside any of them.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"folder.png", "link.png", "pipe.png", "target.png"};
  if (null.parent_path() == dir) expected.push_back("null");
  if (full.parent_path() == dir) expected.push_back("full");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vw::test
