// Diagnostics: the wiring rules and solver reports that become the findings of the Diagnostics dialog.
#include "assist/diagnostics.h"

#include <algorithm>
#include <unordered_map>

#include <cmath>

#include "analysis/ratings.h"
#include "analysis/solve_failure.h"
#include "assist/circuit_study.h"
#include "model/catalogue.h"
#include "runtime/peripheral_power.h"

namespace vw {

namespace {

// Decides only whether the "no-power-source" finding appears. The short-circuit rule asks
// isVoltageSource alone, so a current source counts as power here but is not tested for a short.
bool isPowerSource(const std::string& type) { return isVoltageSource(type) || type == "esp32" || type == "currentsource"; }

std::string rangeText(const std::unordered_map<std::string, ResistanceRange>& ranges, const std::string& id) {
  const auto range = ranges.find(id);
  // The text brings its own leading space, so a part without a known range adds nothing and the
  // sentence around it still reads correctly.
  return range == ranges.end() ? "" : " (valid range: " + formatOhmsRange(range->second) + ")";
}

// "D0, D1, ..." for the labelled unconnected terminals, "one lead" when none has a label.
std::string unconnectedList(const Component& component, const std::vector<bool>& unconnected) {
  std::string list;
  for (size_t t = 0; t < component.terminals.size(); ++t) {
    // Unlabelled terminals are left out even when others are listed: with D0 and an unlabelled
    // lead both free, the result is just "D0". The flags must cover every terminal, as they are
    // indexed without a check.
    if (!unconnected[t] || !component.terminals[t].label) continue;
    if (!list.empty()) list += ", ";
    list += *component.terminals[t].label;
  }
  return list.empty() ? "one lead" : list;
}


// Below this a branch carries nothing a learner would notice.
constexpr double NO_CURRENT_AMPS = 1e-6;
// The board pins' high level, for a drive whose level the shown solve did not keep.
constexpr double PIN_HIGH_VOLTS = 3.3;

std::string upperFirstLetter(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::optional<double> nodeVolts(const SolveResult& result, int node) {
  if (node < 0 || static_cast<size_t>(node) >= result.nodeVoltages.size()) return std::nullopt;
  return result.nodeVoltages[static_cast<size_t>(node)];
}

bool conducts(const Component& c) {
  return !isClosedBased(c.type) || c.properties.boolean("closed").value_or(true);
}

// Whether the component has terminals on both of the two nodes.
bool spans(const CircuitGraph& graph, size_t ci, int a, int b) {
  const auto nodes = graph.nodesOf(ci);
  return std::ranges::find(nodes, a) != nodes.end() && std::ranges::find(nodes, b) != nodes.end();
}

// The first part other than `self` (and not of type `skipType`) with terminals on both nodes.
// A part that is not a source comes first: a meter across a resistor and the battery feeding it is
// across the resistor.
std::optional<size_t> partAcross(const CircuitGraph& graph, size_t self, int a, int b, std::string_view skipType = {}) {
  const ComponentList& parts = *graph.components;
  std::optional<size_t> source;
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    if (ci == self || (!skipType.empty() && parts[ci]->type == skipType)) continue;
    if (!spans(graph, ci, a, b)) continue;
    if (!isPowerSource(parts[ci]->type)) return ci;
    if (!source) source = ci;
  }
  return source;
}

// The circuit again with the parts replaced, wired as the graph joins them, solved with the pin
// drives of the shown solve (at the levels it held them, the pins' high level when it kept none).
SolveResult solveWithParts(const CircuitGraph& graph, const SolveResult& shown, const ComponentList& parts) {
  WireList wires;
  std::vector<const Terminal*> firstOnNode(static_cast<size_t>(graph.nodeCount), nullptr);
  std::unordered_map<std::string_view, std::pair<size_t, size_t>> terminalAt;
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    for (size_t t = 0; t < parts[ci]->terminals.size() && t < graph.terminalCount(ci); ++t) {
      const Terminal& terminal = parts[ci]->terminals[t];
      terminalAt.try_emplace(terminal.id, ci, t);
      const Terminal*& first = firstOnNode[static_cast<size_t>(graph.node(ci, t))];
      if (!first) {
        first = &terminal;
        continue;
      }
      auto wire = std::make_shared<Wire>();
      wire->id = "w" + std::to_string(wires.size());
      wire->fromTerminal = first->id;
      wire->toTerminal = terminal.id;
      wires.push_back(std::move(wire));
    }
  }
  SolveOptions options;
  for (const SharedText& driven : shown.drivenTerminalIds) {
    const auto at = terminalAt.find(std::string_view(driven.str()));
    if (at == terminalAt.end()) continue;
    const Component& board = *parts[at->second.first];
    const auto gnd = std::ranges::find_if(board.terminals, [](const Terminal& t) { return t.label && *t.label == "GND"; });
    if (gnd == board.terminals.end()) continue;
    const auto g = static_cast<size_t>(gnd - board.terminals.begin());
    const auto high = nodeVolts(shown, graph.node(at->second.first, at->second.second));
    const auto low = nodeVolts(shown, graph.node(at->second.first, g));
    options.pinDrives.push_back({SharedText(driven), SharedText(gnd->id), high && low ? *high - *low : PIN_HIGH_VOLTS});
  }
  return solveCircuit(Circuit(parts, std::move(wires)), options);
}

// "The LED" when the circuit holds one, "The second LED" among several.
std::string ledNamed(const ComponentList& parts, size_t index) { return upperFirstLetter(partByType(parts, index)); }

std::string ruleSentence(const std::vector<LedNeighbourRuleBreak>& breaks, const std::string& id) {
  const auto rule = std::ranges::find(breaks, id, &LedNeighbourRuleBreak::componentId);
  return rule == breaks.end() ? "" : " " + ledNeighbourRuleSentence(*rule);
}

// A powered peripheral in a learner's words, by its place among its kind when there are several.
std::string peripheralNamed(const ComponentList& parts, size_t index) {
  const std::string_view kind = parts[index]->type == "oled96" ? "OLED display" : "ultrasonic sensor";
  static constexpr const char* ORDINALS[] = {"first", "second", "third", "fourth", "fifth"};
  size_t alike = 0, place = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i]->type != parts[index]->type) continue;
    if (i == index) place = alike;
    ++alike;
  }
  if (alike == 1) return "The " + std::string(kind);
  if (place < std::size(ORDINALS)) return std::string("The ") + ORDINALS[place] + " " + std::string(kind);
  return "The " + std::string(kind) + " number " + std::to_string(place + 1);
}

