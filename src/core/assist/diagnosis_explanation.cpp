// The explanation of the Diagnostics findings, true to the solved circuit.
#include "assist/diagnosis_explanation.h"

#include <algorithm>
#include <optional>

#include "assist/assistant_answers.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// Explains the Diagnostics findings as a numbered list, with LEDs that lack their own resistor
// retold from the solved currents. Those LEDs are grouped by shared nodes, and each group is
// described in the scenario where it carries the most current. What the groups tell is then taken
// out of the findings and of a copy of the study, and explainFindings explains the remainder. Its
// text is split back into items and merged with the group items, hazards first. That split relies
// on the layout and opening words of explainFindings' text, so the two must change together.
constexpr std::string_view NO_RESISTOR_FINDING = "no current-limiting resistor";

// Matches on the wording of the message, case included, so the phrase above must stay in step with
// the message that Diagnostics writes.
bool isNoResistorFinding(const std::string& message) { return message.find(NO_RESISTOR_FINDING) != std::string::npos; }

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  // The test for the first name comes before the test for the last, so a single name gets no " and
  // ". An empty list gives an empty string.
  for (size_t k = 0; k < names.size(); ++k) out += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return out;
}

// LEDs without a resistor of their own that touch one another, each group in circuit order.
std::vector<std::vector<size_t>> ledGroupsWithoutOwnResistor(const CircuitStudy& study) {
  std::vector<size_t> leds;
  for (const auto& f : study.findings) {
    // The id prefix picks the finding, and its first component id is taken as the LED.
    if (!f.id.starts_with("led-no-resistor-") || f.componentIds.empty()) continue;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      if (study.parts()[i]->id == f.componentIds[0]) leds.push_back(i);
    }
  }
  // Findings may come in another order than the parts, so the indices are sorted into circuit
  // order here.
  std::sort(leds.begin(), leds.end());
  // Two LEDs touch when they have at least one node in common, whichever terminals are on it.
  const auto touch = [&](size_t a, size_t b) {
    for (const int n : study.graph.nodesOf(a)) {
      const auto other = study.graph.nodesOf(b);
      if (std::find(other.begin(), other.end(), n) != other.end()) return true;
    }
    return false;
  };
  // Between rounds, no two groups here touch each other; each new LED is merged with every group
  // it touches to keep it so.
  std::vector<std::vector<size_t>> groups;
  for (const size_t led : leds) {
    std::vector<size_t> joined{led};
    // The search goes on after a match because one LED can bridge several groups. With {1} and {3}
    // present and LED 5 touching both, both are absorbed and the result is {1, 3, 5}.
    for (auto it = groups.begin(); it != groups.end();) {
      if (std::any_of(it->begin(), it->end(), [&](size_t other) { return touch(led, other); })) {
        joined.insert(joined.end(), it->begin(), it->end());
        // erase returns the next group's iterator, so the loop steps forward itself only when
        // nothing was erased.
        it = groups.erase(it);
      } else {
        ++it;
      }
    }
    std::sort(joined.begin(), joined.end());
    groups.push_back(std::move(joined));
  }
  return groups;
}

// The resistor on a node of one of the LEDs, the one they then share.
std::optional<size_t> sharedResistor(const CircuitStudy& study, const std::vector<size_t>& leds) {
  // The first resistor in circuit order with a node in common with an LED wins. Only the type
  // "resistor" counts, not other parts with resistance.
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->type != "resistor") continue;
    for (const int n : study.graph.nodesOf(i)) {
      for (const size_t led : leds) {
        const auto nodes = study.graph.nodesOf(led);
        if (std::find(nodes.begin(), nodes.end(), n) != nodes.end()) return i;
      }
    }
  }
  return std::nullopt;
}

// One group's entry in the final list. The lone-LED return in explainGroup fills the fields by
// position, so their order matters.
struct GroupItem {
  std::string text;
  bool hazard = false;
  std::vector<size_t> darkLeds;
  // These are indices into study.pins, not part indices.
  std::vector<size_t> pinsTold;  // pins whose danger the item already tells
};

