// voltwick-sim-render: the render command of voltwick-sim, in a program of its own so that
// the other commands start without loading Qt. voltwick-sim runs it with its own arguments.
#include <CLI/CLI.hpp>

#include "cli_app.h"
#include "render_command.h"

int main(int argc, char** argv) {
  CLI::App app;
  vw::cli::setUpApp(app);
  vw::cli::addRenderCommand(app);
  return vw::cli::runApp(app, argc, argv);
}
