// A circuit studied from its summary: read back, solved as the window solves it, rated and diagnosed, with its
// dangers, the causes of its dark parts and the words that name its parts.
#include "assist/circuit_study.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "analysis/ratings.h"
#include "analysis/solve_failure.h"
#include "assist/battery_loops.h"
#include "assist/summary_reader.h"
#include "model/catalogue.h"
#include "runtime/esp32_runtime.h"

namespace vw {

namespace {

// Indexed from zero, so place 0 reads "first" and place 9 "tenth". An index must stay below ten:
// partName switches to plain numbers beyond that, and studyCircuit clamps the board number before
// it looks one up.
constexpr std::string_view ORDINALS[] = {"first", "second", "third",  "fourth", "fifth",
                                         "sixth", "seventh", "eighth", "ninth", "tenth"};
// Open switches tried closed, one by one, to see whether one of them keeps a part dark.
constexpr size_t MAX_SWITCHES_TRIED = 6;

// Gives the index of the first terminal with exactly this label. Terminals without a label are
// skipped, and a part with no match gives nullopt, which callers must test before they use the
// index.
std::optional<int> terminalLabelled(const Component& c, std::string_view label) {
  for (size_t t = 0; t < c.terminals.size(); ++t) {
    if (c.terminals[t].label && *c.terminals[t].label == label) return static_cast<int>(t);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Decides whether partName may put a part's value in front of its kind. The first test must come
// before the family tests, so that the types it lists are refused even if one of the families
// would accept them.
bool valueNamesPart(std::string_view type) {
  if (type == "voltmeter" || type == "ammeter" || type == "buzzer" || type == "motor" || type == "lightbulb") return false;
  return type == "led" || isResistanceBased(type) || isVoltageBased(type) || isCurrentBased(type);
}

// Node groups joined through any conducting part, switches open or closed and broken parts included.
std::vector<int> nodeGroups(const CircuitStudy& study) {
  // A union-find over the graph's nodes, in which each node starts as its own group. The max keeps
  // a negative node count from becoming a huge vector size.
  std::vector<int> parent(static_cast<size_t>(std::max(study.graph.nodeCount, 0)));
  std::iota(parent.begin(), parent.end(), 0);
  // Walks up to the group's root and points the nodes it passes closer to that root on the way,
  // which keeps later lookups short.
  const auto find = [&](int n) {
    while (parent[static_cast<size_t>(n)] != n) n = parent[static_cast<size_t>(n)] = parent[static_cast<size_t>(parent[static_cast<size_t>(n)])];
    return n;
  };
  for (size_t i = 0; i < study.parts().size(); ++i) {
    // Parts without a solver family join nothing, so two nets that meet only at such a part stay
    // in separate groups.
    if (solverFamilyOf(study.parts()[i]->type) == SolverFamily::None) continue;
    const auto nodes = study.graph.nodesOf(i);
    for (size_t t = 1; t < nodes.size(); ++t) {
      // Every wired terminal is merged with terminal 0, so a part with three terminals brings all
      // its nodes into one group. Unwired terminals have a negative node and must not be used as
      // an index.
      if (nodes[0] >= 0 && nodes[t] >= 0) parent[static_cast<size_t>(find(nodes[t]))] = find(nodes[0]);
    }
  }
  // Flattens the tree so each entry holds its root directly. groupOf depends on this: it does one
  // lookup and never climbs.
  for (size_t n = 0; n < parent.size(); ++n) parent[n] = find(static_cast<int>(n));
  return parent;
}

// Gives -1 for an unwired terminal or a node outside the table, so callers can pass a node
// straight from the graph.
int groupOf(const std::vector<int>& groups, int node) {
  return node >= 0 && static_cast<size_t>(node) < groups.size() ? groups[static_cast<size_t>(node)] : -1;
}

// One terminal in the group is enough. A part that isn't itself a conductor can therefore touch
// several groups.
bool inGroup(const CircuitStudy& study, const std::vector<int>& groups, size_t part, int group) {
  for (const int n : study.graph.nodesOf(part)) {
    if (groupOf(groups, n) == group) return true;
  }
  return false;
}

// Puts ", " between items and the given word before the last one: three items with the default
// give "a, b and c". A single item comes back unchanged, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view last = " and ") {
  std::string s;
  for (size_t i = 0; i < items.size(); ++i) s += (i == 0 ? "" : i + 1 == items.size() ? std::string(last) : ", ") + items[i];
  return s;
}

// Collects the dangers from the findings, the solves and the part values. It reads the pins, every
// pin-HIGH solve and the findings, so studyCircuit must fill those in first. Order matters inside
// it too: the early short checks mark sources in "shorted" or add a danger, and later checks look
// at that to avoid reporting the same short twice.
void addDangers(CircuitStudy& study) {
  const auto& parts = study.parts();
  // Shorted sources.
  std::vector<bool> shorted(parts.size(), false);
  for (const auto& f : study.findings) {
    // rfind with position 0 tests for a prefix only. The first component id of such a finding is
    // taken as the shorted source.
    if (f.id.rfind("short-", 0) != 0 || f.componentIds.empty()) continue;
    for (size_t i = 0; i < parts.size(); ++i) {
      // The shorted flag keeps a second finding about the same source from adding a second danger.
      if (parts[i]->id != f.componentIds[0] || shorted[i]) continue;
      shorted[i] = true;
      study.dangers.push_back({DangerKind::Short, i, true,
                               capitalized(partName(study, i)) + " is short-circuited: a wire joins its + and - directly, "
                               "so a real one would heat up and drain in minutes.",
                               "remove the wire that joins its two ends and let the current go through your parts."});
      break;
    }
  }
  // Sources joined in a loop of wires alone: the same short.
  const auto why = explainSolveFailure(study.graph, study.solve);
  // Used only when the findings named no short, since the failure's explanation would otherwise
  // repeat one. The test relies on the word "shorted" in the explanation's text, so rewording that
  // text changes what is reported here.
  if (why && study.dangers.empty() && why->text.find("shorted") != std::string::npos) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (why->componentIds.empty() || parts[i]->id != why->componentIds[0]) continue;
      study.dangers.push_back({DangerKind::Short, i, true, why->text, "remove the wire that joins its two ends."});
      break;
    }
  }
  const auto scenarios = scenariosOf(study);
  // A source that gives amperes is as good as shorted.
  for (size_t i = 0; i < parts.size(); ++i) {
    // A source already reported as shorted would pass the ampere test as well, so it is left out.
    // Only the solve with every pin LOW is looked at.
    if (!isVoltageSource(parts[i]->type) || shorted[i]) continue;
    const double amps = currentIn(study.solve, *parts[i]);
    if (amps > 1.0) {
      study.dangers.push_back({DangerKind::Short, i, true,
                               capitalized(partName(study, i)) + " gives " + formatAmps(amps) +
                                   ": almost nothing limits the current, as good as a short circuit.",
                               "put a resistor or the part it should power in the loop."});
    }
  }
  // LEDs above their limit, in the scenario where they draw most.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i]->type != "led") continue;
    double worst = 0;
    std::string when;
    for (const auto& s : scenarios) {
      const double amps = currentIn(*s.solve, *parts[i]);
      // Keeps the label of the scenario together with its current, so the message can say "when D2
      // is HIGH". The label is empty in a circuit without driven pins, and the sentence then
      // leaves it out.
      if (amps > worst) worst = amps, when = s.when;
    }
    if (worst <= LED_MAX_AMPS) continue;
    study.dangers.push_back({DangerKind::LedCurrent, i, true,
                             capitalized(partName(study, i)) + " draws " + formatAmps(worst) + (when.empty() ? "" : " " + when) +
                                 ", above the 25 mA an LED can take: a real one would burn out.",
                             ledResistorFix(study, i)});
  }
  // Board pins asked for more than they can give.
  for (size_t k = 0; k < study.pins.size(); ++k) {
    // Each pin is measured in the scenario where it alone is HIGH, which is why pins and pinHigh
    // must share their indexes.
    const double amps = pinCurrent(study, study.pinHigh[k], study.pins[k]);
    if (amps <= PIN_RECOMMENDED_AMPS) continue;
    // Two limits apply. Above the recommended current the danger is recorded, but only above the
    // absolute maximum is it flagged as a hazard, which is what safetyFirst and hasHazard look at.
    const bool beyond = amps > PIN_ABSOLUTE_MAX_AMPS;
    std::string fix = "add a resistor in series so the pin gives 20 mA or less.";
    for (size_t i = 0; i < parts.size(); ++i) {
      // When an LED takes more than half the recommended current in this scenario it is treated as
      // the load to fix, and the general advice is replaced by a resistor worked out for that LED.
      // The first such LED wins.
      if (parts[i]->type == "led" && currentIn(study.pinHigh[k], *parts[i]) > PIN_RECOMMENDED_AMPS / 2) {
        fix = ledResistorFix(study, i);
        break;
      }
    }
    study.dangers.push_back({DangerKind::PinCurrent, study.pins[k].board, beyond,
                             "When " + study.pins[k].name + " is HIGH it has to give " + formatAmps(amps) +
                                 (beyond ? ", beyond the 40 mA an ESP32 pin can take (20 mA is the most it should give): "
                                           "a real pin would be damaged."
                                         : ", more than the 20 mA an ESP32 pin should give (40 mA damages it)."),
                             fix});
  }
  // Broken parts and loose leads stop the circuit rather than harm it.
  const IdSet series = findLedSeriesResistorIds(study.graph);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Whether a part is broken comes from the solver's own result, so this message agrees with how
    // the circuit was solved.
    if (!study.solve.isBroken(parts[i]->id)) continue;
    const double ohms = parts[i]->properties.number("resistance").value_or(0);
    const std::string name = partName(study, i);
    std::string text = capitalized(name);
    // The value is given only if the name doesn't hold it already. "The 50 Ω resistor" continues
    // with "is outside the range", while "The second resistor" continues with "is set to 50 Ω,
    // outside the range".
    if (name.find(formatOhms(ohms)) == std::string::npos) text += " is set to " + formatOhms(ohms) + ",";
    else text += " is";
    text += " outside the range it works in";
    std::string fix = "set it to a value in its range.";
    // The accepted range depends on whether the part is a series resistor of an LED, so the set of
    // those ids is passed in. Without a range the general text and fix stay as they are.
    if (const auto range = getEffectiveRange(*parts[i], series)) {
      text += " (" + formatOhms(range->min) + " to " + formatOhms(range->max) + (series.count(parts[i]->id) ? " next to an LED)" : ")");
      fix = "set it between " + formatOhms(range->min) + " and " + formatOhms(range->max) + ".";
      if (series.count(parts[i]->id)) {
        for (size_t j = 0; j < parts.size(); ++j) {
          if (parts[j]->type != "led") continue;
          for (const int n : study.graph.nodesOf(j)) {
            // An LED is next to this part if it shares a node with either of its first two
            // terminals. For a part with one terminal the second lookup falls back to terminal 0,
            // so it never asks for a terminal that doesn't exist.
            if (n == study.graph.node(i, 0) || n == study.graph.node(i, study.graph.terminalCount(i) > 1 ? 1 : 0)) {
              const std::string* color = parts[j]->properties.text("color");
              const double supply = supplyOfPart(study, j).value_or(5);
              if (const auto choice = chooseLedResistor(supply, color ? *color : "red"); choice && choice->safe) {
                // The fix ends in a full stop at this point. It becomes a colon so that the
                // worked-out resistor can follow in the same sentence.
                fix.back() = ':';
                fix += " " + formatOhms(choice->ohms) + (choice->extraOhms > 0 ? " with a further " + formatOhms(choice->extraOhms) +
                                                                                      " in series towards the supply"
                                                                                : std::string()) +
                       " gives " + partName(study, j) + " about " + formatAmps(choice->amps) + " from " + formatVolts(supply) + ".";
              }
              // Ends the outer loop as well: j moves to the last part, the break leaves the node
              // loop, and the increment finishes the search. Only the first neighbouring LED
              // shapes the advice, and it does so even when no resistor could be chosen for it.
              j = parts.size() - 1;
              break;
            }
          }
        }
      }
    }
    study.dangers.push_back({DangerKind::Broken, i, false,
                             text + ", so the simulator treats it as broken, like a cut wire.", fix});
  }
  // In a list that was cut short, a lead that looks loose may go to a part that wasn't sent, so
  // nothing is said about loose leads then.
  if (!study.cutShort()) {
    for (const auto& f : study.findings) {
      if (f.id.rfind("partial-", 0) != 0 || f.componentIds.empty()) continue;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i]->id != f.componentIds[0] || solverFamilyOf(parts[i]->type) == SolverFamily::None) continue;
        study.dangers.push_back({DangerKind::LooseLead, i, false,
                                 capitalized(partName(study, i)) + " has a lead that isn't wired to anything, so no current "
                                 "can flow through it.",
                                 "wire its loose lead into the loop."});
        break;
      }
    }
  }
  // Sorts by the numeric order of DangerKind, so reordering that enum changes which danger is told
  // first. The sort is stable, which keeps dangers of one kind in the order they were found.
  std::stable_sort(study.dangers.begin(), study.dangers.end(), [](const Danger& a, const Danger& b) {
    return static_cast<int>(a.kind) < static_cast<int>(b.kind);
  });
}

}  // namespace