// What the LEDs of one group do, in the way they run with the most current.
GroupItem explainGroup(const CircuitStudy& study, const std::vector<size_t>& leds) {
  const auto scenarios = scenariosOf(study);
  size_t worst = 0;
  // Starts below zero so that the first scenario is taken even when no LED carries current. On a
  // tie the earlier scenario stays.
  double most = -1;
  for (size_t s = 0; s < scenarios.size(); ++s) {
    double total = 0;
    for (const size_t led : leds) total += currentIn(*scenarios[s].solve, *study.parts()[led]);
    if (total > most) most = total, worst = s;
  }
  const Scenario& scenario = scenarios[worst];
  GroupItem item;
  std::vector<std::string> currents, fixes;
  // The largest current in a single LED, not the group's sum, since the 25 mA limit holds for each
  // LED.
  double hottest = 0;
  for (const size_t led : leds) {
    const double amps = currentIn(*scenario.solve, *study.parts()[led]);
    hottest = std::max(hottest, amps);
    if (isRunning(*study.parts()[led], amps)) {
      currents.push_back(partName(study, led) + " carries " + formatAmps(amps));
    } else {
      currents.push_back(partName(study, led) + " is dark (" + formatAmps(amps) + ")");
      item.darkLeds.push_back(led);
    }
    fixes.push_back(ledResistorFix(study, led));
  }
  // The pin that feeds the group when it is HIGH, and what it has to give then.
  std::optional<size_t> pin;
  double pinAmps = 0;
  // Scenario 0 is taken as the study's own solve and scenario s as pins[s - 1] driven HIGH, so
  // worst = 2 means pins[1]. With scenario 0 there is no pin and pinAmps stays 0.
  if (worst > 0 && worst - 1 < study.pins.size()) {
    pin = worst - 1;
    pinAmps = pinCurrent(study, study.pinHigh[*pin], study.pins[*pin]);
    if (pinAmps > PIN_RECOMMENDED_AMPS) item.pinsTold.push_back(*pin);
  }
  const bool pinHarmed = pin && pinAmps > PIN_ABSOLUTE_MAX_AMPS;
  // A pin can be overloaded while each LED is within its limit: two LEDs at 22 mA each stay under
  // 25 mA, but a pin giving 44 mA is over its 40 mA.
  item.hazard = hottest > LED_MAX_AMPS || pinHarmed;

  std::vector<std::string> names;
  for (const size_t led : leds) names.push_back(partName(study, led));
  std::string text = item.hazard ? "Safety first: " : "";
  if (leds.size() == 1) {
    const std::string name = names[0];
    text += capitalized(name) + " has no resistor in series, so " +
            (scenario.when.empty() ? std::string() : scenario.when + ", ") + formatAmps(hottest) + " flows through " + name +
            (pin ? " and the " + study.pins[*pin].name + " pin" : std::string());
    if (hottest > LED_MAX_AMPS) {
      text += ": far above the 25 mA an LED can take";
      // At 30 mA from the pin the text cites the 20 mA it should give; at 150 mA it cites the 40
      // mA maximum, and the ending names the pin as damaged too. Without a pin, pinAmps is 0 and
      // this is skipped.
      if (pinAmps > PIN_RECOMMENDED_AMPS) {
        text += pinHarmed ? " and the 40 mA an ESP32 pin can take at most (20 mA is the most it should give)"
                          : " and more than the 20 mA an ESP32 pin should give";
      }
      text += pinHarmed ? ". A real LED and pin would be damaged." : ". A real LED would burn out.";
    } else {
      text += ".";
    }
    return {text + " Fix: " + fixes[0], item.hazard, item.darkLeds, item.pinsTold};
  }
  // From here on the group has at least two LEDs. Whether a resistor touches one of them decides
  // between the "share one resistor" and "no resistor at all" wording.
  const auto resistor = sharedResistor(study, leds);
  text += capitalized(listed(names)) +
          (resistor ? " share one resistor (" + partName(study, *resistor) + ") where each LED needs its own"
                    : " have no resistor at all, where each LED needs its own") +
          ": " + (scenario.when.empty() ? std::string() : scenario.when + ", ") + listed(currents) + ".";
  if (hottest > LED_MAX_AMPS) text += " More than 25 mA burns a real LED out.";
  if (pinHarmed) text += " The " + study.pins[*pin].name + " pin has to give " + formatAmps(pinAmps) + ", beyond the 40 mA it can take.";
  // When an LED is dark, its cause, taken in the same scenario as the currents above, replaces the
  // list of resistor fixes.
  if (!item.darkLeds.empty()) {
    for (const size_t led : item.darkLeds) text += " " + darkCause(study, led, scenario);
  } else {
    std::string fix;
    for (size_t k = 0; k < fixes.size(); ++k) fix += (k == 0 ? " " : " And ") + fixes[k];
    text += " Fix: give each LED its own resistor:" + fix;
  }
  item.text = std::move(text);
  return item;
}

// The numbered items of an explanation, and what follows them (the note on parts not sent).
struct Items {
  std::vector<std::string> items;
  std::string note;
};

