// End-to-end tests of voltwick-sim run over the bundled examples and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_support.h"

namespace vw {
namespace {

// Runs the run subcommand on the bundled examples and checks its two kinds of output, one JSON
// object per tick or a CSV table of chosen traces. The JSON tests go through runLines, which
// checks the exit code and parses each output line, so that the line of tick k is element k for a
// single circuit; serialLines then gathers the board's printed text from those ticks. The CSV
// tests call runSim directly, because their output is not JSON. Bad options must give exit code 2
// and leave standard output empty.
std::vector<nlohmann::json> runLines(const std::string& args, int expectedExit = 0) {
  const auto r = test::runSim("run " + args);
  EXPECT_EQ(r.exitCode, expectedExit) << r.err;
  std::vector<nlohmann::json> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Joins the board's serial lines of all ticks in order, so back() on the result is the last line
// printed. The ticks are const and a missing key cannot be added on lookup, so each tick must
// already hold serial.board.
std::vector<std::string> serialLines(const std::vector<nlohmann::json>& ticks) {
  std::vector<std::string> all;
  for (const auto& t : ticks) {
    for (const auto& line : t["serial"]["board"]) all.push_back(line);
  }
  return all;
}

TEST(RunCommand, EveryExampleRunsWithoutErrors) {
  for (const char* name : {"blink", "button", "potentiometer", "oled-hello", "ultrasonic", "rgb-led"}) {
    const auto ticks = runLines("'" + test::example(std::string(name) + ".json") + "' --ticks 12");
    ASSERT_EQ(ticks.size(), 12u) << name;
    // Tick 0 is left out of these checks. With the default period tick k falls at 100 * k ms, so
    // the last one, 11, is at 1100 ms.
    for (size_t k = 1; k < ticks.size(); ++k) {
      EXPECT_EQ(ticks[k]["tick"], k);
      EXPECT_EQ(ticks[k]["tMs"], 100 * k);
      EXPECT_EQ(ticks[k]["converged"], true) << name << " tick " << k;
      EXPECT_TRUE(ticks[k]["errors"]["board"].is_null()) << name << ": " << ticks[k]["errors"];
    }
  }
}

TEST(RunCommand, ExamplesShowWhatTheyPromise) {
  const auto blink = runLines("'" + test::example("blink.json") + "' --ticks 3");
  EXPECT_NEAR(blink[2]["branchCurrents"]["led-1"].get<double>(), (3.3 - 1.8) / 230, 1e-9);

  // The button starts open, so the LED is dark until it is held.
  const auto buttonTicks = runLines("'" + test::example("button.json") + "' --ticks 6");
  const auto button = serialLines(buttonTicks);
  ASSERT_FALSE(button.empty());
  EXPECT_EQ(button.back(), "button: 0");
  EXPECT_EQ(buttonTicks.back()["branchCurrents"]["led-1"], 0);

  const auto pot = serialLines(runLines("'" + test::example("potentiometer.json") + "' --ticks 4"));
  ASSERT_FALSE(pot.empty());
  EXPECT_EQ(pot.back(), "A0 = 512");

  const auto oled = runLines("'" + test::example("oled-hello.json") + "' --ticks 2");
  EXPECT_EQ(oled[1]["oled"]["oled-1"]["litPixels"], 380);
  EXPECT_EQ(oled[1]["oled"]["oled-1"]["text"], nlohmann::json::array({"hello"}));

  const auto distance = serialLines(runLines("'" + test::example("ultrasonic.json") + "' --ticks 4"));
  ASSERT_FALSE(distance.empty());
  EXPECT_EQ(distance.back(), "distance: 20 cm");

  const auto rgb = runLines("'" + test::example("rgb-led.json") + "' --ticks 3");
  EXPECT_EQ(rgb[2]["rgb"]["rgb-1"]["r"], 1);
  EXPECT_NEAR(rgb[2]["rgb"]["rgb-1"]["g"].get<double>(), 128.0 / 255, 1e-12);
  EXPECT_EQ(rgb[2]["rgb"]["rgb-1"]["b"], 0);
}

// An example with its board's sketch replaced (and its wires changed, when told), written to a file.
std::string exampleWith(const std::string& name, const std::string& code,
                        const std::function<void(nlohmann::json& circuit)>& change = {}) {
  nlohmann::json doc = nlohmann::json::parse(test::readAll(test::example(name)));
  nlohmann::json& circuit = doc["circuits"][0]["circuit"];
  for (auto& c : circuit["components"]) {
    if (c["type"] == "esp32") c["properties"]["code"] = code;
  }
  if (change) change(circuit);
  return test::writeTemp("changed-" + name, doc.dump());
}

// The lengths of the LED's lit and dark spells from the first change on, the last (which the end of the run may cut short) left out.
std::vector<int> ledSpells(const std::vector<nlohmann::json>& ticks) {
  std::vector<int> spells;
  std::optional<bool> last;
  for (const auto& t : ticks) {
    const bool lit = t["branchCurrents"]["led-1"].get<double>() > 0.001;
    if (last && *last == lit) {
      if (!spells.empty()) ++spells.back();
    } else {
      if (last) spells.push_back(1);
      last = lit;
    }
  }
  if (!spells.empty()) spells.pop_back();  // the last may be cut short by the end of the run
  return spells;
}

TEST(RunCommand, BlinksKeepTheTimeOfTheirDelays) {
  // Blink: on 1 s, off 1 s, at 100 ms ticks.
  EXPECT_EQ(ledSpells(runLines("'" + test::example("blink.json") + "' --ticks 70")), std::vector<int>(6, 10));
  const std::string fast =
      "void setup() { pinMode(D13, OUTPUT); }\n"
      "void loop() { digitalWrite(D13, HIGH); delay(200); digitalWrite(D13, LOW); delay(200); }\n";
  EXPECT_EQ(ledSpells(runLines("'" + exampleWith("blink.json", fast) + "' --ticks 24")), std::vector<int>(11, 2));

  // millis() gives whole milliseconds, whatever the period.
  const std::string clock = "void loop() { Serial.println(millis()); }\n";
  const auto printed = serialLines(runLines("'" + exampleWith("blink.json", clock) + "' --ticks 8 --period 33.3"));
  ASSERT_EQ(printed.size(), 7u);
  EXPECT_EQ(printed.front(), "33");
  EXPECT_EQ(printed.back(), "233");
  for (const auto& line : printed) EXPECT_EQ(line.find('.'), std::string::npos) << line;
}

TEST(RunCommand, InputPullUpReadsHighOpenAndLowPressed) {
  const std::string code =
      "void setup() { pinMode(D2, MODE); }\nvoid loop() { Serial.println(digitalRead(D2)); delay(100); }\n";
  const auto reading = [&](const std::string& mode, std::optional<bool> closed) {
    std::string sketch = code;
    sketch.replace(sketch.find("MODE"), 4, mode);
    // The button wired from D2 to the board's GND, with neither the battery nor the pull-down.
    const auto toGround = [&](nlohmann::json& circuit) {
      auto& wires = circuit["wires"];
      wires = nlohmann::json::array({nlohmann::json{{"id", "w1"}, {"fromTerminal", "button-1-t1"}, {"toTerminal", "board-D2"}},
                                     nlohmann::json{{"id", "w2"}, {"fromTerminal", "button-1-t0"}, {"toTerminal", "board-GND"}}});
      if (!closed) wires = nlohmann::json::array();
      for (auto& c : circuit["components"]) {
        if (c["type"] == "pushbutton") c["properties"]["closed"] = closed.value_or(false);
      }
    };
    const auto lines = serialLines(runLines("'" + exampleWith("button.json", sketch, toGround) + "' --ticks 4"));
    return lines.empty() ? std::string() : lines.back();
  };
  EXPECT_EQ(reading("INPUT_PULLUP", false), "1");
  EXPECT_EQ(reading("INPUT_PULLUP", true), "0");
  EXPECT_EQ(reading("INPUT_PULLUP", std::nullopt), "1");  // wired to nothing
  EXPECT_EQ(reading("INPUT", std::nullopt), "0");
  EXPECT_EQ(reading("INPUT", false), "0");
}

// The display shows its frame, and the sensor measures, only while a supply within its range holds
// its VCC above its GND: the OLED takes 3.0-5.5 V, the ultrasonic sensor 4.5-5.5 V.
TEST(RunCommand, DisplaysAndSensorsWorkOnlyWithTheirSupply) {
  const auto withVcc = [](const std::string& name, const std::string& boardPin) {
    return [name, boardPin](nlohmann::json& circuit) {
      auto& wires = circuit["wires"];
      const std::string vcc = name == "oled-hello.json" ? "oled-1-VCC" : "sensor-1-VCC";
      for (auto it = wires.begin(); it != wires.end();) {
        it = (*it)["toTerminal"] == vcc || (*it)["fromTerminal"] == vcc ? wires.erase(it) : it + 1;
      }
      if (!boardPin.empty()) wires.push_back({{"id", "vcc"}, {"fromTerminal", "board-" + boardPin}, {"toTerminal", vcc}});
    };
  };
  const auto oledText = [&](const std::string& boardPin) {
    const std::string code = nlohmann::json::parse(test::readAll(test::example("oled-hello.json")))["circuits"][0]["circuit"]
                                                                                                        ["components"][0]["properties"]["code"];
    const auto ticks = runLines("'" + exampleWith("oled-hello.json", code, withVcc("oled-hello.json", boardPin)) + "' --ticks 3");
    return ticks.back()["oled"].contains("oled-1") ? ticks.back()["oled"]["oled-1"]["text"] : nlohmann::json();
  };
  EXPECT_EQ(oledText("3V3"), nlohmann::json::array({"hello"}));
  EXPECT_EQ(oledText("5V"), nlohmann::json::array({"hello"}));
  EXPECT_TRUE(oledText("").is_null());    // GND, SCL and SDA alone
  EXPECT_TRUE(oledText("D5").is_null());  // a pin nothing drives

  const auto distance = [&](const std::string& boardPin) {
    const std::string code = nlohmann::json::parse(test::readAll(test::example("ultrasonic.json")))["circuits"][0]["circuit"]
                                                                                                       ["components"][0]["properties"]["code"];
    const auto lines = serialLines(runLines("'" + exampleWith("ultrasonic.json", code, withVcc("ultrasonic.json", boardPin)) + "' --ticks 8"));
    return lines.empty() ? std::string() : lines.back();
  };
  EXPECT_EQ(distance("5V"), "distance: 20 cm");
  EXPECT_EQ(distance("3V3"), "distance: 0 cm");  // too little for the sensor
  EXPECT_EQ(distance(""), "distance: 0 cm");
}

TEST(RunCommand, PeriodAndBareDocuments) {
  const auto ticks = runLines("'" + test::example("led-with-resistor.json") + "' --ticks 2 --period 50");
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[1]["tMs"], 50);
  // A bare circuit document has no project around it to give the circuit an id, so the id is
  // empty. This circuit also has no serial output to list.
  EXPECT_EQ(ticks[1]["circuitId"], "");
  EXPECT_TRUE(ticks[1]["serial"].empty());
}

TEST(RunCommand, BadInputExitsTwo) {
  EXPECT_EQ(test::runSim("run /nonexistent.json --ticks 2").exitCode, 2);
  EXPECT_EQ(test::runSim("run '" + test::example("blink.json") + "'").exitCode, 2);  // no --ticks
  EXPECT_EQ(test::runSim("run --ticks 2").exitCode, 2);                            // neither FILE nor --store
  // The not-a-number spellings need a case of their own: NaN compares false with everything, so a
  // plain "period <= 0" test would let it through.
  for (const char* period : {"0", "-5", "inf", "nan", "NaN", "-nan"}) {
    const auto r = test::runSim("run '" + test::example("blink.json") + "' --ticks 2 --period " + period);
    EXPECT_EQ(r.exitCode, 2) << period;
    EXPECT_TRUE(r.out.empty()) << period << ": " << r.out;
    // A usage error is one line on stderr.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << period << ": " << r.err;
  }
}

}  // namespace
}  // namespace vw

