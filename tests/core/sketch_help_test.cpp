// The sketch help: an entry for every name the board predefines, and examples that run as they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "model/number_text.h"
#include "runtime/esp32_runtime.h"
#include "runtime/sketch_compiler.h"
#include "runtime/sketch_help.h"
#include "runtime/standin_board_environment.h"

namespace vw {
namespace {

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The names of an entry: its key and the further names it lists.
std::vector<std::string> entryNames(const SketchHelpEntry& entry) {
  std::vector<std::string> names = {std::string(entry.key)};
  std::istringstream in{std::string(entry.names)};
  std::string n;
  while (in >> n) names.push_back(n);
  return names;
}

TEST(SketchHelp, EveryPredefinedNameHasAnEntry) {
  const std::vector<std::string> names = sketchPredefinedHelpNames();
  for (const std::string& name : names) EXPECT_NE(sketchNameHelp(name), nullptr) << name << " has no help entry";

  // The names the help walks are the compiler's: an empty sketch's globals are exactly the
  // predefined names, besides the language's literal words.
  StandInBoardEnvironment env;
  SketchResult<CompiledSketch> compiled = compileSketch("", env);
  ASSERT_TRUE(compiled.ok());
  const std::set<std::string> literals = {"true", "false", "null", "undefined", "this"};
  for (const std::string& global : compiled->machine->globalNames) {
    if (literals.count(global)) continue;
    EXPECT_NE(std::find(names.begin(), names.end(), global), names.end()) << global << " is missing from the help";
  }

  // No entry names something the board does not have.
  for (const SketchHelpEntry& entry : sketchNameHelpEntries()) {
    for (const std::string& name : entryNames(entry)) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "the help describes unknown " << name;
    }
  }
}

TEST(SketchHelp, ListsEveryEntryOnceUnderItsHeading) {
  std::vector<const SketchHelpEntry*> listed;
  for (const SketchHelpSection& section : sketchCallHelp()) {
    EXPECT_FALSE(section.topics.empty()) << section.heading;
    for (const SketchHelpTopic& topic : section.topics) {
      ASSERT_NE(topic.entry, nullptr) << topic.name;
      EXPECT_EQ(topic.entry->section, section.heading) << topic.name;
      listed.push_back(topic.entry);
    }
  }
  EXPECT_EQ(listed.size(), sketchNameHelpEntries().size());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "an entry is listed twice";
  // The pins of a row share their first pin's entry.
  EXPECT_EQ(sketchNameHelp("D13"), sketchNameHelp("D0"));
  EXPECT_EQ(sketchNameHelp("A7"), sketchNameHelp("A0"));
  EXPECT_EQ(sketchNameHelp("LOW"), sketchNameHelp("HIGH"));
  EXPECT_EQ(sketchNameHelp("D14"), sketchNameHelp("D0"));  // a pattern, not a list: D14 is not predefined
  EXPECT_EQ(sketchNameHelp("tone"), nullptr);
}

// Runs an example on the stand-in board: statements as the body of setup(), or a whole sketch; setup
// to its end through its delays, then one pass of loop.
struct ExampleRun {
  std::string compileError;
  std::string runtimeError;
  std::vector<std::string> serial;
};

ExampleRun runExample(std::string_view example) {
  const bool whole = example.find("void setup()") != std::string_view::npos;
  const std::string text = whole ? std::string(example) : "void setup() {\n" + std::string(example) + "\n}\nvoid loop() {\n}\n";
  StandInBoardEnvironment env;
  ExampleRun run;
  SketchResult<CompiledSketch> compiled = compileSketch(text, env);
  if (!compiled.ok()) {
    run.compileError = compiled.error().message;
    return run;
  }
  SketchStepGuard guard;
  auto toEnd = [&](SketchActivation activation) {
    for (int resumes = 0; resumes < 100; ++resumes) {
      guard.reset();
      const SketchRunResult result = activation.resume(guard);
      if (result.status == SketchRunStatus::Finished) return true;
      if (result.status == SketchRunStatus::Failed) {
        run.runtimeError = result.message;
        return false;
      }
    }
    run.runtimeError = "did not finish";
    return false;
  };
  if (toEnd(compiled->setup.start())) toEnd(compiled->loop.start());
  run.serial = env.serialLog;
  return run;
}

void expectRuns(const SketchHelpEntry& entry) {
  SCOPED_TRACE(std::string(entry.key));
  ASSERT_FALSE(entry.example.empty());
  const ExampleRun run = runExample(entry.example);
  EXPECT_EQ(run.compileError, "");
  EXPECT_EQ(run.runtimeError, "");
  // An example that calls something the board does not have would only log a notice.
  for (const std::string& line : run.serial) EXPECT_EQ(line.rfind("[sim]", 0), std::string::npos) << line;
  if (!entry.output.empty()) EXPECT_EQ(run.serial, lines(entry.output));
}

TEST(SketchHelp, EveryStatementExampleRunsAsItSays) {
  for (const SketchHelpEntry& entry : sketchStatementHelp()) expectRuns(entry);
}

TEST(SketchHelp, EveryCallExampleRunsAsItSays) {
  for (const SketchHelpEntry& entry : sketchNameHelpEntries()) expectRuns(entry);
}

TEST(SketchHelp, SaysWhereTheBoardDiffersFromARealEsp32) {
  const auto realBoard = [](std::string_view name) { return std::string(sketchNameHelp(name)->realBoard); };
  const auto description = [](std::string_view name) { return std::string(sketchNameHelp(name)->description); };
  // The numbers quoted are the runtime's own.
  EXPECT_NE(description("analogRead").find(formatNumber(ANALOG_READ_MAX)), std::string::npos);
  EXPECT_NE(realBoard("analogRead").find("0–" + formatNumber(ANALOG_READ_MAX)), std::string::npos);
  EXPECT_NE(realBoard("analogRead").find("0–4095"), std::string::npos);
  EXPECT_NE(description("INPUT_PULLUP").find(formatNumber(PULL_UP_OHMS / 1000) + " kΩ"), std::string::npos);
  EXPECT_NE(description("digitalWrite").find(formatNumber(LOGIC_HIGH_VOLTS) + " V"), std::string::npos);
  EXPECT_NE(description("digitalRead").find(formatNumber(DIGITAL_THRESHOLD_VOLTS) + " V"), std::string::npos);
  EXPECT_NE(realBoard("digitalWrite").find("without pinMode"), std::string::npos);
  EXPECT_NE(realBoard("display").find("not drawn into pixels"), std::string::npos);
  EXPECT_NE(realBoard("display").find("scrolls"), std::string::npos);
  EXPECT_FALSE(sketchNotSimulated().empty());
}

}  // namespace
}  // namespace vw