// Reads an explanation back into items, without their numbers because the merged list is numbered
// afresh. Lines that are neither numbered nor a note are kept as continuations of the item before
// them.
Items itemsOf(const std::string& explanation) {
  Items out;
  // This sentence must not turn up beside group items that do report a problem.
  if (explanation.starts_with("No problems found.")) return out;
  // Starting at the first line break skips the heading; a text of one line gives no items.
  size_t start = explanation.find('\n');
  while (start != std::string::npos) {
    const size_t end = explanation.find('\n', start + 1);
    const std::string line = explanation.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    const size_t dot = line.find(". ");
    // Only digits may stand before the first ". ", so "12. Text" starts an item and "Turn it.
    // Then" doesn't. The dot > 0 test is needed because all_of is true for an empty range.
    const bool numbered = dot != std::string::npos && dot > 0 &&
                          std::all_of(line.begin(), line.begin() + static_cast<long>(dot), [](char c) { return c >= '0' && c <= '9'; });
    if (numbered) out.items.push_back(line.substr(dot + 2));
    else if (line.starts_with("(")) out.note = line;
    else if (!out.items.empty()) out.items.back() += "\n" + line;
    start = end;
  }
  return out;
}

// A loose lead's finding names the part by its place when parts share a type ("the second resistor has
// an unconnected terminal ..."); the explanations read a finding's part type from its first word, so such
// a finding is handed on with the type in front, as it reads for a part alone.
std::vector<FindingBrief> withTypeFirst(std::vector<FindingBrief> findings, const CircuitStudy& study) {
  for (auto& f : findings) {
    if (!f.message.starts_with("the ") || f.message.find(" has an unconnected terminal") == std::string::npos) continue;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const std::string name = partByType(study.parts(), i) + " ";
      if (!f.message.starts_with(name)) continue;
      f.message = study.parts()[i]->type + " " + f.message.substr(name.size());
      break;
    }
  }
  return findings;
}

}  // namespace

std::string explainDiagnosis(const std::vector<FindingBrief>& given, const CircuitStudy& study) {
  const std::vector<FindingBrief> findings = withTypeFirst(given, study);
  if (study.unreadable || !study.solve.converged) return explainFindings(findings, study);
  const auto groups = ledGroupsWithoutOwnResistor(study);
  // A lone LED that takes no harm is told well enough by its finding.
  std::vector<GroupItem> told;
  std::vector<size_t> toldLeds;
  size_t ledsWithout = 0;
  for (const auto& group : groups) {
    ledsWithout += group.size();
    GroupItem item = explainGroup(study, group);
    if (group.size() == 1 && !item.hazard) continue;
    toldLeds.insert(toldLeds.end(), group.begin(), group.end());
    told.push_back(std::move(item));
  }
  if (told.empty()) return explainFindings(findings, study);

  // The rest, without what the groups already tell.
  CircuitStudy rest = study;
  std::vector<size_t> toldPins;
  for (const auto& item : told) toldPins.insert(toldPins.end(), item.pinsTold.begin(), item.pinsTold.end());
  std::erase_if(rest.dangers, [&](const Danger& d) {
    if (d.kind == DangerKind::LedCurrent) return std::find(toldLeds.begin(), toldLeds.end(), d.part) != toldLeds.end();
    if (d.kind == DangerKind::PinCurrent) {
      return std::any_of(toldPins.begin(), toldPins.end(), [&](size_t k) { return study.pins[k].board == d.part; });
    }
    return false;
  });
  const bool allLedsTold = toldLeds.size() == ledsWithout;
  std::vector<FindingBrief> left;
  for (const auto& f : findings) {
    if (!(allLedsTold && isNoResistorFinding(f.message))) left.push_back(f);
  }
  Items others = itemsOf(explainFindings(left, rest));
  // A dark LED of a group is already explained with its group.
  std::erase_if(others.items, [&](const std::string& item) {
    return std::any_of(toldLeds.begin(), toldLeds.end(),
                       [&](size_t led) { return item.starts_with(capitalized(partName(study, led)) + " is dark."); });
  });

  std::vector<std::string> items;
  for (const auto& item : told) {
    if (item.hazard) items.push_back(item.text);
  }
  for (const auto& item : others.items) {
    if (item.starts_with("Safety first")) items.push_back(item);
  }
  for (const auto& item : told) {
    if (!item.hazard) items.push_back(item.text);
  }
  for (const auto& item : others.items) {
    if (!item.starts_with("Safety first")) items.push_back(item);
  }
  std::string out = items.size() == 1 ? "There is one thing to look at:"
                                      : "There are " + std::to_string(items.size()) + " things to look at, most serious first:";
  for (size_t k = 0; k < items.size(); ++k) out += "\n" + std::to_string(k + 1) + ". " + items[k];
  if (!others.note.empty()) out += "\n" + others.note;
  return out;
}

}  // namespace vw