namespace vw {
namespace {

TEST(RunCommandCsv, WritesTheTracesAsCsv) {
  const std::string out = test::writeTemp("blink.csv", "");
  const auto r = test::runSim("run '" + test::example("blink.json") +
                              "' --ticks 25 --trace board:D13 --trace led-1 --trace resistor-1:voltage --csv '" + out + "'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");  // the CSV goes to the file, not JSON Lines
  std::istringstream csv(test::readAll(out));
  std::vector<std::string> rows;
  for (std::string line; std::getline(csv, line);) rows.push_back(line);
  // One header row and 25 ticks. Row n therefore holds tick n - 1: rows[5] is tick 4 at 0.4 s, and
  // rows[15] is tick 14 at 1.4 s.
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[0], "time (s),D13 (V),LED current (A),Resistor voltage (V)");
  // Only the time and the pin voltage are compared here, the first eight characters, since the LED
  // current and resistor voltage after them are long fractions.
  EXPECT_EQ(rows[5].substr(0, 8), "0.4,3.3,");
  EXPECT_EQ(rows[15], "1.4,0,0,0");
}

TEST(RunCommandCsv, TakesTheTracesSavedWithTheCircuitAndWritesToStandardOutput) {
  const std::string doc = test::readAll(test::example("led-with-resistor.json"));
  auto json = nlohmann::ordered_json::parse(doc);
  // The traces come from the document's own scope list, so the command line below needs no
  // --trace.
  json["scope"] = nlohmann::json::parse(R"([{"componentId":"resistor-1","quantity":"voltage"}])");
  const std::string file = test::writeTemp("traced.json", json.dump());
  const auto r = test::runSim("run '" + file + "' --ticks 2 --csv -");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "time (s),Resistor voltage (V)\n0,3.0608695652173914\n0.1,3.0608695652173914\n");
}

