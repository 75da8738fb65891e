// The command line shared by voltwick-sim and its picture renderer: one top-level app and its error handling.
#include "cli_app.h"

#include <cmath>
#include <filesystem>
#include <iostream>

#include "cli_message.h"
#include "voltwick_version.h"

namespace vw::cli {

const CLI::Validator NOT_NAN(
    [](std::string& text) {
      double value = 0;
      if (CLI::detail::lexical_cast(text, value) && std::isnan(value)) return "Value " + text + " is not a number";
      return std::string();
    },
    "NUMBER");

void setUpApp(CLI::App& app) {
  app.description("voltwick-sim: simulate Voltwick circuits and sketches without the window");
  app.require_subcommand(1);
  // The program's own file name (the app takes argv[0] as its name when it parses) and the version.
  app.set_version_flag("--version", [&app] {
    return std::filesystem::path(app.get_name()).filename().string() + " " + VOLTWICK_VERSION;
  });
}

int runApp(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    std::cout.flush();
    return e.get_exit_code();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, like every other message of the tool.
    printError(e.what());
    return 2;
  } catch (const std::exception& e) {
    printError(e.what());
    return 2;
  }
  return 0;
}

}  // namespace vw::cli
