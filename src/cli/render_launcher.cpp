// voltwick-sim render: hands the command to voltwick-sim-render, the program beside voltwick-sim that links Qt.
#include "render_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli_message.h"

namespace vw::cli {

namespace {

std::filesystem::path rendererPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : self.parent_path()) / RENDERER_FILE_NAME;
}

}  // namespace

void addRenderLauncher(CLI::App& app, char** argv) {
  auto* cmd = app.add_subcommand("render", RENDER_SUMMARY);
  // Every argument after "render", --help included, is the renderer's to read.
  cmd->prefix_command();
  cmd->set_help_flag();
  cmd->callback([argv] {
    const std::string path = rendererPath().string();
    std::cout.flush();
    ::execv(path.c_str(), argv);
    printError("render: cannot start " + path + ": " + std::strerror(errno));
    throw CLI::RuntimeError(2);
  });
}

}  // namespace vw::cli