// Names from the document are cells a spreadsheet keeps as text: one that would start a formula
// begins with an apostrophe, and one holding a carriage return, a line feed, a comma or a quote is
// quoted, so the file keeps one record per tick.
TEST(RunCommandCsv, KeepsNamesFromTheDocumentAsTextCells) {
  auto json = nlohmann::ordered_json::parse(test::readAll(test::example("blink.json")));
  auto& components = json["circuits"][0]["circuit"]["components"];
  const std::pair<std::string, std::string> types[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\") current (A)\""},
      {"+1", "'+1 current (A)"},
      {"-2+3", "'-2+3 current (A)"},
      {"@SUM(A1)", "'@SUM(A1) current (A)"},
      {"\tx", "'\tx current (A)"},
      {"\rx", "\"'\rx current (A)\""},
      {"a\rb", "\"a\rb current (A)\""},
  };
  std::string traces, header = "time (s)";
  for (size_t i = 0; i < std::size(types); ++i) {
    auto part = components[1];  // the resistor, of an odd type
    const std::string id = "odd-" + std::to_string(i);
    part["id"] = id;
    part["type"] = types[i].first;
    for (auto& t : part["terminals"]) t["componentId"] = id;
    components.push_back(part);
    if (i < 3) traces += " --trace " + id;
    if (i < 3) header += "," + types[i].second;
  }
  // A board pin whose label would start a formula.
  components[0]["terminals"][0]["label"] = "=D0";
  const std::string file = test::writeTemp("odd-names.json", json.dump());
  auto r = test::runSim("run '" + file + "' --ticks 2 --csv -" + traces + " --trace 'board:=D0'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), header + ",'=D0 (V)");
  std::string rest;
  for (size_t i = 3; i < std::size(types); ++i) rest += " --trace odd-" + std::to_string(i);
  r = test::runSim("run '" + file + "' --ticks 2 --csv -" + rest);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "time (s)," + types[3].second + "," + types[4].second + "," + types[5].second + "," +
                       types[6].second + "\n0,,,,\n0.1,,,,\n");
}

