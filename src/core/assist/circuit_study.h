// A circuit studied from its summary: read back, solved as the window solves it (each wired board pin
// HIGH and LOW), rated and diagnosed, with its dangers, the causes of its dark parts and the words that
// name its parts as the learner sees them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/dc_solver.h"
#include "analysis/netlist.h"
#include "assist/diagnostics.h"
#include "assist/part_words.h"
#include "model/circuit.h"

namespace vw {

// The limits the assistant holds parts to.
inline constexpr double LED_MAX_AMPS = 0.025;            // above this an LED is being damaged
inline constexpr double PIN_RECOMMENDED_AMPS = 0.020;    // what a board pin should give at most
inline constexpr double PIN_ABSOLUTE_MAX_AMPS = 0.040;   // beyond this a board pin is damaged
inline constexpr size_t STUDY_MAX_PINS = 8;              // wired board pins solved one by one

// A board pin with something wired to it, which a sketch may drive.
struct BoardPin {
  size_t board = 0;     // the board's part index
  size_t terminal = 0;  // the pin's terminal on it
  std::string name;     // "D13", or "D13 of the second ESP32" when there are several boards
};

enum class DangerKind { Short, LedCurrent, PinCurrent, Broken, LooseLead };

struct Danger {
  DangerKind kind;
  size_t part = 0;      // the part concerned (the board, for a pin)
  bool hazard = false;  // harms a real part (too much current, a short), not only stops the circuit
  std::string text;     // "The LED draws 150 mA when D13 is HIGH, far above the 25 mA an LED can take."
  std::string fix;      // "Put a 120 Ω resistor in series with it."
};

struct CircuitStudy {
  std::optional<std::string> unreadable;  // why the summary could not be read; the rest is then empty
  Circuit circuit;
  size_t totalComponents = 0;  // more than the parts read when the summary cut its list short
  CircuitGraph graph;
  // The circuit as the window solves it with every wired pin LOW (with no pins: as it stands).
  SolveResult solve;
  SolveOptions options;
  std::vector<Finding> findings;
  // Wired board pins, and the solve with each driven HIGH at 3.3 V (the other pins LOW).
  std::vector<BoardPin> pins;
  std::vector<SolveResult> pinHigh;
  std::vector<SolveOptions> pinHighOptions;
  // Most serious first: shorts, too much current, broken parts, loose leads.
  std::vector<Danger> dangers;

  const ComponentList& parts() const { return *circuit.components; }
  bool empty() const { return parts().empty(); }
  bool cutShort() const { return totalComponents > parts().size(); }
  bool hasHazard() const;
};

CircuitStudy studyCircuit(std::string_view summary);
// The same for a circuit at hand (a studied one with a change made): totalComponents counts the
// parts it stands for when it lists only the first of them.
CircuitStudy studyCircuit(const Circuit& circuit, size_t totalComponents = 0);

// One way the circuit runs: the study's solve, or one pin HIGH. `when` is "" or "when D13 is HIGH".
struct Scenario {
  const SolveResult* solve;
  const SolveOptions* options;
  std::string when;
};
std::vector<Scenario> scenariosOf(const CircuitStudy& study);

// Above this current an LED, motor or buzzer counts as on (as live narration decides).
bool isRunning(const Component& c, double amps);

// The magnitude of a part's branch current (0 when the solve has none for it).
double currentThrough(const CircuitStudy& study, size_t part);
double currentIn(const SolveResult& solve, const Component& part);
// The magnitude of the voltage between a part's first two terminals.
double voltageAcross(const CircuitStudy& study, size_t part);
double voltageIn(const CircuitStudy& study, const SolveResult& solve, size_t part);
// Voltage of a part's terminal, nothing when its node was not solved.
std::optional<double> terminalVoltage(const CircuitStudy& study, size_t part, size_t terminal);
std::optional<double> terminalVoltageIn(const CircuitStudy& study, const SolveResult& solve, size_t part, size_t terminal);
// How many other terminals share the node of a part's terminal.
size_t neighboursOf(const CircuitStudy& study, size_t part, size_t terminal);
// The current a board pin gives out (into the parts on its node) in a solve.
double pinCurrent(const CircuitStudy& study, const SolveResult& solve, const BoardPin& pin);
// Whether the part's current depends on the pins.
bool dependsOnPins(const CircuitStudy& study, size_t part);

// "the LED", "the second LED", "the red LED", "the 220 Ω resistor": the part as the learner sees it.
std::string partName(const CircuitStudy& study, size_t part);
// The same with a capital first letter, to start a sentence.
std::string capitalized(std::string text);
// The text in lower case (ASCII letters only), for matching a learner's words.
std::string lowercased(std::string_view text);

// The supply a learner would quote: the largest battery or solar cell voltage, nothing without one.
std::optional<double> supplyVolts(const CircuitStudy& study);
// The voltage that feeds an LED: its group's largest battery, else 3.3 V for a board pin.
std::optional<double> supplyOfPart(const CircuitStudy& study, size_t part);

// The series resistor for an LED of the colour on the supply: the smallest common value that
// gives at most LED_TARGET_AMPS, kept inside the LED series resistor range. Where that range cannot
// reach the target, the largest value it takes while the LED stays inside its 10-20 mA band, else
// that one next to the LED and a second resistor towards the supply. Nothing when the supply cannot
// light the LED.
inline constexpr double LED_TARGET_AMPS = 0.015;
inline constexpr double LED_BAND_MIN_AMPS = 0.010;
inline constexpr double LED_BAND_MAX_AMPS = 0.020;
struct LedResistorChoice {
  double ohms = 0;         // the resistor next to the LED
  double extraOhms = 0;    // a second resistor between it and the supply; 0 when one is enough
  double exactOhms = 0;    // (supply - forward voltage) / target current
  double forwardVolts = 0;
  double amps = 0;         // the LED current with the chosen resistors, solved
  bool safe = true;        // the current stays at or below LED_MAX_AMPS
  bool largestAccepted = false;  // exactOhms is above the range: ohms is the largest common value in it
};
std::optional<LedResistorChoice> chooseLedResistor(double supplyVolts, std::string_view color);
// "a 220 Ω resistor in series with {led}", or "two resistors in series with {led}: 390 Ω next to it and
// 330 Ω between it and the supply".
std::string resistorsFor(const LedResistorChoice& choice, const std::string& led);
// "Put a 120 Ω resistor in series with it (about 12 mA on 3.3 V)." for the LED on its supply.
std::string ledResistorFix(const CircuitStudy& study, size_t led);

// Why a solve failed, in the learner's words: the part to blame first, the solver's words last.
std::string solveFailureText(const CircuitStudy& study);
std::string solveFailureText(const CircuitStudy& study, const SolveResult& solve);

// Why a dark LED, motor, buzzer or bulb is dark in the scenario, with the fix.
std::string darkCause(const CircuitStudy& study, size_t part, const Scenario& scenario);

// "6.5 mA flows through the LED", or "When D13 is HIGH, 6.5 mA flows through the LED; when it is LOW
// the LED is dark." for a part on a pin.
std::string currentSentence(const CircuitStudy& study, size_t part);

// The dangers in one paragraph beginning "Safety first: ", or empty when no part is in danger.
std::string safetyFirst(const CircuitStudy& study);

// A few sentences on what the circuit does: which parts are on and the main currents.
std::string describeCircuit(const CircuitStudy& study);

// The note for parts beyond the summary's list, or empty.
std::string cutShortNote(const CircuitStudy& study);

}  // namespace vw
