// The learner's help on the sketch language: its statements, and a short description and example
// for every name a board predefines, with where the simulated board differs from a real ESP32.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vw {

// One help entry. An example is a piece of a sketch: statements (run as the body of setup()), or a
// whole sketch when it defines setup() itself. When output is set, the example prints exactly these
// serial lines (separated by "\n") on a board with nothing wired.
struct SketchHelpEntry {
  std::string_view key = {};          // a predefined name ("digitalWrite", "Serial.print"); for a statement its word
  std::string_view names = {};        // further predefined names it covers, separated by spaces ("LOW")
  std::string_view section = {};      // the heading it stands under
  std::string_view title = {};        // how it is written ("digitalWrite(pin, value)")
  std::string_view description = {};
  std::string_view example = {};
  std::string_view output = {};       // empty: not checked
  std::string_view realBoard = {};    // where Voltwick differs from a real ESP32 on purpose; empty: it does not
};

// One call or constant as the help lists it: its entry, or none for a name the help does not know yet
// (shown by its name alone).
struct SketchHelpTopic {
  std::string name;  // the first predefined name the entry covers
  const SketchHelpEntry* entry = nullptr;
};

// A group of topics under one heading, in the order the help shows them.
struct SketchHelpSection {
  std::string_view heading;
  std::vector<SketchHelpTopic> topics;
};

// The statements and forms of the sketch language, in the order the help shows them.
const std::vector<SketchHelpEntry>& sketchStatementHelp();

// Every entry of a predefined name, in the order the help shows them.
const std::vector<SketchHelpEntry>& sketchNameHelpEntries();

// The help entry of a predefined name, a member written "Serial.print", or nothing. Several names
// may share one entry (D0 to D13 share "D0").
const SketchHelpEntry* sketchNameHelp(std::string_view name);

// The board's predefined names as its runtime lists them (and delay and delayMicroseconds, which the
// language gives every board), each object's members as "Serial.print"; in the runtime's order.
std::vector<std::string> sketchPredefinedHelpNames();

// The calls and constants a sketch can use: every predefined name of the runtime, each with its entry
// (shown once where names share one), grouped under headings. A name without an entry is shown with
// its name alone.
std::vector<SketchHelpSection> sketchCallHelp();

// What the simulated board does not do at all, as short lines.
const std::vector<std::string_view>& sketchNotSimulated();

}  // namespace vw
