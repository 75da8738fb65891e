// voltwick-sim projects, import, export and run --store: moving projects in and out of a store from scripts.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace vw::cli {

// Adds projects, import and export.
void addStoreCommands(CLI::App& app);

// What `run --store STORE --ticks N [--period MS]` does: loads the store's
// projects, ticks the open project N times through tickSimulation at the time
// stamps k * MS, and prints one JSON line per tick and circuit, in project
// order. Fails with CLI::RuntimeError(2) and a one-line message when the store
// cannot be opened. The run subcommand calls it when --store is given.
void runStoreTicks(const std::string& storePath, long long ticks, double periodMs);

}  // namespace vw::cli