// True if at least one danger can do harm. Broken parts and loose leads are recorded with the flag
// off, so a circuit with only those has dangers but no hazard.
bool CircuitStudy::hasHazard() const {
  return std::any_of(dangers.begin(), dangers.end(), [](const Danger& d) { return d.hazard; });
}

// Reads the summary and hands the circuit to the other overload. If reading fails, only the
// unreadable error is set and nothing is solved, so callers should check it before they use the
// rest.
CircuitStudy studyCircuit(std::string_view summary) {
  auto read = readCircuitSummary(summary);
  if (!read) {
    CircuitStudy study;
    study.unreadable = read.error();
    return study;
  }
  return studyCircuit(read->circuit, read->totalComponents);
}

CircuitStudy studyCircuit(const Circuit& circuit, size_t totalComponents) {
  CircuitStudy study;
  study.circuit = circuit;
  study.totalComponents = std::max(totalComponents, circuit.components->size());
  study.graph = buildGraph(study.circuit);
  const auto& parts = study.parts();

  // Board pins with something else on their node, named as the board shows them.
  size_t boards = 0;
  for (const auto& c : parts) boards += c->type == "esp32" ? 1 : 0;
  // Pins that the circuit itself sets (a button to +, a divider's middle) are read by the sketch, not
  // driven: with every switch closed and no pin driven, their voltage is something other than GND's.
  std::optional<SolveResult> undriven;
  if (boards > 0) {
    ComponentList closed = parts;
    for (auto& c : closed) {
      if (!isClosedBased(c->type) || c->properties.boolean("closed").value_or(true)) continue;
      auto copy = std::make_shared<Component>(*c);
      copy->properties.set("closed", true);
      c = copy;
    }
    undriven = solveCircuit(Circuit(std::make_shared<const ComponentList>(std::move(closed)), study.circuit.wires));
  }
  const auto setByCircuit = [&](size_t board, size_t terminal) {
    if (!undriven || !undriven->converged) return false;
    const auto gnd = terminalLabelled(*parts[board], "GND");
    const auto at = [&](size_t t) -> std::optional<double> {
      const int node = study.graph.node(board, t);
      if (node < 0 || static_cast<size_t>(node) >= undriven->nodeVoltages.size()) return std::nullopt;
      return undriven->nodeVoltages[static_cast<size_t>(node)];
    };
    const auto pin = at(terminal), ground = gnd ? at(static_cast<size_t>(*gnd)) : std::nullopt;
    return pin && ground && std::fabs(*pin - *ground) > 0.1;
  };
  size_t boardNumber = 0;
  for (size_t b = 0; b < parts.size() && study.pins.size() < STUDY_MAX_PINS; ++b) {
    const Component& board = *parts[b];
    if (board.type != "esp32") continue;
    ++boardNumber;
    if (!terminalLabelled(board, "GND")) continue;
    for (size_t t = 0; t < board.terminals.size() && study.pins.size() < STUDY_MAX_PINS; ++t) {
      if (!board.terminals[t].label || !isSignalPin(*board.terminals[t].label) || t >= study.graph.terminalCount(b)) continue;
      const int node = study.graph.node(b, t);
      bool wired = false;
      for (size_t j = 0; j < parts.size() && !wired; ++j) {
        if (j == b) continue;
        for (const int n : study.graph.nodesOf(j)) wired = wired || n == node;
      }
      if (!wired || setByCircuit(b, t)) continue;
      std::string name = *board.terminals[t].label;
      if (boards > 1) name += " of the " + std::string(ORDINALS[std::min<size_t>(boardNumber, 10) - 1]) + " ESP32";
      study.pins.push_back({b, t, name});
    }
  }
  const auto drives = [&](std::optional<size_t> high) {
    SolveOptions options;
    for (size_t k = 0; k < study.pins.size(); ++k) {
      const Component& board = *parts[study.pins[k].board];
      const auto gnd = terminalLabelled(board, "GND");
      options.pinDrives.push_back({board.terminals[study.pins[k].terminal].id, board.terminals[static_cast<size_t>(*gnd)].id,
                                   high == k ? LOGIC_HIGH_VOLTS : 0.0});
    }
    return options;
  };
  study.options = drives(std::nullopt);
  study.solve = solveCircuit(study.circuit, study.options);
  for (size_t k = 0; k < study.pins.size(); ++k) {
    study.pinHighOptions.push_back(drives(k));
    study.pinHigh.push_back(solveCircuit(study.circuit, study.pinHighOptions.back()));
  }
  study.findings = computeDiagnostics(study.graph, &study.solve);
  addDangers(study);
  return study;
}