// "3–5.5 V", with the dash between the bounds as U+2013.
std::string formatVoltsRange(const SupplyRange& range) {
  std::string low = formatVolts(range.minVolts);
  low.erase(low.size() - 2);
  return low + "\u2013" + formatVolts(range.maxVolts);
}

std::string aboutAmps(double amps) {
  const double milli = std::abs(amps) * 1000;
  if (milli >= 3) return "about " + std::to_string(std::lround(milli)) + " mA";
  if (milli >= 0.1) {
    const long tenths = std::lround(milli * 10);
    return "about " + std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " mA";
  }
  return "about " + std::to_string(std::lround(milli * 1000)) + " \u00B5A";
}

}  // namespace

std::vector<Finding> computeDiagnostics(const CircuitGraph& graph, const SolveResult* solveResult) {
  std::vector<Finding> findings;
  const ComponentList& components = *graph.components;

  if (solveResult) {
    if (solveResult->error && !solveResult->error->empty()) {
      // The solver's words, then which parts are to blame and why, when the wiring shows it.
      Finding finding{"solver-error", "error", *solveResult->error, {}};
      if (const auto why = explainSolveFailure(graph, *solveResult)) {
        finding.message += "\n" + why->text;
        finding.componentIds = why->componentIds;
      }
      findings.push_back(std::move(finding));
    }
    if (!solveResult->brokenComponentIds.empty()) {
      const auto ranges = effectiveRanges(graph);
      const auto ruleBreaks = ledNeighbourRuleBreaks(graph, *solveResult);
      for (const std::string& id : solveResult->brokenComponentIds) {
        const auto it = std::find_if(components.begin(), components.end(), [&](const ComponentPtr& c) { return c->id == id; });
        if (it == components.end()) continue;
        const Component& c = **it;
        findings.push_back({"broken-resistance-" + id, "warning",
                            c.type + " is out of its valid resistance range at " +
                                formatOhms(c.properties.number("resistance").value_or(0)) + rangeText(ranges, id) +
                                " and is being treated as an open circuit." + ruleSentence(ruleBreaks, id),
                            {id}});
      }
    }
  }

  if (components.empty()) return findings;

  if (std::none_of(components.begin(), components.end(), [](const ComponentPtr& c) { return isPowerSource(c->type); })) {
    findings.push_back({"no-power-source", "info",
                        "This circuit has no power source (battery, solar cell, current source, or ESP32) yet, so "
                        "nothing will be driven.",
                        {}});
  }

  std::vector<int> occupancy(static_cast<size_t>(graph.nodeCount), 0);
  for (const int node : graph.terminalNodes) ++occupancy[static_cast<size_t>(node)];
  const auto connected = [&](int node) { return occupancy[static_cast<size_t>(node)] > 1; };

  for (size_t ci = 0; ci < components.size(); ++ci) {
    const Component& c = *components[ci];
    const auto nodes = graph.nodesOf(ci);
    std::vector<bool> unconnected(nodes.size());
    size_t count = 0;
    for (size_t t = 0; t < nodes.size(); ++t) {
      unconnected[t] = !connected(nodes[t]);
      if (unconnected[t]) ++count;
    }
    if (count == nodes.size()) {
      findings.push_back({"unwired-" + c.id, "info", c.type + " isn't wired to anything yet.", {c.id}});
    } else if (count > 0) {
      // Among parts of one type, the loose one is named by its place.
      const bool shared = std::ranges::count_if(components, [&](const ComponentPtr& p) { return p->type == c.type; }) > 1;
      findings.push_back({"partial-" + c.id, "warning",
                          (shared ? partByType(components, ci) : c.type) + " has an unconnected terminal (" + unconnectedList(c, unconnected) + " not wired).",
                          {c.id}});
    }
  }

  for (size_t ci = 0; ci < components.size(); ++ci) {
    const Component& c = *components[ci];
    if (isShortedSource(graph, ci)) {
      findings.push_back({"short-" + c.id, "error",
                          c.type + " is short-circuited -- its two terminals are wired directly together.", {c.id}});
    }
  }

  const bool anyLed = std::any_of(components.begin(), components.end(), [](const ComponentPtr& c) { return c->type == "led"; });
  if (anyLed) {
    const IdSet ledSeries = findLedSeriesResistorIds(graph);
    // Nodes that carry a terminal of a resistor directly in series with some LED.
    std::vector<bool> seriesResistorNode(static_cast<size_t>(graph.nodeCount), false);
    for (size_t ci = 0; ci < components.size(); ++ci) {
      if (components[ci]->type != "resistor" || !ledSeries.contains(components[ci]->id)) continue;
      for (const int node : graph.nodesOf(ci)) seriesResistorNode[static_cast<size_t>(node)] = true;
    }
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      if (c.type != "led" || graph.terminalCount(ci) < 2) continue;
      const auto nodes = graph.nodesOf(ci);
      const int anode = nodes[0], cathode = nodes[1];
      const bool wired = std::any_of(nodes.begin(), nodes.end(), connected);
      // A wire joining the LED's two leads, or a closed switch across them, leads the current round it.
      if (anode == cathode && occupancy[static_cast<size_t>(anode)] > 2) {
        findings.push_back({"led-shorted-" + c.id, "warning",
                            upperFirstLetter(partByType(components, ci)) +
                                " is shorted: a wire joins its two leads, so the current goes round it and it stays dark.",
                            {c.id}});
        continue;
      }
      std::optional<size_t> switchAcross;
      for (size_t k = 0; k < components.size(); ++k) {
        if (k != ci && isSwitchLike(components[k]->type) && anode != cathode && spans(graph, k, anode, cathode)) {
          switchAcross = k;
          break;
        }
      }
      if (switchAcross && conducts(*components[*switchAcross])) {
        const Component& sw = *components[*switchAcross];
        findings.push_back({"led-shorted-" + c.id, "warning",
                            upperFirstLetter(partByType(components, ci)) + " is shorted by " +
                                partByType(components, *switchAcross) +
                                ": while it is closed, the current goes round the LED instead of through it, so the "
                                "LED stays dark.",
                            {c.id, sw.id}});
        continue;
      }
      bool hasResistor =
          std::any_of(nodes.begin(), nodes.end(), [&](int node) { return seriesResistorNode[static_cast<size_t>(node)]; });
      if (!hasResistor && switchAcross) {
        // An open switch across the LED takes no current from it: the resistor is judged without it.
        for (const int node : {anode, cathode}) {
          std::vector<size_t> others;
          for (size_t k = 0; k < components.size(); ++k) {
            if (k == ci || k == *switchAcross) continue;
            for (const int n : graph.nodesOf(k))
              if (n == node) others.push_back(k);
          }
          if (others.size() == 1 && components[others[0]]->type == "resistor") hasResistor = true;
        }
      }
      if (wired && !hasResistor) {
        findings.push_back({"led-no-resistor-" + c.id, "warning",
                            "LED has no current-limiting resistor directly in series with it -- this usually draws "
                            "excessive current.",
                            {c.id}});
      }
    }
  }

  const bool solved = solveResult && solveResult->converged;
  const auto currentOf = [&](const Component& c) { return solveResult ? solveResult->branchCurrent(c.id).value_or(0) : 0.0; };
  const auto acrossVolts = [&](size_t ci) -> std::optional<double> {
    const auto a = nodeVolts(*solveResult, graph.node(ci, 0)), b = nodeVolts(*solveResult, graph.node(ci, 1));
    if (!a || !b) return std::nullopt;
    return *a - *b;
  };

  // An LED whose + (anode) sits below its - (cathode) in a loop that drives it backwards.
  if (solved) {
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      if (c.type != "led" || graph.terminalCount(ci) < 2) continue;
      const auto volts = acrossVolts(ci);
      if (volts && *volts < -0.5 && std::abs(currentOf(c)) < NO_CURRENT_AMPS) {
        findings.push_back({"led-reversed-" + c.id, "warning",
                            ledNamed(components, ci) +
                                " is the wrong way round: its + (anode) is on the lower voltage. Turn it round so its + "
                                "faces the supply's +.",
                            {c.id}});
      }
    }
  }

  // Meters: an ammeter belongs in the loop, a voltmeter across a part.
  if (solved) {
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      if (graph.terminalCount(ci) < 2) continue;
      const int a = graph.node(ci, 0), b = graph.node(ci, 1);
      if (a == b || !connected(a) || !connected(b)) continue;
      if (c.type == "ammeter" && std::abs(currentOf(c)) > NO_CURRENT_AMPS) {
        if (const auto part = partAcross(graph, ci, a, b, "ammeter")) {
          findings.push_back({"ammeter-across-" + c.id, "warning",
                              upperFirstLetter(partByType(components, ci)) + " is wired across " +
                                  partByType(components, *part) +
                                  ", so it shorts it: an ammeter has almost no resistance. Wire it in series, in the "
                                  "loop the current flows round.",
                              {c.id, components[*part]->id}});
        }
      }
      if (c.type == "voltmeter") {
        const auto volts = acrossVolts(ci);
        const bool seriesNode = occupancy[static_cast<size_t>(a)] == 2 || occupancy[static_cast<size_t>(b)] == 2;
        if (volts && std::abs(*volts) > 0.1 && seriesNode && !partAcross(graph, ci, a, b)) {
          findings.push_back({"voltmeter-in-series-" + c.id, "warning",
                              upperFirstLetter(partByType(components, ci)) +
                                  " is wired in series, so almost no current flows: a voltmeter has a very high "
                                  "resistance. Wire it across a part instead, one lead at each end of it.",
                              {c.id}});
        }
      }
    }
  }

  // A blown fuse (or tripped breaker) that is the only way round for the current.
  if (solveResult) {
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      if ((c.type != "fuse" && c.type != "breaker") || conducts(c) || graph.terminalCount(ci) < 2) continue;
      const int a = graph.node(ci, 0), b = graph.node(ci, 1);
      if (a == b || !connected(a) || !connected(b)) continue;
      // Nothing beside it carries current now...
      bool dead = true;
      if (solveResult->converged) {
        for (size_t k = 0; k < components.size() && dead; ++k) {
          if (k == ci) continue;
          const auto nodes = graph.nodesOf(k);
          const bool touches = std::ranges::find(nodes, a) != nodes.end() || std::ranges::find(nodes, b) != nodes.end();
          if (touches && std::abs(currentOf(*components[k])) > NO_CURRENT_AMPS) dead = false;
        }
      }
      if (!dead) continue;
      // ...and current would flow through it were it whole.
      ComponentList whole = components;
      auto mended = std::make_shared<Component>(c);
      mended->properties.set("closed", PropertyValue(true));
      whole[ci] = std::move(mended);
      const SolveResult mendedSolve = solveWithParts(graph, *solveResult, whole);
      if (!mendedSolve.converged || std::abs(mendedSolve.branchCurrent(c.id).value_or(0)) <= NO_CURRENT_AMPS) continue;
      const bool fuse = c.type == "fuse";
      findings.push_back({(fuse ? "fuse-blown-" : "breaker-tripped-") + c.id, "warning",
                          upperFirstLetter(partByType(components, ci)) + (fuse ? " is blown" : " is tripped") +
                              " and the current has no other way round, so nothing flows. " +
                              (fuse ? "Set it back to intact" : "Set it back to closed") +
                              " once the cause of the overload is fixed.",
                          {c.id}});
    }
  }

  // A display or sensor works only from a supply within its range between its VCC and GND.
  if (solveResult && solveResult->converged) {
    const bool anyBoard = std::ranges::any_of(components, [](const ComponentPtr& c) { return c->type == "esp32"; });
    for (size_t ci = 0; ci < components.size(); ++ci) {
      const Component& c = *components[ci];
      const auto range = supplyRangeOf(c.type);
      if (!range || isPowered(graph, ci, solveResult->nodeVoltages)) continue;
      const auto nodes = graph.nodesOf(ci);
      if (std::none_of(nodes.begin(), nodes.end(), connected)) continue;  // "unwired-" says it
      const std::string name = peripheralNamed(components, ci);
      const bool oled = c.type == "oled96";
      const std::string supplyPin = anyBoard ? (oled ? "the board's 3V3" : "the board's 5V") : (oled ? "a 3.3 V supply" : "a 5 V supply");
      const std::string groundPin = anyBoard ? "the board's GND" : "the supply's \u2212";
      const auto wiredLabel = [&](std::string_view label) {
        for (size_t t = 0; t < c.terminals.size() && t < nodes.size(); ++t)
          if (c.terminals[t].label && *c.terminals[t].label == label) return connected(nodes[t]);
        return false;
      };
      const std::string needs = " (it needs " + formatVoltsRange(*range) + ")";
      const auto volts = supplyVolts(graph, ci, solveResult->nodeVoltages).value_or(0);
      Finding finding{"no-power-" + c.id, "warning", "", {c.id}};
      if (!wiredLabel("VCC") && !wiredLabel("GND")) {
        finding.message = name + " has no power: wire its VCC to " + supplyPin + " and its GND to " + groundPin + ".";
      } else if (!wiredLabel("VCC")) {
        finding.message = name + " has no power: wire its VCC to " + supplyPin + ".";
      } else if (!wiredLabel("GND")) {
        finding.message = name + " has no power: wire its GND to " + groundPin + ".";
      } else if (volts < -0.05) {
        finding.message = name + " is powered the wrong way round: its VCC is " + formatVolts(-volts) +
                          " below its GND. Swap its VCC and GND wires.";
      } else if (volts < 0.05) {
        finding.message = name + " has no power: nothing holds its VCC above its GND. Wire its VCC to " + supplyPin + ".";
      } else if (volts < range->minVolts) {
        finding.id = "low-power-" + c.id;
        finding.message = name + " gets only " + formatVolts(volts) + ", too little to work" + needs +
                          ": wire its VCC to " + supplyPin + ".";
      } else {
        finding.id = "over-power-" + c.id;
        finding.severity = "error";
        finding.message = name + " gets " + formatVolts(volts) + ", more than it can take" + needs +
                          ": wire its VCC to " + supplyPin + " instead.";
      }
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

// Works in two passes, because the explained solver error must be known before any short can be
// judged. Without one, every finding is copied through.
std::vector<Finding> findingsToShow(const std::vector<Finding>& findings) {
  const auto solverError = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.id == "solver-error" && f.message.find('\n') != std::string::npos;
  });
  std::vector<Finding> shown;
  for (const auto& f : findings) {
    // A short is dropped only if its single component is among those the solver error blames. If
    // the error names battery A, the short of battery B stays in the list.
    const bool explainedShort = solverError != findings.end() && f.id.starts_with("short-") && f.componentIds.size() == 1 &&
                                std::ranges::find(solverError->componentIds, f.componentIds.front()) !=
                                    solverError->componentIds.end();
    if (!explainedShort) shown.push_back(f);
  }
  return shown;
}

