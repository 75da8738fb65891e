// The command line shared by voltwick-sim and its picture renderer: one top-level app and its error handling.
#pragma once

#include <CLI/CLI.hpp>

namespace vw::cli {

// The top-level command of voltwick-sim, asking for exactly one subcommand.
void setUpApp(CLI::App& app);

// Refuses a number option given as "nan": every comparison with NaN is false, so CLI::Range and
// CLI::PositiveNumber let it through.
extern const CLI::Validator NOT_NAN;

// Parses argv and runs the chosen subcommand; returns the process's exit code,
// having printed any error as one line.
int runApp(CLI::App& app, int argc, char** argv);

}  // namespace vw::cli