// The first scenario is the one with every pin LOW, then comes one for each pin HIGH in the order
// of study.pins. The entries point into the study, so it must outlive the list and its vectors
// must not change meanwhile.
std::vector<Scenario> scenariosOf(const CircuitStudy& study) {
  std::vector<Scenario> out;
  out.push_back({&study.solve, &study.options,
                 study.pins.empty() ? "" : study.pins.size() == 1 ? "when " + study.pins[0].name + " is LOW" : "with every pin LOW"});
  for (size_t k = 0; k < study.pins.size(); ++k) {
    out.push_back({&study.pinHigh[k], &study.pinHighOptions[k], "when " + study.pins[k].name + " is HIGH"});
  }
  return out;
}

// A light bulb is judged by a plain threshold of 1 mA. Other types go through computeActivity,
// where anything up to 0.02 still counts as dark.
bool isRunning(const Component& c, double amps) {
  if (c.type == "lightbulb") return std::fabs(amps) > 0.001;
  return computeActivity(c.type, amps) > 0.02;
}

// Gives the size of the current without its direction. A part the solver has no branch for counts
// as 0 A, so callers can't tell "no result" from "no current".
double currentIn(const SolveResult& solve, const Component& part) {
  return std::fabs(solve.branchCurrent(part.id).value_or(0));
}

