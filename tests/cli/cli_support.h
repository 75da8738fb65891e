// Runs voltwick-sim from the tests and captures its output and exit code.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vw::test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs voltwick-sim with the given argument text (already quoted for the shell), after the
// given command words (such as a change of user) when there are any.
inline RunResult runSim(const std::string& args, const std::string& before = "") {
  const auto dir = std::filesystem::temp_directory_path();
  const auto errFile = dir / ("voltwick-sim-err-" + std::to_string(::getpid()));
  const std::string cmd = before + std::string(VOLTWICK_SIM) + " " + args + " 2>" + errFile.string();
  RunResult r;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = readAll(errFile);
  std::filesystem::remove(errFile);
  return r;
}

// Shell words that hold voltwick-sim to `kib` KiB of data (ulimit -d), for runSim's `before`; empty
// where this build cannot run under such a limit at all (a sanitizer's shadow memory counts as data).
inline std::string dataLimit(int kib) {
  const std::string limit = "ulimit -d " + std::to_string(kib) + "; ";
  return runSim("--version", limit).exitCode == 0 ? limit : std::string();
}

// A file in a fresh temporary folder holding the given text.
inline std::string writeTemp(const std::string& name, const std::string& text) {
  const auto dir = std::filesystem::temp_directory_path() / ("voltwick-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

inline std::string example(const std::string& name) { return std::string(VOLTWICK_SOURCE_DIR) + "/examples/" + name; }

}  // namespace vw::test
