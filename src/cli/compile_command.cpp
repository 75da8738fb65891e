// The "compile" subcommand of voltwick-sim: checks that a sketch file compiles for an ESP32 board.
#include "compile_command.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "runtime/sketch_compiler.h"
#include "runtime/standin_board_environment.h"

void addCompileCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("compile", "Compile a sketch with the ESP32 board's predefined names");
  command->add_option("FILE", *file, "Sketch file")->required();
  command->callback([file] {
    std::error_code ec;
    std::ifstream in(*file, std::ios::binary);
    std::stringstream text;
    if (in && !std::filesystem::is_directory(*file, ec)) text << in.rdbuf();
    if (!in || in.bad() || std::filesystem::is_directory(*file, ec)) {
      std::cerr << "cannot read " << *file << "\n";
      throw CLI::RuntimeError(2);
    }
    vw::StandInBoardEnvironment environment;
    const vw::Expected<vw::CompiledSketch> compiled = vw::compileSketch(text.str(), environment);
    if (!compiled) {
      std::cout << compiled.error() << "\n";
      std::cout.flush();
      throw CLI::RuntimeError(1);
    }
    std::cout << "ok\n";
  });
}
