// Every quantity the chat gives, for every target it makes sense for, with and without each kind of
// change: each number in the answer is checked against the solver run on the circuit the question is
// about (the changed copy written out here by hand, not made by the assistant).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assist/assistant_answers.h"
#include "assist/circuit_study.h"
#include "model/catalogue.h"

namespace vw {
namespace {

// A loop: 9 V battery, switch (open), 330 Ω resistor, red LED.
const std::string SWITCH_LOOP =
    "4 component(s):\n- Battery (id b), value: 9 V, terminals on nodes: n0, n1\n"
    "- Switch (id s), value: open, terminals on nodes: n1, n3\n"
    "- Resistor (id r), value: 330 \u03A9, terminals on nodes: n3, n2\n"
    "- LED (id l), value: red, terminals on nodes: n2, n0";
// A divider: 6 V across 1 kΩ over 2 kΩ.
const std::string DIVIDER =
    "3 component(s):\n- Battery (id b), value: 6 V, terminals on nodes: n0, n1\n"
    "- Resistor (id rtop), value: 1 k\u03A9, terminals on nodes: n1, n2\n"
    "- Resistor (id rbot), value: 2 k\u03A9, terminals on nodes: n2, n0";
// A button (open until held) lighting a green LED through 330 Ω from 5 V.
const std::string BUTTON_LOOP =
    "4 component(s):\n- Battery (id b), value: 5 V, terminals on nodes: n0, n1\n"
    "- Pushbutton (id p), value: open, terminals on nodes: n1, n3\n"
    "- Resistor (id r), value: 330 \u03A9, terminals on nodes: n3, n2\n"
    "- LED (id l), value: green, terminals on nodes: n2, n0";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string watts(double w) {
  w = std::fabs(w) < 1e-12 ? 0 : std::fabs(w);
  char text[32];
  if (w >= 1) std::snprintf(text, sizeof text, "%.3g W", w);
  else if (w >= 1e-3) std::snprintf(text, sizeof text, "%.3g mW", w * 1e3);
  else std::snprintf(text, sizeof text, "%.3g \u00B5W", w * 1e6);
  return text;
}

// The part as the circuit's document gives it, with its two nodes.
struct Part {
  std::string id, a, b;
};

enum class Asked { Current, Voltage, Power, Resistance, TotalResistance, Lit };

// The expected number (or word) for the quantity of the part in the solved circuit.
std::string expected(const CircuitStudy& s, Asked asked, const Part& p) {
  const double amps = std::fabs(s.solve.branchCurrent(p.id).value_or(0));
  // The summary's node names are not the solver's: go by the part's own terminals.
  double volts = 0;
  for (size_t i = 0; i < s.parts().size(); ++i) {
    if (s.parts()[i]->id != p.id) continue;
    const auto at = [&](size_t t) {
      const int node = s.graph.node(i, t);
      return node >= 0 && static_cast<size_t>(node) < s.solve.nodeVoltages.size() ? s.solve.nodeVoltages[node].value_or(0) : 0.0;
    };
    volts = std::fabs(at(0) - at(1));
  }
  switch (asked) {
    case Asked::Current: return formatAmps(amps);
    case Asked::Voltage: return formatVolts(volts);
    case Asked::Power: return watts(volts * amps);
    case Asked::Lit: return amps > 0.001 ? formatAmps(amps) : "dark";
    case Asked::Resistance:
      for (const auto& c : s.parts()) {
        if (c->id == p.id) return formatOhms(c->properties.number("resistance").value_or(0));
      }
      return "?";
    case Asked::TotalResistance: {
      // What the battery sees: its voltage over its current.
      const auto& b = *s.parts().front();
      const double supply = b.properties.number("voltage").value_or(0);
      const double drawn = std::fabs(s.solve.branchCurrent(b.id).value_or(0));
      return drawn < 1e-9 ? "endless" : formatOhms(supply / drawn);
    }
  }
  return "";
}

struct Target {
  std::string words;  // "the LED"
  Part part;
};
struct Ask {
  Asked asked;
  std::string text;   // with {} for the target
};
struct Change {
  std::string words;   // "" or "if I close the switch"
  std::string changed; // the circuit with the change made, or "" for none
  std::string gone;    // a part the change swaps for another kind: no longer asked about by its old name
  std::string said;    // how the answer tells the change, when it must be told
};

struct Fixture {
  std::string summary;
  std::vector<Target> targets;
  std::vector<Change> changes;
};

std::string fill(const std::string& text, const std::string& target) {
  const size_t at = text.find("{}");
  return at == std::string::npos ? text : text.substr(0, at) + target + text.substr(at + 2);
}

TEST(AssistantQuantities, EveryQuantityForEveryTargetWithEveryChange) {
  const std::vector<Ask> asks = {
      {Asked::Current, "what is the current through {}"},
      {Asked::Voltage, "how many volts are across {}"},
      {Asked::Power, "how much power does {} use"},
      {Asked::Lit, "is {} lit"},
      {Asked::Resistance, "what is the resistance of {}"},
      {Asked::TotalResistance, "what is the total resistance of the circuit"},
  };
  const std::string closed = replaced(SWITCH_LOOP, "value: open", "value: closed");
  const std::string added = replaced(replaced(closed, "4 component(s)", "5 component(s)"), "nodes: n3, n2",
                                     "nodes: n3, n4\n- Resistor (id r2), value: 330 \u03A9, terminals on nodes: n4, n2");
  const std::vector<Fixture> fixtures = {
      {SWITCH_LOOP,
       {{"the LED", {"l", "n2", "n0"}}, {"the resistor", {"r", "n3", "n2"}}, {"the battery", {"b", "n1", "n0"}}},
       {
           {"", ""},
           {"if I close the switch", closed},
           {"once the switch is closed", closed},
           {"if I close the switch and use a 1k resistor", replaced(closed, "330 \u03A9", "1 k\u03A9")},
           {"with the switch closed and a 12 V battery", replaced(closed, "9 V", "12 V")},
           {"if I close the switch and swap the LED for a green one", replaced(closed, "red", "green")},
           {"if I close the switch and add another 330 ohm resistor in series", added},
           {"if I close the switch and swap the LED for a buzzer",
            replaced(closed, "- LED (id l), value: red", "- Buzzer (id l), value: 30 \u03A9"), "l", "swap the LED for a buzzer"},
       }},
      {DIVIDER,
       {{"the top resistor", {"rtop", "n1", "n2"}}, {"the bottom resistor", {"rbot", "n2", "n0"}}},
       {
           {"", ""},
           {"if the bottom resistor was 1k", replaced(DIVIDER, "2 k\u03A9", "1 k\u03A9")},
           {"if I use a 9V battery", replaced(DIVIDER, "6 V", "9 V")},
           {"if I put a wire across the top resistor", replaced(DIVIDER, "3 component(s)", "4 component(s)") + "\n- Jumper (id w), terminals on nodes: n1, n2"},
           {"if I add another 1k resistor in series", replaced(replaced(DIVIDER, "3 component(s)", "4 component(s)"), "nodes: n1, n2",
                                                             "nodes: n1, n5\n- Resistor (id rnew), value: 1 k\u03A9, terminals on nodes: n5, n2")},
           {"if I add a 2k resistor in parallel with the bottom one", replaced(DIVIDER, "3 component(s)", "4 component(s)") +
                                                                       "\n- Resistor (id rnew), value: 2 k\u03A9, terminals on nodes: n2, n0", "",
            "add a 2 k\u03A9 resistor in parallel with the 2 k\u03A9 resistor"},
       }},
      {BUTTON_LOOP,
       {{"the LED", {"l", "n2", "n0"}}, {"the resistor", {"r", "n3", "n2"}}},
       {
           {"", ""},
           {"when the button is held", replaced(BUTTON_LOOP, "value: open", "value: closed")},
           {"while I press the button", replaced(BUTTON_LOOP, "value: open", "value: closed")},
           {"if I hold the button and the resistor is 100 ohms", replaced(replaced(BUTTON_LOOP, "value: open", "value: closed"), "330", "100")},
       }},
  };
  int failures = 0;
  for (const auto& f : fixtures) {
    const CircuitStudy study = studyCircuit(f.summary);
    ASSERT_FALSE(study.unreadable) << *study.unreadable;
    for (const auto& change : f.changes) {
      const CircuitStudy after = change.changed.empty() ? study : studyCircuit(change.changed);
      ASSERT_FALSE(after.unreadable) << change.changed;
      for (const auto& a : asks) {
        for (const auto& t : f.targets) {
          if (a.asked == Asked::Resistance && t.part.id.rfind("r", 0) != 0) continue;
          if (a.asked == Asked::Lit && t.part.id != "l") continue;
          if (a.asked == Asked::TotalResistance && &t != &f.targets.front()) continue;
          if (t.part.id == change.gone) continue;
          const std::string question = change.words.empty() ? fill(a.text, t.words) + "?"
                                       : (&change - f.changes.data()) % 2 ? fill(a.text, t.words) + " " + change.words + "?"
                                                                          : change.words + ", " + fill(a.text, t.words) + "?";
          const std::string answer = answerChat({{"user", question}}, study);
          const std::string want = expected(after, a.asked, t.part);
          const bool ok = answer.find(want) != std::string::npos && answer.find(change.said) != std::string::npos && answer.find("didn't understand") == std::string::npos &&
                          answer.find("ingular") == std::string::npos;
          if (!ok) ++failures;
          EXPECT_TRUE(ok) << question << "\n  want: " << want << "\n  answer: " << answer;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vw
