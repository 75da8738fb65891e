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
// having printed any error as one line. Whatever went to standard output (a result, the help, the
// version) is flushed at the end: when it could not all be written, the exit code is 2, with one
// line on stderr, whatever the command would have exited with.
int runApp(CLI::App& app, int argc, char** argv);

// Stops a command that writes as it goes (every tick's line) once standard output has failed:
// throws CLI::RuntimeError(2), which runApp reports as the failed write.
void requireStandardOutput();

}  // namespace vw::cli