// A million ticks are written as they are made: the whole CSV (about 30 MB) is never held.
TEST(RunCommandCsv, WritesRowsAsTheyAreMade) {
  const std::string limit = test::dataLimit(16000);
  if (limit.empty()) GTEST_SKIP() << "this build does not run under a data limit";
  const std::string out = test::writeTemp("million.csv", "");
  const auto r = test::runSim("run '" + test::example("led-with-resistor.json") + "' --ticks 1000000 --trace led-1 --csv '" +
                                  out + "'",
                              limit);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string csv = test::readAll(out);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1000001);
  EXPECT_TRUE(csv.ends_with("\n99999.9,0.013913043478260856\n")) << csv.substr(csv.size() - 40);
  std::filesystem::remove(out);
}

TEST(RunCommandCsv, BadTracesExitTwoWithTheReason) {
  // Most cases below send the CSV to standard output with "-", so a run that is refused only after
  // it began writing would show up there. The case with five traces is one over the limit of four.
  const std::string blink = "'" + test::example("blink.json") + "' --ticks 2 ";
  const std::pair<std::string, std::string> cases[] = {
      {"--trace nope --csv -", "the circuit has no part \"nope\""},
      {"--trace board --csv -", "name one of the board's pins, as in board:D13"},
      {"--trace led-1:power --csv -", "a part's trace is ID, ID:current or ID:voltage"},
      {"--csv -", "--csv needs a --trace, or a circuit saved with scope traces"},
      {"--trace led-1", "--trace goes with --csv"},
      {"--trace board:D1 --trace board:D2 --trace board:D3 --trace board:D4 --trace led-1 --csv -",
       "at most 4 traces"},
  };
  for (const auto& [args, message] : cases) {
    const auto r = test::runSim("run " + blink + args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << ": " << r.err;
    EXPECT_EQ(r.out, "") << args;
  }
}

}  // namespace
}  // namespace vw
