// voltwick-sim render: hands the command to voltwick-sim-render, the program beside voltwick-sim that links Qt.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {

// The file name of the picture renderer, found in the folder of voltwick-sim.
inline constexpr const char* RENDERER_FILE_NAME = "voltwick-sim-render";
inline constexpr const char* RENDER_SUMMARY = "Paint the canvas of FILE after some ticks into a PNG picture";

// Adds "render", which replaces this process by the renderer run with the
// same arguments, so that its options, messages and exit codes are its own.
void addRenderLauncher(CLI::App& app, char** argv);

}  // namespace vw::cli
