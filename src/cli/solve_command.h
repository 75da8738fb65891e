// voltwick-sim solve: the DC solve of a circuit file, printed as JSON.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {
void addSolveCommand(CLI::App& app);
}
