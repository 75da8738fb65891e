// The "compile" subcommand of voltwick-sim: checks that a sketch file compiles for an ESP32 board.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {

// Registers "compile FILE": prints "ok" (exit 0) or the compile error (exit 1);
// an unreadable file is reported on stderr (exit 2).
void addCompileCommand(CLI::App& app);

}  // namespace vw::cli
