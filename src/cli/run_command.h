// voltwick-sim run: ticks the circuits of a file and prints one JSON line per tick and circuit.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {
void addRunCommand(CLI::App& app);
}
