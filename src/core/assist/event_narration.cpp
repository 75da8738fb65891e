// Narration of a batch of live events with the times they were seen.
#include "assist/event_narration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/ratings.h"
#include "analysis/solve_failure.h"
#include "assist/assistant_answers.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// "LED (1ab2) turned on." read back into its label, id and state.
struct Switch {
  std::string label, id;
  bool on = false;
};

std::optional<Switch> switchOf(const std::string& event) {
  for (const bool on : {true, false}) {
    const std::string suffix = on ? " turned on." : " turned off.";
    if (event.size() <= suffix.size() || !event.ends_with(suffix)) continue;
    Switch s{event.substr(0, event.size() - suffix.size()), "", on};
    const size_t paren = s.label.rfind(" (");
    if (paren != std::string::npos && s.label.back() == ')') {
      s.id = s.label.substr(paren + 2, s.label.size() - paren - 3);
      s.label.resize(paren);
    }
    return s;
  }
  return std::nullopt;
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// "0.3 s", "1 s", "1.5 s", "12 s": tenths below a second, halves below ten.
std::string secondsWords(double seconds) {
  const double rounded = seconds < 1 ? std::max(0.1, std::round(seconds * 10) / 10)
                         : seconds < 10 ? std::round(seconds * 2) / 2
                                        : std::round(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%g s", rounded);
  return text;
}

// The part the event names, as the learner sees it.
std::string nameOf(const Switch& s, const CircuitStudy& study) {
  if (!study.unreadable) {
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const Component& c = *study.parts()[i];
      if (c.id == s.id && componentLabelOrType(c.type) == s.label) return partName(study, i);
    }
  }
  for (const auto type : COMPONENT_TYPES) {
    if (componentLabelOrType(type) == s.label) return "the " + partKind(type);
  }
  return "the " + s.label;
}

// The part of the study an event names, by id and label.
std::optional<size_t> partOf(const Switch& s, const CircuitStudy& study) {
  if (study.unreadable) return std::nullopt;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (c.id == s.id && componentLabelOrType(c.type) == s.label) return i;
  }
  return std::nullopt;
}

// "a resistor", "an LED".
std::string kindWithArticle(std::string_view type) {
  const std::string kind = partKind(type);
  const bool vowel = !kind.empty() && std::string_view("aeiouAEIOU").find(kind.front()) != std::string_view::npos;
  return (vowel || kind.starts_with("LED") ? "an " : "a ") + kind;
}

bool startsWithSolverText(std::string_view text) {
  return text.starts_with(SINGULAR_MATRIX_MESSAGE) || text.starts_with(DIODE_OSCILLATION_MESSAGE);
}

// The message of a finding event ("New warning: …", "Resolved: …"), or nothing.
std::optional<std::string> findingMessage(const std::string& event, bool resolved) {
  if (resolved) {
    if (event.starts_with("Resolved: ")) return event.substr(10);
    return std::nullopt;
  }
  if (!event.starts_with("New ")) return std::nullopt;
  const size_t colon = event.find(": ");
  if (colon == std::string::npos) return std::nullopt;
  return event.substr(colon + 2);
}

// "resistor is out of its valid resistance range at …": the type the diagnostics named.
std::optional<std::string> brokenTypeOf(const std::string& message) {
  const size_t at = message.find(" is out of its valid resistance range");
  if (at == std::string::npos || at == 0) return std::nullopt;
  return message.substr(0, at);
}

// The broken parts of the circuit now of the type, in document order.
std::vector<size_t> brokenOfType(const CircuitStudy& study, const std::string& type) {
  std::vector<size_t> out;
  if (study.unreadable) return out;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->type == type && study.solve.isBroken(study.parts()[i]->id)) out.push_back(i);
  }
  return out;
}

// "The resistor broke: 1 kΩ is outside the 110 Ω–400 Ω a resistor next to an LED must have, so no current gets
// through it."
std::string brokeSentence(const CircuitStudy& study, size_t part) {
  const Component& c = *study.parts()[part];
  const std::string name = partName(study, part);
  const double ohms = c.properties.number("resistance").value_or(0);
  const IdSet series = findLedSeriesResistorIds(study.graph);
  std::string out = capitalized(name) + " broke: " + formatOhms(ohms) + " is outside ";
  if (const auto range = getEffectiveRange(c, series)) {
    out += "the " + formatOhmsRange(*range) +
           (series.count(c.id) ? " a resistor next to an LED must have" : " " + kindWithArticle(c.type) + " works in");
  } else {
    out += "the range it works in";
  }
  return out + ", so the simulator treats it as a cut wire and no current gets through it.";
}