double currentThrough(const CircuitStudy& study, size_t part) { return currentIn(study.solve, *study.parts()[part]); }

// Gives nullopt for a part or terminal out of range, for an unwired node, and when the solve holds
// no voltage for the node, as a failed solve may. Callers can therefore ask without checking
// first.
std::optional<double> terminalVoltageIn(const CircuitStudy& study, const SolveResult& solve, size_t part, size_t terminal) {
  if (part >= study.parts().size() || terminal >= study.graph.terminalCount(part)) return std::nullopt;
  const int node = study.graph.node(part, terminal);
  if (node < 0 || static_cast<size_t>(node) >= solve.nodeVoltages.size()) return std::nullopt;
  return solve.nodeVoltages[static_cast<size_t>(node)];
}

std::optional<double> terminalVoltage(const CircuitStudy& study, size_t part, size_t terminal) {
  return terminalVoltageIn(study, study.solve, part, terminal);
}

// Measures between the first two terminals and drops the sign. A terminal without a solved voltage
// is taken as 0 V.
double voltageIn(const CircuitStudy& study, const SolveResult& solve, size_t part) {
  return std::fabs(terminalVoltageIn(study, solve, part, 0).value_or(0) - terminalVoltageIn(study, solve, part, 1).value_or(0));
}

double voltageAcross(const CircuitStudy& study, size_t part) { return voltageIn(study, study.solve, part); }

// Counts the terminals on the same node and takes one off for the terminal itself. Three terminals
// on a node give 2, and 0 means the leg is loose. Other terminals of the same part are counted
// too.
size_t neighboursOf(const CircuitStudy& study, size_t part, size_t terminal) {
  if (terminal >= study.graph.terminalCount(part)) return 0;
  const int node = study.graph.node(part, terminal);
  size_t count = 0;
  for (const int n : study.graph.terminalNodes) count += n == node ? 1 : 0;
  return count - 1;
}

// Applies Kirchhoff's current law at the pin's node: what the parts carry away from it must come
// from the pin. A part that takes 15 mA from its terminal 0 there adds 15, and one that delivers 5
// mA through its terminal 1 subtracts 5, so the pin gives 10 mA.
double pinCurrent(const CircuitStudy& study, const SolveResult& solve, const BoardPin& pin) {
  const int node = study.graph.node(pin.board, pin.terminal);
  double out = 0;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (solverFamilyOf(c.type) == SolverFamily::None || study.graph.terminalCount(i) < 2) continue;
    const double amps = solve.branchCurrent(c.id).value_or(0);  // from terminal 0 to terminal 1
    if (study.graph.node(i, 0) == node) out += amps;
    if (study.graph.node(i, 1) == node) out -= amps;
  }
  return std::fabs(out);
}

// Compares the current with every pin LOW against each scenario with one pin HIGH. Differences up
// to 1 µA are treated as solver noise.
bool dependsOnPins(const CircuitStudy& study, size_t part) {
  const double base = currentThrough(study, part);
  for (const auto& s : study.pinHigh) {
    if (std::fabs(currentIn(s, *study.parts()[part]) - base) > 1e-6) return true;
  }
  return false;
}

