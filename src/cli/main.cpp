// voltwick-sim: the headless Voltwick tool for tests, benchmarks and teachers' scripts.
#include <CLI/CLI.hpp>

#include "assist_commands.h"
#include "cli_app.h"
#include "compile_command.h"
#ifdef VOLTWICK_HAVE_RENDER
#include "render_launcher.h"
#endif
#include "run_command.h"
#include "solve_command.h"
#include "store_commands.h"

// Registers the subcommands before runApp parses the arguments and returns the exit code; render
// is there only when VOLTWICK_HAVE_RENDER is defined, and it is given argv to pass on.
int main(int argc, char** argv) {
  CLI::App app;
  vw::cli::setUpApp(app);
  vw::cli::addSolveCommand(app);
  vw::cli::addRunCommand(app);
  vw::cli::addStoreCommands(app);
  vw::cli::addCompileCommand(app);
  vw::cli::addAssistCommands(app);
#ifdef VOLTWICK_HAVE_RENDER
  vw::cli::addRenderLauncher(app, argv);
#endif
  return vw::cli::runApp(app, argc, argv);
}