std::string partByType(const ComponentList& parts, size_t index) {
  static constexpr const char* ORDINALS[] = {"first", "second", "third", "fourth", "fifth",
                                             "sixth", "seventh", "eighth", "ninth", "tenth"};
  const Component& part = *parts[index];
  std::string kind(componentLabelOrType(part.type));
  // "Resistor" reads "resistor"; a name in capitals ("LED", "ESP32") keeps them.
  if (kind.size() > 1 && !std::isupper(static_cast<unsigned char>(kind[1])))
    kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
  size_t alike = 0, place = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i]->type != part.type) continue;
    if (i == index) place = alike;
    ++alike;
  }
  if (alike == 1) return "the " + kind;
  if (place < std::size(ORDINALS)) return std::string("the ") + ORDINALS[place] + " " + kind;
  return "the " + kind + " number " + std::to_string(place + 1);
}

bool ledInDanger(const Component& component, double amps) {
  return component.type == "led" && std::abs(amps) > LED_MAX_AMPS;
}

std::vector<LedNeighbourRuleBreak> ledNeighbourRuleBreaks(const CircuitGraph& graph, const SolveResult& result) {
  std::vector<LedNeighbourRuleBreak> breaks;
  if (result.brokenComponentIds.empty()) return breaks;
  const ComponentList& parts = *graph.components;
  const IdSet ledSeries = findLedSeriesResistorIds(graph);
  const auto general = resistanceRangeOf("resistor");
  std::vector<size_t> kept;
  for (size_t ci = 0; ci < parts.size(); ++ci) {
    const Component& c = *parts[ci];
    if (c.type != "resistor" || !ledSeries.contains(c.id) || !result.isBroken(c.id)) continue;
    const double ohms = c.properties.number("resistance").value_or(0);
    if (!general || ohms < general->min || ohms > general->max) continue;
    LedNeighbourRuleBreak rule{c.id, "", ohms, std::nullopt};
    for (size_t k = 0; k < parts.size() && rule.ledId.empty(); ++k) {
      if (parts[k]->type != "led") continue;
      for (const int node : graph.nodesOf(k))
        if (std::ranges::find(graph.nodesOf(ci), node) != graph.nodesOf(ci).end()) rule.ledId = parts[k]->id;
    }
    breaks.push_back(std::move(rule));
    kept.push_back(ci);
  }
  if (breaks.empty()) return breaks;
  // The same circuit with those resistors kept in: a meter's plain resistance has no rated range.
  ComponentList real = parts;
  for (const size_t ci : kept) {
    auto plain = std::make_shared<Component>(*parts[ci]);
    plain->type = "ammeter";
    real[ci] = std::move(plain);
  }
  const SolveResult realSolve = solveWithParts(graph, result, real);
  if (realSolve.converged) {
    for (auto& rule : breaks) rule.realLedAmps = std::abs(realSolve.branchCurrent(rule.ledId).value_or(0));
  }
  return breaks;
}