// Picks the shortest name that tells the part from others of its type. A lone LED is "the LED" and
// a lone resistor "the 220 Ω resistor". With resistors of 220 Ω, 220 Ω and 1 kΩ, the first two
// become "the first resistor" and "the second resistor", and the last is named by its value. The
// eleventh of a type with no unique value is "number 11".
std::string partName(const CircuitStudy& study, size_t part) {
  const auto& parts = study.parts();
  const Component& c = *parts[part];
  const std::string kind = partKind(c.type);
  const std::string value = valueNamesPart(c.type) ? getValueLabel(c) : "";
  size_t sameType = 0, sameValue = 0, place = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i]->type != c.type) continue;
    if (i == part) place = sameType;
    ++sameType;
    // The part counts itself, so sameValue of 1 means that no other part of its type has the same
    // value. It stays 0 when the type isn't named by value.
    if (!value.empty() && getValueLabel(*parts[i]) == value) ++sameValue;
  }
  if (sameType == 1) return c.type == "led" || value.empty() ? "the " + kind : "the " + value + " " + kind;
  if (sameValue == 1) return "the " + value + " " + kind;
  if (place < std::size(ORDINALS)) return "the " + std::string(ORDINALS[place]) + " " + kind;
  return "the " + kind + " number " + std::to_string(place + 1);
}

std::string capitalized(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The largest source voltage in the circuit, sign ignored, or nullopt when there is no voltage
// source. A source without a voltage property counts as 0 V.
std::optional<double> supplyVolts(const CircuitStudy& study) {
  std::optional<double> best;
  for (const auto& c : study.parts()) {
    if (!isVoltageSource(c->type)) continue;
    const double v = std::fabs(c->properties.number("voltage").value_or(0));
    if (!best || v > *best) best = v;
  }
  return best;
}

// Looks for the supply in three steps: the strongest voltage source in the part's own group, then
// the logic HIGH voltage if a driven pin is in that group, then the strongest source anywhere.
// With a 9 V battery in one loop and an LED on a pin in another, the LED gets the pin's voltage
// and not 9 V.
std::optional<double> supplyOfPart(const CircuitStudy& study, size_t part) {
  const auto groups = nodeGroups(study);
  const int group = study.graph.terminalCount(part) ? groupOf(groups, study.graph.node(part, 0)) : -1;
  std::optional<double> best;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (!isVoltageSource(c.type) || !inGroup(study, groups, i, group)) continue;
    const double v = std::fabs(c.properties.number("voltage").value_or(0));
    if (!best || v > *best) best = v;
  }
  if (best) return best;
  for (const auto& pin : study.pins) {
    if (groupOf(groups, study.graph.node(pin.board, pin.terminal)) == group) return LOGIC_HIGH_VOLTS;
  }
  return supplyVolts(study);
}

namespace {

// The LED current from a battery through the resistors, in order from its +, and the LED.
double ledLoopAmps(double supplyVolts, std::string_view color, std::initializer_list<double> ohms) {
  std::vector<LoopPart> loop;
  // Resistors go in first and the LED last, because the LED's current is read below from the
  // circuit's last component.
  for (const double r : ohms) loop.push_back({"resistor", {{"resistance", r}}});
  loop.push_back({"led", {{"color", std::string(color)}}});
  const Circuit circuit = batteryLoops(supplyVolts, {loop});
  return std::fabs(solveCircuit(circuit).branchCurrent(circuit.components->back()->id).value_or(0));
}

// The smallest E12 value at or above the resistance.
double commonValueAtOrAbove(double ohms) {
  static constexpr double E12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
  for (double decade = 1; decade <= 1e7; decade *= 10) {
    for (const double v : E12) {
      // The small tolerance keeps a value that is already in the series from slipping to the next
      // one through rounding. For 310 Ω the first decade ends at 82, and the second reaches 33
      // times 10, so the result is 330.
      if (v * decade >= ohms - 1e-9) return v * decade;
    }
  }
  return 1e8;
}

}  // namespace

// Finds a resistor for one LED on the given supply. The ideal value comes from Ohm's law at the
// target current, but the reported current is always solved with the chosen resistors, because a
// real LED's voltage shifts with its current.
std::optional<LedResistorChoice> chooseLedResistor(double supplyVolts, std::string_view color) {
  // The E12 values that lie inside the LED series resistor range.
  static constexpr double COMMON[] = {120, 150, 180, 220, 270, 330, 390};
  LedResistorChoice choice;
  choice.forwardVolts = ledForwardVolts(color).value_or(*ledForwardVolts("red"));
  const double headroom = supplyVolts - choice.forwardVolts;
  // Less than half a volt over the forward voltage leaves too little to set a current with.
  // Written as a negated comparison, the test also refuses NaN, and the second half refuses an
  // infinite supply.
  if (!(headroom >= 0.5) || !std::isfinite(supplyVolts)) return std::nullopt;
  choice.exactOhms = headroom / LED_TARGET_AMPS;
  const double largest = COMMON[std::size(COMMON) - 1];
  if (choice.exactOhms <= largest) {
    choice.ohms = largest;
    for (const double r : COMMON) {
      // The list rises, so the first value that is large enough is the nearest one that doesn't
      // exceed the target current: an ideal 160 Ω gives 180 Ω.
      if (r >= choice.exactOhms - 1e-9) {
        choice.ohms = r;
        break;
      }
    }
    choice.amps = ledLoopAmps(supplyVolts, color, {choice.ohms});
  } else {
    // More than the simulator takes next to an LED: the largest value it takes, while that keeps the
    // LED inside its band, else a second resistor towards the supply makes up the rest.
    choice.ohms = largest;
    choice.amps = ledLoopAmps(supplyVolts, color, {largest});
    choice.largestAccepted = choice.amps <= LED_BAND_MAX_AMPS;
    if (!choice.largestAccepted) {
      // The rest is rounded up to a common value. For an ideal 700 Ω, 390 Ω leaves 310 Ω, which
      // becomes 330 Ω, so 720 Ω in all.
      choice.extraOhms = commonValueAtOrAbove(choice.exactOhms - largest);
      // The order is from the supply's +, so the extra resistor sits at the supply and the 390 Ω
      // one touches the LED, matching what resistorsFor tells the learner.
      choice.amps = ledLoopAmps(supplyVolts, color, {choice.extraOhms, largest});
    }
  }
  // Judged against the LED's limit, not its comfortable band, so a choice can be safe and still
  // dim.
  choice.safe = choice.amps <= LED_MAX_AMPS;
  return choice;
}

