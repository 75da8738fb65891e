// Narration of a batch of live events with the times they were seen.
#include "assist/event_narration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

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

}  // namespace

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
                               const CircuitStudy& study) {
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
  std::vector<std::string> others;
  for (size_t e = 0; e < events.size(); ++e) {
    const auto s = switchOf(events[e]);
    const bool blinking = s && std::any_of(switching.begin(), switching.end(), [&](const Part& p) {
      return p.first.label == s->label && p.first.id == s->id && p.toggles.size() >= BLINK_MIN_TOGGLES;
    });
    if (!blinking) others.push_back(events[e]);
  }
  for (const auto& p : switching) {
    if (p.toggles.size() < BLINK_MIN_TOGGLES) continue;
    const auto spells = timed ? blinkSpells(p.toggles) : std::nullopt;
    sentences.push_back(capitalized(nameOf(p.first, study)) + " is blinking" +
                        (spells ? ": " + blinkSpellWords(*spells) : std::string()) + ".");
  }
  if (!others.empty() || sentences.empty()) sentences.push_back(narrateEvents(others, rest));

  std::string out;
  for (const auto& s : sentences) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace vw