std::string realPartWords(const LedNeighbourRuleBreak& rule) {
  const std::string real = "a real " + formatOhms(rule.ohms) + " here would ";
  if (!rule.realLedAmps) return real + "behave as an ordinary resistor";
  const double amps = *rule.realLedAmps;
  if (amps <= NO_CURRENT_AMPS) return real + "leave the LED dark";
  if (amps > LED_MAX_AMPS) return real + "let " + aboutAmps(amps) + " through the LED, more than the 25 mA it can take";
  if (amps < 0.001) return real + "barely light the LED, at " + aboutAmps(amps);
  if (amps < 0.005) return real + "light the LED dimly, at " + aboutAmps(amps);
  return real + "light the LED, at " + aboutAmps(amps);
}

std::string ledNeighbourRuleSentence(const LedNeighbourRuleBreak& rule) {
  return "This is Voltwick's rule for a resistor next to an LED (" + formatOhmsRange(LED_SERIES_RESISTOR_RANGE) +
         "), not a fault of the part: " + realPartWords(rule) + ".";
}

std::vector<std::string> ledNeighbourRuleCanvasNote(const LedNeighbourRuleBreak& rule) {
  std::string real = "real part: ";
  const double amps = rule.realLedAmps.value_or(0);
  if (!rule.realLedAmps) real += "an ordinary resistor";
  else if (amps <= NO_CURRENT_AMPS) real += "LED dark";
  else if (amps > LED_MAX_AMPS) real += aboutAmps(amps) + ", too much for the LED";
  else if (amps < 0.001) real += "LED faint, " + aboutAmps(amps);
  else if (amps < 0.005) real += "LED dim, " + aboutAmps(amps);
  else real += "LED lit, " + aboutAmps(amps);
  return {"Voltwick's rule next to an LED: " + formatOhmsRange(LED_SERIES_RESISTOR_RANGE), real};
}

bool isShortedSource(const CircuitGraph& graph, size_t index) {
  // The terminal count is tested before node 1 is read, so a source with fewer than two terminals
  // gives false. The index itself is not checked.
  return isVoltageSource((*graph.components)[index]->type) && graph.terminalCount(index) >= 2 &&
         graph.node(index, 0) == graph.node(index, 1);
}

Json findingToJson(const Finding& finding) {
  // Starting from an explicit array makes a finding without components give [] and not null.
  Json ids = Json::array();
  for (const auto& id : finding.componentIds) ids.push_back(id);
  return Json{{"id", finding.id}, {"severity", finding.severity}, {"message", finding.message}, {"componentIds", ids}};
}

}  // namespace vw