std::string resistorsFor(const LedResistorChoice& choice, const std::string& led) {
  if (choice.extraOhms <= 0) return "a " + formatOhms(choice.ohms) + " resistor in series with " + led;
  return "two resistors in series with " + led + ": " + formatOhms(choice.ohms) + " next to it and " + formatOhms(choice.extraOhms) +
         " between it and the supply";
}

// Gives one of three answers: a higher supply if the LED can't get enough voltage, a lower supply
// if no choice stays under the limit, or else the resistors with the current they give. A missing
// colour is taken as red and an unknown supply as 5 V.
std::string ledResistorFix(const CircuitStudy& study, size_t led) {
  const std::string* colorText = study.parts()[led]->properties.text("color");
  const std::string color = colorText ? *colorText : "red";
  const double supply = supplyOfPart(study, led).value_or(5);
  const auto choice = chooseLedResistor(supply, color);
  if (!choice) return "a " + color + " LED needs more than " + formatVolts(supply) + " to light well: use a higher supply.";
  if (!choice->safe) {
    return "no resistor the simulator accepts next to an LED (110 \u03A9 to 400 \u03A9) keeps it under 25 mA on " +
           formatVolts(supply) + ": use a lower supply, such as 5 V with a 220 \u03A9 resistor.";
  }
  return "put " + resistorsFor(*choice, partName(study, led)) + " (about " + formatAmps(choice->amps) +
         " from " + formatVolts(supply) + (choice->amps >= LED_BAND_MIN_AMPS ? ", nicely inside the 10-20 mA an LED likes)."
                                                                          : ", a little dim but safe).");
}

std::string solveFailureText(const CircuitStudy& study, const SolveResult& solve) {
  const std::string error = solve.error.value_or("unknown error");
  if (const auto why = explainSolveFailure(study.graph, solve)) return why->text;
  for (const auto& d : study.dangers) {
    if (d.kind == DangerKind::Broken) return d.text + " That leaves part of the circuit cut off. Fix: " + d.fix;
    if (d.kind == DangerKind::LooseLead) return d.text + " That leaves it floating. Fix: " + d.fix;
  }
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (isClosedBased(c.type) && !c.properties.boolean("closed").value_or(true)) {
      return capitalized(partName(study, i)) + " is open, which leaves part of the circuit cut off. Close it (click it).";
    }
  }
  // No cause found: the solver's own message is for developers, never shown as it stands.
  if (error == DIODE_OSCILLATION_MESSAGE) {
    return "The simulator can't settle the circuit: its LEDs and diodes keep flipping between on and off. Check that "
           "each LED and diode has a resistor in its path and faces the way the current flows.";
  }
  return "The simulator can't work the circuit out: part of it is cut off from the battery, or a wire joins two points "
         "it should not. Check each wire end and each part's leads.";
}

std::string solveFailureText(const CircuitStudy& study) { return solveFailureText(study, study.solve); }

