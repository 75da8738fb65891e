// voltwick-sim render: paints the canvas of a circuit file after some ticks into a PNG picture.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {
void addRenderCommand(CLI::App& app);
}
