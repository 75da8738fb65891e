// Matching a read question's targets to the parts of the studied circuit.
#include "assist/part_mentions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "assist/part_words.h"
#include "assist/question_words.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// Parts that Voltwick does not have, which learners ask about.
constexpr std::string_view NOT_IN_VOLTWICK[] = {"capacitor", "inductor", "transistor", "mosfet", "relay", "servo",
                                                "stepper", "transformer", "lcd", "keypad", "speaker", "solenoid",
                                                "crystal", "opamp", "op amp", "coil", "thyristor", "triac"};

}  // namespace

// The parts of the circuit the read question's targets name: ids typed out first, then each part
// slot by its kind, told apart by its ordinal, colour or value.
Mentions mentionsIn(const QuestionMeaning& meaning, const CircuitStudy& study) {
  const Words& q = meaning.words;
  const std::string& raw = meaning.raw;
  Mentions m;
  const auto& parts = study.parts();
  std::vector<bool> used(q.size(), false);
  std::set<size_t> chosen;
  // Ids typed out.
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string id = lowercased(parts[i]->id);
    if (id.size() < 2) continue;
    for (size_t at = raw.find(id); at != std::string::npos; at = raw.find(id, at + 1)) {
      const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(raw[at - 1]));
      const size_t end = at + id.size();
      const bool after = end >= raw.size() || !std::isalnum(static_cast<unsigned char>(raw[end]));
      if (before && after) {
        chosen.insert(i);
        const size_t count = phraseLength(id);
        if (const size_t w = phraseAt(q, id); w != std::string::npos) {
          for (size_t k = 0; k < count && w + k < used.size(); ++k) used[w + k] = true;
        }
        break;
      }
    }
  }
  const auto hasType = [&](std::string_view type) {
    return std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p->type == type; });
  };
  for (const auto& t : meaning.targets) {
    if (t.kind != TargetSlot::Kind::Part) continue;
    // A kind said as a typed id ("led-1") is that part; a longer kind around an id ("rgb led") still counts.
    bool typed = true;
    for (size_t k = 0; k < phraseLength(t.said) && t.position + k < used.size(); ++k) typed = typed && used[t.position + k];
    if (typed) continue;
    // "The LED" in a circuit whose only LED is an RGB LED means that one.
    const std::string_view type = t.type == "led" && !hasType("led") && hasType("rgbled") ? std::string_view("rgbled") : std::string_view(t.type);
    const auto known = std::find_if(PART_WORDS.begin(), PART_WORDS.end(), [&](const auto& row) { return row.type == type; });
    const std::string_view kept = known != PART_WORDS.end() ? known->type : type;
    if (std::find(m.types.begin(), m.types.end(), kept) == m.types.end()) m.types.push_back(kept);
    std::vector<size_t> ofType;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i]->type == type) ofType.push_back(i);
    }
    if (ofType.empty()) {
      if (std::find(m.missing.begin(), m.missing.end(), kept) == m.missing.end()) m.missing.push_back(kept);
      continue;
    }
    std::vector<size_t> picked = ofType;
    if (t.ordinal) {
      picked = *t.ordinal < ofType.size() ? std::vector<size_t>{ofType[*t.ordinal]} : std::vector<size_t>{};
    } else {
      std::vector<size_t> matching;
      for (const size_t i : ofType) {
        const auto& props = parts[i]->properties;
        if (!t.colour.empty() && lowercased(getValueLabel(*parts[i])) == t.colour) matching.push_back(i);
        if (t.colour.empty() && t.value) {
          const auto own = props.number("resistance") ? props.number("resistance") : props.number("voltage");
          if (own && std::abs(*own - *t.value) <= 1e-6 * std::max(1.0, *t.value)) matching.push_back(i);
        }
      }
      if (!matching.empty()) picked = matching;
    }
    chosen.insert(picked.begin(), picked.end());
  }
  // "The yellow one": the LED of that colour.
  for (size_t w = 0; w + 1 < q.size(); ++w) {
    if (q[w + 1] != "one" && q[w + 1] != "ones") continue;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i]->type == "led" && lowercased(getValueLabel(*parts[i])) == q[w]) chosen.insert(i);
    }
  }
  for (const auto word : NOT_IN_VOLTWICK) {
    if (has(q, word)) {
      m.foreignPart = std::string(word);
      break;
    }
  }
  m.parts.assign(chosen.begin(), chosen.end());
  return m;
}

void nameByValues(Mentions& mentions, const QuestionMeaning& meaning, const CircuitStudy& study) {
  for (const double value : meaning.namingValues) {
    std::vector<size_t> valued;
    for (size_t i = 0; i < study.parts().size(); ++i) {
      const auto& props = study.parts()[i]->properties;
      const auto own = props.number("resistance") ? props.number("resistance") : props.number("voltage");
      if (own && std::abs(*own - value) <= 1e-6 * std::max(1.0, value)) valued.push_back(i);
    }
    if (valued.empty()) continue;
    std::erase_if(mentions.parts, [&](size_t i) {
      return std::any_of(valued.begin(), valued.end(), [&](size_t v) { return study.parts()[v]->type == study.parts()[i]->type; });
    });
    for (const size_t v : valued) {
      if (std::find(mentions.parts.begin(), mentions.parts.end(), v) == mentions.parts.end()) mentions.parts.push_back(v);
    }
    std::sort(mentions.parts.begin(), mentions.parts.end());
  }
}

}  // namespace vw