// Why the circuit cannot be worked out now, in the learner's words.
std::string whyStopped(const CircuitStudy& study) {
  if (study.solve.error && *study.solve.error == DIODE_OSCILLATION_MESSAGE) {
    return "Its LEDs and diodes keep flipping between on and off.";
  }
  if (!study.unreadable && !study.solve.converged) {
    if (const auto found = explainSolveFailure(study.graph, study.solve)) return found->text;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      if (study.solve.isBroken(study.parts()[i]->id)) {
        return capitalized(partName(study, i)) + " is broken, which leaves part of the circuit cut off.";
      }
    }
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const Component& c = *study.parts()[i];
      if (isClosedBased(c.type) && !c.properties.boolean("closed").value_or(true)) {
        return capitalized(partName(study, i)) + " is open, which leaves part of the circuit cut off.";
      }
    }
  }
  return "Part of it is cut off from the battery, or a wire joins two points it should not.";
}

// Whether two parts share a node.
bool besideEachOther(const CircuitStudy& study, size_t a, size_t b) {
  for (const int n : study.graph.nodesOf(a)) {
    for (const int m : study.graph.nodesOf(b)) {
      if (n == m) return true;
    }
  }
  return false;
}

// "went dark" for a part that lights, "stopped" for a motor, "went quiet" for a buzzer: the event's label.
std::string wentOff(const std::string& label) {
  if (label == componentLabelOrType("motor")) return "stopped";
  if (label == componentLabelOrType("buzzer")) return "went quiet";
  return "went dark";
}

// The reason of a part that went dark with the circuit: told with why the circuit stopped solving.
constexpr std::string_view STOPPED = "the simulator can no longer work the circuit out";

// Why a part that went dark is dark, from what else happened in the batch and the circuit as it is now:
// the part was taken out, a part beside it broke, the circuit stopped solving, a switch in its way is
// open, its supply is gone. Empty when the events and the circuit show no cause.
std::string darkReason(const Switch& s, const CircuitStudy& study, const CircuitStudy* before,
                       const std::vector<size_t>& brokeNow, bool stopped) {
  const auto part = partOf(s, study);
  if (!study.unreadable && !part) return "it was taken out of the circuit";
  if (!part) return "";
  for (const size_t b : brokeNow) {
    if (besideEachOther(study, *part, b)) return partName(study, b) + " beside it broke";
  }
  if (!brokeNow.empty()) return partName(study, brokeNow.front()) + " broke";
  if (stopped) return std::string(STOPPED);
  // What changed since before the batch: a switch that opened, a supply taken out.
  if (before) {
    const auto find = [](const CircuitStudy& in, const std::string& id) -> const Component* {
      for (const auto& c : in.parts()) {
        if (c->id == id) return c.get();
      }
      return nullptr;
    };
    for (size_t i = 0; i < before->parts().size(); ++i) {
      const Component& was = *before->parts()[i];
      const Component* now = find(study, was.id);
      const auto family = solverFamilyOf(was.type);
      if (!now && (family == SolverFamily::VoltageSource || family == SolverFamily::CurrentSource)) {
        return partName(*before, i) + " was taken out";
      }
      if (now && isClosedBased(was.type) && was.properties.boolean("closed").value_or(true) &&
          !now->properties.boolean("closed").value_or(true)) {
        return partName(*before, i) + " opened";
      }
    }
  }
  if (!study.pins.empty()) return "";
  bool supply = false;
  for (const auto& c : study.parts()) {
    const auto family = solverFamilyOf(c->type);
    supply = supply || family == SolverFamily::VoltageSource || family == SolverFamily::CurrentSource;
  }
  if (!supply) return "the circuit has no battery or supply any more";
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    if (isClosedBased(c.type) && !c.properties.boolean("closed").value_or(true)) return partName(study, i) + " is open";
  }
  return "";
}

}  // namespace

std::string inLearnerWords(std::string text) {
  for (const auto& [raw, said] : {std::pair<std::string_view, std::string_view>{
                                      SINGULAR_MATRIX_MESSAGE, "The circuit can't be worked out: part of it is cut off, or a wire "
                                                               "joins two points it should not."},
                                  {DIODE_OSCILLATION_MESSAGE, "The circuit can't be worked out: its LEDs and diodes keep flipping "
                                                              "between on and off."}}) {
    for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + said.size())) {
      text.replace(at, raw.size(), said);
    }
  }
  return text;
}

