// voltwick-sim: the headless Voltwick tool for tests, benchmarks and teachers' scripts.
#include <iostream>

#include <CLI/CLI.hpp>

#include "assist_commands.h"
#include "cli_message.h"
#include "compile_command.h"
#ifdef VOLTWICK_HAVE_RENDER
#include "render_command.h"
#endif
#include "run_command.h"
#include "solve_command.h"
#include "store_commands.h"

int main(int argc, char** argv) {
  CLI::App app{"voltwick-sim: simulate Voltwick circuits and sketches without the window"};
  app.require_subcommand(1);
  vw::cli::addSolveCommand(app);
  vw::cli::addRunCommand(app);
  vw::cli::addStoreCommands(app);
  vw::cli::addCompileCommand(app);
  vw::cli::addAssistCommands(app);
#ifdef VOLTWICK_HAVE_RENDER
  vw::cli::addRenderCommand(app);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    std::cout.flush();
    return e.get_exit_code();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, like every other message of the tool.
    vw::cli::printError(e.what());
    return 2;
  } catch (const std::exception& e) {
    vw::cli::printError(e.what());
    return 2;
  }
  return 0;
}
