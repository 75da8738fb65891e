// The "compile" subcommand of voltwick-sim: checks that a sketch file compiles for an ESP32 board.
#include "compile_command.h"
#include "cli_message.h"

#include <iostream>
#include <memory>

#include "state/circuit_file.h"
#include "runtime/esp32_runtime.h"

namespace vw::cli {

void addCompileCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("compile", "Compile a sketch with the ESP32 board's predefined names");
  command->add_option("FILE", *file, "Sketch file")->required();
  command->callback([file] {
    auto text = readFileText(*file, MAX_SKETCH_FILE_BYTES);
    if (!text) {
      printError(text.error());
      throw CLI::RuntimeError(2);
    }
    // A board compiles its sketch as soon as it is made.
    const Esp32Runtime board(*text);
    if (board.compileError()) {
      std::cout << *board.compileError() << "\n";
      std::cout.flush();
      throw CLI::RuntimeError(1);
    }
    std::cout << "ok\n";
  });
}

}  // namespace vw::cli