std::optional<BlinkSpells> blinkSpells(const std::vector<Toggle>& toggles) {
  std::vector<double> on, off;
  for (size_t k = 1; k < toggles.size(); ++k) {
    // A spell runs from a toggle to the next one that changes the state back.
    if (toggles[k].on == toggles[k - 1].on) continue;
    const double seconds = (toggles[k].atMs - toggles[k - 1].atMs) / 1000;
    if (seconds <= 0) continue;
    (toggles[k - 1].on ? on : off).push_back(seconds);
  }
  const auto onSeconds = median(on);
  const auto offSeconds = median(off);
  if (!onSeconds || !offSeconds) return std::nullopt;
  return BlinkSpells{*onSeconds, *offSeconds};
}

std::string blinkSpellWords(const BlinkSpells& spells) {
  return "on about " + secondsWords(spells.onSeconds) + ", off about " + secondsWords(spells.offSeconds);
}

std::string narrateTimedEvents(const std::vector<std::string>& events, const std::vector<double>& timesMs,
                               const CircuitStudy& study, const CircuitStudy* before) {
  const bool timed = timesMs.size() == events.size();
  // Each switching part's toggles, in the order parts first switched.
  struct Part {
    Switch first;
    std::vector<Toggle> toggles;
  };
  std::vector<Part> switching;
  for (size_t e = 0; e < events.size(); ++e) {
    const auto s = switchOf(events[e]);
    if (!s) continue;
    auto it = std::find_if(switching.begin(), switching.end(),
                           [&](const Part& p) { return p.first.label == s->label && p.first.id == s->id; });
    if (it == switching.end()) it = switching.insert(switching.end(), Part{*s, {}});
    it->toggles.push_back({timed ? timesMs[e] : 0, s->on});
  }

  std::vector<std::string> sentences;
  // A part in danger outweighs anything that happened.
  // The rest is then told without the dangers it would repeat.
  std::optional<CircuitStudy> withoutHazards;
  if (!study.unreadable && study.hasHazard()) {
    sentences.push_back(safetyFirst(study));
    withoutHazards = study;
    std::erase_if(withoutHazards->dangers, [](const Danger& d) { return d.hazard; });
  }
  const CircuitStudy& rest = withoutHazards ? *withoutHazards : study;

  // What broke and what stopped, told in the learner's words in place of the findings and the solver's texts.
  const auto any = [&](auto&& test) { return std::any_of(events.begin(), events.end(), test); };
  const bool stopped = any([](const std::string& e) { return e.starts_with("Circuit stopped solving"); });
  const bool solvingAgain = any([](const std::string& e) { return e.starts_with("Circuit is solving again"); });
  std::vector<size_t> brokeNow;
  std::vector<std::string> causes;
  std::vector<std::string> kept;  // the events still to tell
  for (const auto& e : events) {
    const bool toldStopped = std::find(causes.begin(), causes.end(), STOPPED) != causes.end();
    if (e.starts_with("Circuit stopped solving")) {
      if (!toldStopped) causes.push_back(std::string(STOPPED));
      continue;
    }
    if (const auto message = findingMessage(e, false)) {
      if (startsWithSolverText(*message)) {
        if (!stopped && !toldStopped) causes.push_back(std::string(STOPPED));
        continue;
      }
      if (const auto type = brokenTypeOf(*message)) {
        const auto broken = brokenOfType(study, *type);
        for (const size_t b : broken) {
          if (std::find(brokeNow.begin(), brokeNow.end(), b) != brokeNow.end()) continue;
          brokeNow.push_back(b);
          causes.push_back(brokeSentence(study, b));
        }
        if (!broken.empty()) continue;
      }
    }
    if (const auto message = findingMessage(e, true)) {
      if (startsWithSolverText(*message)) {
        if (!solvingAgain) kept.push_back("Circuit is solving again.");
        continue;
      }
      if (const auto type = brokenTypeOf(*message); type && !study.unreadable) {
        // Still broken at another value: what broke it now is told instead.
        if (brokenOfType(study, *type).empty()) kept.push_back("The " + partKind(*type) + " is back in its range and works again.");
        continue;
      }
    }
    kept.push_back(e);
  }

  // A part toggling while values went in and out of their range, or while the circuit stopped and resumed
  // solving, was switched by the edits, not blinking.
  const bool rangeEdits = stopped || solvingAgain || any([](const std::string& e) {
    const auto message = findingMessage(e, e.starts_with("Resolved: "));
    return message && brokenTypeOf(*message);
  });
  const auto blinking = [&](const Part& p) { return p.toggles.size() >= BLINK_MIN_TOGGLES && !rangeEdits; };
  std::vector<std::string> others;
  std::vector<std::string> darkened;
  std::vector<std::string> darkWithCircuit;  // the parts that went dark as the circuit stopped solving
  for (size_t k = 0; k < kept.size(); ++k) {
    const auto s = switchOf(kept[k]);
    const auto p = !s ? switching.end() : std::find_if(switching.begin(), switching.end(), [&](const Part& p) {
      return p.first.label == s->label && p.first.id == s->id;
    });
    if (s && blinking(*p)) continue;
    if (!s) {
      others.push_back(kept[k]);
      continue;
    }
    const bool last = std::none_of(kept.begin() + static_cast<std::ptrdiff_t>(k) + 1, kept.end(), [&](const std::string& later) {
      const auto t = switchOf(later);
      return t && t->label == s->label && t->id == s->id;
    });
    // A part that came on and went off again (or the other way) is told with how long, at its last change.
    const auto& toggles = p->toggles;
    const double spell = toggles.size() == 2 ? (toggles[1].atMs - toggles[0].atMs) / 1000 : 0;
    const bool timedPair = timed && spell > 0 && toggles[0].on != toggles[1].on;
    // Of a part switched by values typed into a range and out of it, only where it ends is told.
    if ((timedPair || toggles.size() > 2) && !last) continue;
    // A part that ends the batch dark is told with why, at its last change.
    const std::string why = !s->on && last ? darkReason(*s, study, before, brokeNow, stopped) : "";
    const std::string name = capitalized(nameOf(*s, study));
    if (timedPair) {
      darkened.push_back(s->on ? name + " went off for about " + secondsWords(spell) + ", then came back on."
                               : name + " came on for about " + secondsWords(spell) + ", then " +
                                     (why.empty() || why == STOPPED ? wentOff(p->first.label) : wentOff(p->first.label) + " because " + why) +
                                     ".");
      if (why != STOPPED) continue;
    }
    if (why == STOPPED) {
      darkWithCircuit.push_back(nameOf(*s, study));
      continue;
    }
    if (!why.empty()) {
      darkened.push_back(name + " " + wentOff(p->first.label) + " because " + why + ".");
      continue;
    }
    others.push_back(kept[k]);
  }
  for (const auto& p : switching) {
    if (!blinking(p)) continue;
    const auto spells = timed ? blinkSpells(p.toggles) : std::nullopt;
    sentences.push_back(capitalized(nameOf(p.first, study)) + " is blinking" +
                        (spells ? ": " + blinkSpellWords(*spells) : std::string()) + ".");
  }
  sentences.insert(sentences.end(), darkened.begin(), darkened.end());
  for (const auto& cause : causes) {
    if (cause != STOPPED) {
      sentences.push_back(cause);
      continue;
    }
    // It stopped and solves again within the batch.
    if (!study.unreadable && study.solve.converged) {
      sentences.push_back("For a moment the simulator could not work the circuit out.");
      continue;
    }
    std::string names;
    for (size_t k = 0; k < darkWithCircuit.size(); ++k) {
      names += (k == 0 ? "" : k + 1 == darkWithCircuit.size() ? " and " : ", ") + darkWithCircuit[k];
    }
    sentences.push_back(names.empty() ? capitalized(std::string(STOPPED)) + ". " + whyStopped(study)
                                      : capitalized(names) + (darkWithCircuit.size() == 1 ? " is" : " are") + " off: " +
                                            std::string(STOPPED) + ". " + whyStopped(study));
  }
  // What broke is told above; the rest does not tell it again as still broken.
  std::optional<CircuitStudy> withoutBroke;
  if (!brokeNow.empty()) {
    withoutBroke = rest;
    std::erase_if(withoutBroke->dangers, [&](const Danger& d) {
      return d.kind == DangerKind::Broken && std::find(brokeNow.begin(), brokeNow.end(), d.part) != brokeNow.end();
    });
  }
  if (!others.empty() || sentences.empty()) sentences.push_back(narrateEvents(others, withoutBroke ? *withoutBroke : rest));

  std::string out;
  for (const auto& s : sentences) out += (out.empty() ? "" : " ") + s;
  return inLearnerWords(std::move(out));
}

}  // namespace vw