// Explains why a part isn't running in one scenario, and returns at the first cause that fits. The
// caller must already know the part is dark, since this isn't checked. The order counts: faults
// visible in the wiring come before anything that reads voltages, which mean little in a loop that
// is broken or can't be solved.
std::string darkCause(const CircuitStudy& study, size_t part, const Scenario& scenario) {
  const auto& parts = study.parts();
  const Component& c = *parts[part];
  const SolveResult& solve = *scenario.solve;
  const std::string name = partName(study, part);
  if (solve.isBroken(c.id)) return capitalized(name) + " is outside its rated range, so it counts as broken.";
  for (size_t t = 0; t < study.graph.terminalCount(part); ++t) {
    if (neighboursOf(study, part, t) > 0) continue;
    // A leg that looks loose in a cut-short list may lead to a part that wasn't sent, so the
    // answer admits that instead of telling the learner to wire it.
    if (study.cutShort()) {
      return "One of its legs isn't wired to any of the first " + std::to_string(parts.size()) +
             " parts I was sent; if it goes to a part beyond those, I can't see it.";
    }
    return "One of its legs isn't wired to anything, so no current can flow. Fix: wire both legs into the loop.";
  }
  const auto groups = nodeGroups(study);
  const int group = groupOf(groups, study.graph.node(part, 0));
  for (size_t i = 0; i < parts.size(); ++i) {
    // Only broken parts in the same group can matter to this part. Groups are joined through
    // broken parts too, so a broken resistor still links the two sides of its loop here.
    if (i == part || !solve.isBroken(parts[i]->id) || !inGroup(study, groups, i, group)) continue;
    for (const auto& d : study.dangers) {
      if (d.kind == DangerKind::Broken && d.part == i) return d.text + " No current gets through it. Fix: " + d.fix;
    }
  }
  // Powered: a source, or a pin with the board's GND, in its group.
  bool powered = false, onPin = false;
  for (size_t i = 0; i < parts.size() && !powered; ++i) {
    const auto family = solverFamilyOf(parts[i]->type);
    powered = (family == SolverFamily::VoltageSource || family == SolverFamily::CurrentSource) && inGroup(study, groups, i, group);
  }
  for (const auto& pin : study.pins) {
    if (groupOf(groups, study.graph.node(pin.board, pin.terminal)) != group) continue;
    onPin = true;
    const auto gnd = terminalLabelled(*parts[pin.board], "GND");
    // A pin powers the part only if its own board's GND is in the same group, because the current
    // has to return there. Otherwise onPin stays set without powered, which selects the GND advice
    // below.
    if (gnd && groupOf(groups, study.graph.node(pin.board, static_cast<size_t>(*gnd))) == group) powered = true;
  }
  if (!powered) {
    if (onPin) {
      return "It hangs on an ESP32 pin, but its other side doesn't lead back to the board's GND, so current has no way "
             "home. Fix: wire the far end of the loop to GND.";
    }
    return capitalized(name) + " isn't connected to any battery or board pin. Fix: wire it into a loop with a battery "
           "(+, resistor, " + partKind(c.type) + ", back to -).";
  }
  // An open switch that keeps it dark: closing it lights the part.
  size_t tried = 0;
  for (size_t i = 0; i < parts.size() && tried < MAX_SWITCHES_TRIED; ++i) {
    const Component& s = *parts[i];
    // Each try costs a full solve, so switches that are closed already or belong to another group
    // are passed over before they count towards the limit.
    if (!isClosedBased(s.type) || s.properties.boolean("closed").value_or(true) || !inGroup(study, groups, i, group)) continue;
    ++tried;
    auto closed = std::make_shared<Component>(s);
    closed->properties.set("closed", true);
    ComponentList list = parts;
    list[i] = closed;
    // Solved with this scenario's own options, so the pins keep their levels and the switch is the
    // only difference. If the part runs now, the open switch was the cause.
    const SolveResult what = solveCircuit(Circuit(std::make_shared<const ComponentList>(std::move(list)), study.circuit.wires), *scenario.options);
    if (isRunning(c, currentIn(what, c))) {
      return capitalized(partName(study, i)) + " is open, which breaks the loop. Close it (click it) and " + name +
             (c.type == "led" ? " lights." : " runs.");
    }
  }
  // Must come before the voltage checks below, which need a valid solution.
  if (!solve.converged) return "The simulator can't solve the circuit: " + solveFailureText(study, solve);
  if (c.type == "led" || c.type == "diode") {
    const auto anode = terminalVoltageIn(study, solve, part, 0), cathode = terminalVoltageIn(study, solve, part, 1);
    if (anode && cathode) {
      // Positive when the LED or diode is the right way round, with terminal 0 as the anode. Below
      // -0.5 V it is reported as reversed; the margin leaves out small negative values.
      const double across = *anode - *cathode;
      const std::string* colorText = c.properties.text("color");
      const double vf = c.type == "led" ? ledForwardVolts(colorText ? *colorText : "red").value_or(1.8)
                                        : c.properties.number("voltage").value_or(0.7);
      if (across < -0.5) {
        return "It is in backwards: its cathode is at the higher voltage, and an LED only lets current through from "
               "anode (the long leg, terminal 0) to cathode. Fix: turn it around so the anode faces the + side.";
      }
      if (across > 0.05 && across < vf) {
        for (size_t j = 0; j < parts.size(); ++j) {
          if (j == part || parts[j]->type != "led" || !isRunning(*parts[j], currentIn(solve, *parts[j]))) continue;
          // Side by side means both anodes on one node and both cathodes on another. If a running
          // LED is found there, it holds the voltage too low for this one: with 1.8 V across the
          // pair, an LED that needs 3 V stays dark.
          if (study.graph.node(j, 0) != study.graph.node(part, 0) || study.graph.node(j, 1) != study.graph.node(part, 1)) continue;
          return capitalized(partName(study, j)) + " beside it holds both its legs at " + formatVolts(across) + ", below the " +
                 formatVolts(vf) + " " + name + " needs: LEDs side by side on one resistor don't share, the one with the "
                 "lower forward voltage takes all the current. Fix: give each LED its own resistor. " + capitalized(ledResistorFix(study, part));
        }
        return "Only " + formatVolts(across) + " reaches it, below the " + formatVolts(vf) + " it needs to light. Fix: use a "
               "higher supply voltage or take out what drops the rest.";
      }
    }
  }
  // Relies on the wording of scenariosOf, where only the scenario with every pin LOW has "LOW" in
  // its label. Changing those labels would silence this answer.
  if (onPin && !scenario.when.empty() && scenario.when.find("LOW") != std::string::npos) {
    return "Its pin is LOW, so nothing drives it; the sketch lights it with digitalWrite(pin, HIGH).";
  }
  return "Current needs a complete loop: from the + side, through a resistor and " + name +
         ", back to the - side. Something in that loop is missing.";
}

