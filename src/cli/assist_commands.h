// voltwick-sim diagnose and verify: the findings of a circuit file, and a challenge checked against it.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {
void addAssistCommands(CLI::App& app);
}