// A part the pins don't affect gets one plain sentence. Otherwise there is a clause for each pin
// that changes its current, then the state with every pin LOW, as in "When D2 is HIGH, 12 mA flows
// through the LED; when it is LOW the LED is dark."
std::string currentSentence(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  const std::string name = partName(study, part);
  const auto state = [&](const SolveResult& solve) {
    const double amps = currentIn(solve, c);
    if (isIndicator(c.type) && !isRunning(c, amps)) return name + " is dark (" + formatAmps(amps) + ")";
    return formatAmps(amps) + " flows through " + name;
  };
  if (!dependsOnPins(study, part)) return capitalized(state(study.solve)) + ".";
  std::vector<std::string> clauses;
  const double base = currentThrough(study, part);
  for (size_t k = 0; k < study.pins.size(); ++k) {
    // Uses the same 1 µA tolerance as dependsOnPins, so at least one clause is written whenever
    // that returned true.
    if (std::fabs(currentIn(study.pinHigh[k], c) - base) <= 1e-6) continue;
    clauses.push_back("when " + study.pins[k].name + " is HIGH, " + state(study.pinHigh[k]));
  }
  const std::string low = study.pins.size() == 1 ? "when it is LOW" : "with every pin LOW";
  std::string lowState = state(study.solve);
  // A state that starts with an amount needs a comma after "LOW", while one that starts with the
  // part's name reads on without it. The next two lines shorten the dark case and add the space.
  if (lowState.rfind(name, 0) != 0) lowState = ", " + lowState;
  if (isIndicator(c.type) && !isRunning(c, base)) lowState = name + " is dark";
  if (lowState.rfind(",", 0) != 0) lowState = " " + lowState;
  return capitalized(joined(clauses, "; ")) + "; " + low + lowState + ".";
}

// Joins the texts of all hazards and then their fixes, in the sorted order of the dangers. It is
// empty when nothing is hazardous, so callers can test it to see whether a warning is needed.
std::string safetyFirst(const CircuitStudy& study) {
  std::string texts, fixes;
  std::vector<std::string> seen;
  for (const auto& d : study.dangers) {
    if (!d.hazard) continue;
    texts += (texts.empty() ? "" : " ") + d.text;
    // Two dangers can share one fix, such as two shorted batteries. Both texts are kept, but the
    // advice is given once.
    if (std::find(seen.begin(), seen.end(), d.fix) != seen.end()) continue;
    seen.push_back(d.fix);
    fixes += " " + d.fix;
  }
  if (texts.empty()) return "";
  return "Safety first: " + texts + " Fix:" + fixes;
}

std::string cutShortNote(const CircuitStudy& study) {
  if (!study.cutShort()) return "";
  return "(Your circuit has " + std::to_string(study.totalComponents) + " parts and I was sent only the first " +
         std::to_string(study.parts().size()) + ", so I can't see the others or what they change.)";
}

// Builds the summary in layers: size and supply, indicators, the supply's current, and bare
// currents if there are no indicators. An unreadable or empty study returns at once, and an
// unsolved one stops after the reason, because its currents would mean nothing.
std::string describeCircuit(const CircuitStudy& study) {
  if (study.unreadable) return "I couldn't read the circuit description, so I can't say what it does.";
  if (study.empty()) return "The canvas is empty. Drag a battery, a resistor and an LED from the palette and wire them in a loop to get started.";
  std::string out = "Your circuit has " + std::to_string(study.totalComponents) + " part" +
                    (study.totalComponents == 1 ? "" : "s");
  if (const auto v = supplyVolts(study)) out += ", powered by " + formatVolts(*v);
  else if (!study.pins.empty()) out += ", driven by the ESP32's pins";
  out += ".";
  if (!study.solve.converged) {
    out += " The simulator can't solve it right now: " + solveFailureText(study);
    return out;
  }
  std::vector<std::string> on, off, follows;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (!isIndicator(c.type)) continue;
    // An indicator that follows a pin has no single state, so it gets its own sentence and goes
    // into neither the On nor the Off list.
    if (dependsOnPins(study, i)) {
      follows.push_back(currentSentence(study, i));
      continue;
    }
    const double amps = currentThrough(study, i);
    if (isRunning(c, amps)) on.push_back(partName(study, i) + " (" + formatAmps(amps) + ")");
    else off.push_back(partName(study, i));
  }
  const auto join = [](const std::vector<std::string>& items, size_t limit, std::string_view separator) {
    std::string s;
    for (size_t i = 0; i < items.size() && i < limit; ++i) s += (i ? std::string(separator) : "") + items[i];
    // Says how many were left out: eight items with a limit of 6 show six, then "and 2 more".
    if (items.size() > limit) s += " and " + std::to_string(items.size() - limit) + " more";
    return s;
  };
  if (!follows.empty()) out += " " + join(follows, 4, " ");
  if (!on.empty()) out += " On: " + join(on, 6, ", ") + ".";
  if (!off.empty()) out += " Off: " + join(off, 6, ", ") + ".";
  // The supply's own current is the total the circuit draws.
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (!isVoltageSource(study.parts()[i]->type)) continue;
    out += " " + capitalized(partName(study, i)) + " supplies " + formatAmps(currentThrough(study, i)) + " in total.";
    break;
  }
  // Without an indicator to talk about, the currents through the other parts are listed instead.
  // Anything up to 1 µA is taken as no flow.
  if (on.empty() && off.empty() && follows.empty()) {
    std::vector<std::string> flows;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const double amps = currentThrough(study, i);
      if (amps > 1e-6 && !isVoltageSource(study.parts()[i]->type)) flows.push_back(partName(study, i) + " " + formatAmps(amps));
    }
    if (!flows.empty()) out += " Currents: " + join(flows, 6, ", ") + ".";
    else out += " No current flows yet: current needs a complete loop from + back to -.";
  }
  if (study.cutShort()) out += " " + cutShortNote(study);
  return out;
}

}  // namespace vw
