// Changes made on a copy of the studied circuit.
#include "assist/circuit_changes.h"

#include <algorithm>
#include <functional>
#include <map>

#include "assist/part_words.h"
#include "assist/sensor_conditions.h"
#include "model/catalogue.h"
#include "model/geometry.h"
#include "model/number_text.h"

namespace vw {

Circuit withoutPart(const CircuitStudy& study, size_t part) {
  ComponentList parts;
  WireList wires;
  std::vector<const std::string*> first(static_cast<size_t>(std::max(study.graph.nodeCount, 0)), nullptr);
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (i == part) continue;
    parts.push_back(study.parts()[i]);
    const Component& c = *study.parts()[i];
    for (size_t t = 0; t < c.terminals.size() && t < study.graph.terminalCount(i); ++t) {
      const int node = study.graph.node(i, t);
      if (node < 0 || static_cast<size_t>(node) >= first.size()) continue;
      if (!first[static_cast<size_t>(node)]) {
        first[static_cast<size_t>(node)] = &c.terminals[t].id;
        continue;
      }
      auto w = std::make_shared<Wire>();
      w->id = "w" + std::to_string(wires.size());
      w->fromTerminal = *first[static_cast<size_t>(node)];
      w->toTerminal = c.terminals[t].id;
      wires.push_back(std::move(w));
    }
  }
  return Circuit(std::move(parts), std::move(wires));
}

Circuit bridgedPart(const Circuit& circuit, const Component& part) {
  WireList wires = *circuit.wires;
  auto w = std::make_shared<Wire>();
  w->id = "what-if-wire-" + part.id;
  w->fromTerminal = part.terminals.at(0).id;
  w->toTerminal = part.terminals.at(1).id;
  wires.push_back(std::move(w));
  return Circuit(circuit.components, std::make_shared<const WireList>(std::move(wires)));
}

namespace {

Circuit withProperty(const Circuit& circuit, const std::string& id, std::string_view key, PropertyValue value) {
  ComponentList parts = *circuit.components;
  for (auto& p : parts) {
    if (p->id != id) continue;
    auto copy = std::make_shared<Component>(*p);
    copy->properties.set(key, std::move(value));
    p = copy;
  }
  return Circuit(std::make_shared<const ComponentList>(std::move(parts)), circuit.wires);
}

// The part's two leads swapped: every wire on one lead moves to the other.
Circuit reversedPart(const Circuit& circuit, const Component& part) {
  const std::string& a = part.terminals.at(0).id;
  const std::string& b = part.terminals.at(1).id;
  WireList wires;
  for (const auto& w : *circuit.wires) {
    auto copy = std::make_shared<Wire>(*w);
    for (std::string* end : {&copy->fromTerminal, &copy->toTerminal}) {
      if (*end == a) *end = b;
      else if (*end == b) *end = a;
    }
    wires.push_back(std::move(copy));
  }
  return Circuit(circuit.components, std::make_shared<const WireList>(std::move(wires)));
}

// A new part of the type beside an old one: in series (the old part's second lead's wires move to the
// new part's second lead, and a wire joins the two) or in parallel (wires from its leads to the old part's).
Circuit addedPart(const Circuit& circuit, const Component& old, std::string_view type, std::optional<double> ohms, bool parallel) {
  Component made = createComponent("what-if-" + std::string(type), type, old.x, old.y, 0);
  for (size_t k = 0; k < made.terminals.size(); ++k) made.terminals[k].id = made.id + "-t" + std::to_string(k);
  if (ohms && made.properties.number("resistance")) made.properties.set("resistance", *ohms);
  ComponentList parts = *circuit.components;
  parts.push_back(std::make_shared<const Component>(made));
  WireList wires;
  const std::string& oldEnd = old.terminals.at(1).id;
  for (const auto& w : *circuit.wires) {
    auto copy = std::make_shared<Wire>(*w);
    if (!parallel) {
      for (std::string* end : {&copy->fromTerminal, &copy->toTerminal}) {
        if (*end == oldEnd) *end = made.terminals.at(1).id;
      }
    }
    wires.push_back(std::move(copy));
  }
  const auto join = [&](const std::string& a, const std::string& b) {
    auto w = std::make_shared<Wire>();
    w->id = "what-if-wire-" + std::to_string(wires.size());
    w->fromTerminal = a;
    w->toTerminal = b;
    wires.push_back(std::move(w));
  };
  if (parallel) {
    join(old.terminals.at(0).id, made.terminals.at(0).id);
    join(oldEnd, made.terminals.at(1).id);
  } else {
    join(oldEnd, made.terminals.at(0).id);
  }
  return Circuit(std::make_shared<const ComponentList>(std::move(parts)), std::make_shared<const WireList>(std::move(wires)));
}

// The terminals joined to each terminal by wires: its net, named by one of its terminals.
std::map<std::string, std::string> netsOf(const Circuit& circuit) {
  std::map<std::string, std::string> parent;
  const std::function<std::string(const std::string&)> root = [&](const std::string& t) -> std::string {
    auto it = parent.find(t);
    if (it == parent.end() || it->second == t) return t;
    return it->second = root(it->second);
  };
  for (const auto& part : *circuit.components) {
    for (const auto& t : part->terminals) parent.emplace(t.id, t.id);
  }
  for (const auto& w : *circuit.wires) parent[root(w->fromTerminal)] = root(w->toTerminal);
  std::map<std::string, std::string> out;
  for (const auto& [t, p] : parent) out[t] = root(t);
  return out;
}

// An LED on a branch of its own: the resistor in series with it alone on its anode, when another LED
// shares its cathode's net (the LEDs stand side by side). Nothing for an LED in a single loop.
const Component* branchResistorOf(const Circuit& circuit, const Component& led) {
  if (led.terminals.size() != 2) return nullptr;
  const auto nets = netsOf(circuit);
  const auto netOf = [&](const std::string& t) { auto it = nets.find(t); return it == nets.end() ? t : it->second; };
  const std::string anode = netOf(led.terminals[0].id), cathode = netOf(led.terminals[1].id);
  size_t onAnode = 0, ledsOnCathode = 0;
  const Component* resistor = nullptr;
  for (const auto& part : *circuit.components) {
    for (size_t k = 0; k < part->terminals.size(); ++k) {
      const std::string net = netOf(part->terminals[k].id);
      if (net == anode) {
        ++onAnode;
        if (part->type == "resistor" && part->terminals.size() == 2) resistor = part.get();
      }
      if (net == cathode && k == 1 && part->type == led.type) ++ledsOnCathode;
    }
  }
  return onAnode == 2 && ledsOnCathode >= 2 ? resistor : nullptr;
}

// Another LED on a branch of its own beside the old one: a copy of its resistor from the same
// supply side, and a copy of the LED back to the same return.
Circuit addedBranch(const Circuit& circuit, const Component& led, const Component& resistor) {
  const std::string anode = led.terminals[0].id;
  const auto nets = netsOf(circuit);
  const std::string far = nets.at(resistor.terminals[0].id) == nets.at(anode) ? resistor.terminals[1].id : resistor.terminals[0].id;
  Component r = resistor, l = led;
  r.id = "what-if-resistor";
  l.id = "what-if-led";
  for (Component* made : {&r, &l}) {
    for (size_t k = 0; k < made->terminals.size(); ++k) made->terminals[k].id = made->id + "-t" + std::to_string(k);
  }
  ComponentList parts = *circuit.components;
  parts.push_back(std::make_shared<const Component>(r));
  parts.push_back(std::make_shared<const Component>(l));
  WireList wires = *circuit.wires;
  const auto join = [&](const std::string& a, const std::string& b) {
    auto w = std::make_shared<Wire>();
    w->id = "what-if-wire-" + std::to_string(wires.size());
    w->fromTerminal = a;
    w->toTerminal = b;
    wires.push_back(std::move(w));
  };
  join(far, r.terminals[0].id);
  join(r.terminals[1].id, l.terminals[0].id);
  join(l.terminals[1].id, led.terminals[1].id);
  return Circuit(std::make_shared<const ComponentList>(std::move(parts)), std::make_shared<const WireList>(std::move(wires)));
}

// The part swapped for one of another type on the same leads, with that type's own values.
Circuit swappedPart(const Circuit& circuit, const Component& old, std::string_view type, std::optional<double> ohms) {
  Component made = createComponent(old.id, type, old.x, old.y, 0);
  made.rotation = old.rotation;
  for (size_t k = 0; k < made.terminals.size() && k < old.terminals.size(); ++k) made.terminals[k].id = old.terminals[k].id;
  if (ohms && made.properties.number("resistance")) made.properties.set("resistance", *ohms);
  ComponentList parts = *circuit.components;
  for (auto& p : parts) {
    if (p->id == old.id) p = std::make_shared<const Component>(made);
  }
  return Circuit(std::make_shared<const ComponentList>(std::move(parts)), circuit.wires);
}

bool fitsChange(const ChangeSlot& change, std::string_view type) {
  const PartRole role = partRole(type);
  switch (change.kind) {
    case ChangeKind::Close:
    case ChangeKind::Open: return role == PartRole::Switch || role == PartRole::Protection;
    case ChangeKind::Value:
      if (change.type == "ultrasonic") return type == "ultrasonic";
      if (change.type.empty() && !change.value) return false;
      return isResistanceBased(type) && role != PartRole::Meter && (change.type.empty() || change.type == type ||
                                                                    partRole(change.type) == role);
    case ChangeKind::Supply: return role == PartRole::Source && isVoltageBased(type);
    case ChangeKind::Colour: return type == "led";
    case ChangeKind::Condition: return sensorSetting(type, change.condition).has_value();
    case ChangeKind::Remove:
    case ChangeKind::Bridge:
    case ChangeKind::Reverse: return change.type.empty() || type == change.type;
    case ChangeKind::Add: return type == change.type;
    case ChangeKind::Swap: return type == change.type && !change.with.empty() && change.with != change.type;
    default: return false;
  }
}

}  // namespace

Circuit switchedPart(const Circuit& circuit, size_t part, bool closed) {
  return withProperty(circuit, (*circuit.components)[part]->id, "closed", closed);
}

ChangeOutcome applyChanges(const CircuitStudy& study, const std::vector<ChangeSlot>& changes, const std::vector<size_t>& named) {
  ChangeOutcome out;
  if (changes.empty() || study.empty()) return out;
  const auto& parts = study.parts();
  struct Placed {
    const ChangeSlot* change;
    size_t part;
  };
  // A value given with a sensor's condition ("when it gets hot it drops to 2k") is that sensor's value.
  std::vector<ChangeSlot> merged;
  std::string conditionType;
  for (const auto& change : changes) {
    if (change.kind != ChangeKind::Condition) continue;
    conditionType = change.type;
    for (size_t i = 0; i < parts.size() && conditionType.empty(); ++i) {
      if (sensorSetting(parts[i]->type, change.condition)) conditionType = parts[i]->type;
    }
  }
  const bool valued = std::any_of(changes.begin(), changes.end(), [](const ChangeSlot& c) { return c.kind == ChangeKind::Value && c.value; });
  // "Add another 1k resistor", "swap the LED for a 100 ohm resistor": the value is the new part's.
  std::optional<double> newPartOhms;
  const bool makesPart = std::any_of(changes.begin(), changes.end(), [](const ChangeSlot& c) {
    return (c.kind == ChangeKind::Add && !c.type.empty()) || (c.kind == ChangeKind::Swap && !c.with.empty());
  });
  for (auto change : changes) {
    if (makesPart && change.kind == ChangeKind::Value && change.value && !newPartOhms) {
      newPartOhms = change.value;
      continue;
    }
    if (valued && change.kind == ChangeKind::Condition) continue;
    if (change.kind == ChangeKind::Value && !conditionType.empty()) change.type = conditionType;
    merged.push_back(change);
  }
  // Of several parts, the one highest ("top") or lowest in voltage.
  const auto byPlace = [&](const std::vector<size_t>& candidates, const std::string& place) {
    const auto highest = [&](size_t part) {
      double v = -1e300;
      for (size_t t = 0; t < parts[part]->terminals.size(); ++t) v = std::max(v, terminalVoltage(study, part, t).value_or(-1e300));
      return v;
    };
    return *std::max_element(candidates.begin(), candidates.end(), [&](size_t a, size_t b) {
      return place == "top" ? highest(a) < highest(b) : highest(a) > highest(b);
    });
  };
  std::vector<Placed> placed;
  for (const auto& change : merged) {
    // Changes this copy cannot make (adding or swapping a part, a sketch edit) are left out; with
    // nothing else to make, the question goes to other answers.
    if ((change.kind == ChangeKind::Add && change.type.empty()) || (change.kind == ChangeKind::Swap && change.with.empty()) ||
        change.kind == ChangeKind::SketchDelay) {
      continue;
    }
    // Taking out, bridging or turning round a part the question does not name is nothing to make:
    // "blink without delay" removes no part.
    const bool partChange = change.kind == ChangeKind::Remove || change.kind == ChangeKind::Bridge || change.kind == ChangeKind::Reverse;
    if (partChange && change.type.empty() && named.empty()) continue;
    std::vector<size_t> candidates;
    // A change with its own place ("if the bottom one was 1k") goes by the place, not the parts named.
    for (const size_t i : change.place.empty() ? named : std::vector<size_t>{}) {
      if (fitsChange(change, parts[i]->type) && (change.type.empty() || change.kind == ChangeKind::Close ||
                                                 change.kind == ChangeKind::Open || parts[i]->type == change.type ||
                                                 change.kind == ChangeKind::Value)) {
        candidates.push_back(i);
      }
    }
    // "Take the green LED out": of the parts named, the one of that colour.
    if (partChange && !change.colour.empty() && candidates.size() > 1) {
      std::vector<size_t> coloured;
      for (const size_t i : candidates) {
        if (parts[i]->type == "led" && parts[i]->properties.text("color") && *parts[i]->properties.text("color") == change.colour) coloured.push_back(i);
      }
      if (!coloured.empty()) candidates = coloured;
    }
    if (candidates.empty()) {
      for (size_t i = 0; i < parts.size(); ++i) {
        if (!fitsChange(change, parts[i]->type)) continue;
        if (!change.type.empty() && parts[i]->type != change.type && change.kind != ChangeKind::Close &&
            change.kind != ChangeKind::Open && change.kind != ChangeKind::Value && change.kind != ChangeKind::Supply &&
            change.kind != ChangeKind::Condition) {
          continue;
        }
        candidates.push_back(i);
      }
      // Of several switches, the one the change would move.
      if (candidates.size() > 1 && change.condition != "toggle" && (change.kind == ChangeKind::Close || change.kind == ChangeKind::Open)) {
        std::vector<size_t> moving;
        for (const size_t i : candidates) {
          if (parts[i]->properties.boolean("closed").value_or(true) != (change.kind == ChangeKind::Close)) moving.push_back(i);
        }
        if (moving.size() == 1) candidates = moving;
      }
      if (candidates.size() > 1 && !change.place.empty() && study.solve.converged) candidates = {byPlace(candidates, change.place)};
      // A part of a kind the circuit lacks goes beside the other part named, or else the first lamp.
      if (candidates.empty() && change.kind == ChangeKind::Add) {
        for (const size_t i : named) {
          if (parts[i]->terminals.size() == 2 && partRole(parts[i]->type) != PartRole::Source && candidates.empty()) candidates.push_back(i);
        }
        for (size_t i = 0; i < parts.size() && candidates.empty(); ++i) {
          if (partRole(parts[i]->type) == PartRole::Indicator && parts[i]->terminals.size() == 2) candidates.push_back(i);
        }
      }
      if (candidates.size() > 1 && change.kind == ChangeKind::Add) candidates.resize(1);
      if (candidates.size() > 1) {
        std::string list;
        for (size_t k = 0; k < candidates.size() && k < 4; ++k) list += (k ? (k + 1 == candidates.size() ? " or " : ", ") : "") + partName(study, candidates[k]);
        out.problem = "Which one do you mean: " + list + "? Name it (for example \"" + partName(study, candidates[0]) + "\") and I'll work it out.";
        return out;
      }
    } else if (candidates.size() > 1 && !change.place.empty() && study.solve.converged) {
      candidates = {byPlace(candidates, change.place)};
    } else {
      candidates.resize(1);
    }
    if (candidates.empty()) continue;
    placed.push_back({&change, candidates.front()});
  }
  if (placed.empty()) return out;
  AppliedChanges applied;
  // Removals first, while the study's nodes still describe the circuit; the rest go by part id.
  std::vector<std::string> removedIds;
  Circuit circuit = study.circuit;
  for (const auto& p : placed) {
    if (p.change->kind != ChangeKind::Remove) continue;
    if (!removedIds.empty()) return out;  // one removal at a time
    circuit = withoutPart(study, p.part);
    removedIds.push_back(parts[p.part]->id);
  }
  for (const auto& p : placed) {
    const Component& c = *parts[p.part];
    const std::string name = partName(study, p.part);
    const ChangeSlot& change = *p.change;
    applied.parts.push_back(p.part);
    switch (change.kind) {
      case ChangeKind::Remove:
        applied.said.push_back("take " + name + " out and leave a gap");
        break;
      case ChangeKind::Close:
      case ChangeKind::Open: {
        // "Flip the switch": the other way from how it is.
        const bool closing = change.condition == "toggle" ? !c.properties.boolean("closed").value_or(true) : change.kind == ChangeKind::Close;
        circuit = withProperty(circuit, c.id, "closed", closing);
        const bool button = c.type == "pushbutton";
        const bool protection = partRole(c.type) == PartRole::Protection;
        if (protection) {
          applied.said.push_back(closing ? (c.type == "fuse" ? "replace " + name : "reset " + name)
                                         : (c.type == "fuse" ? "let " + name + " blow" : "trip " + name));
        } else {
          applied.said.push_back(closing ? (button ? "press " : "close ") + name : (button ? "let go of " : "open ") + name);
        }
        break;
      }
      case ChangeKind::Value: {
        std::optional<double> value = change.value;
        if (!value && (change.condition == "x2" || change.condition == "x0.5")) {
          const auto now = c.properties.number("resistance");
          if (now) value = *now * (change.condition == "x2" ? 2.0 : 0.5);
        }
        if (!value) return out;
        if (c.type == "ultrasonic") {
          circuit = withProperty(circuit, c.id, "distance", *value);
          applied.said.push_back("put the object " + formatNumber(*value) + " cm from " + name);
          break;
        }
        circuit = withProperty(circuit, c.id, "resistance", *value);
        applied.said.push_back("use " + formatOhms(*value) + " for " + name);
        break;
      }
      case ChangeKind::Supply:
        if (!change.value) return out;
        circuit = withProperty(circuit, c.id, "voltage", *change.value);
        applied.said.push_back("use a " + formatVolts(*change.value) + " " + partKind(c.type) + " in place of " + name);
        break;
      case ChangeKind::Colour:
        circuit = withProperty(circuit, c.id, "color", change.colour);
        applied.said.push_back("use a " + change.colour + " LED in place of " + name);
        break;
      case ChangeKind::Condition: {
        const auto setting = sensorSetting(c.type, change.condition);
        if (!setting) return out;
        circuit = withProperty(circuit, c.id, "resistance", setting->ohms);
        applied.said.push_back("have " + name + " " + setting->said);
        break;
      }
      case ChangeKind::Bridge:
        if (c.terminals.size() < 2) return out;
        circuit = bridgedPart(circuit, c);
        applied.said.push_back("put a wire across " + name);
        break;
      case ChangeKind::Add: {
        if (c.terminals.size() != 2) return out;
        const bool parallel = change.with == "parallel";
        const std::string kind = partKind(change.type);
        // LEDs on branches of their own: the new one gets a branch and a resistor of its own, as they have.
        if (change.type == c.type && !parallel && !newPartOhms) {
          if (const Component* resistor = branchResistorOf(circuit, c)) {
            const std::string ohms = formatOhms(resistor->properties.number("resistance").value_or(0));
            circuit = addedBranch(circuit, c, *resistor);
            applied.said.push_back("add another " + kind + " on a branch of its own beside " + name + ", with its own " + ohms +
                                   " resistor, as the others are wired");
            break;
          }
        }
        circuit = addedPart(circuit, c, change.type, newPartOhms, parallel);
        applied.said.push_back("add " + (newPartOhms ? "a " + formatOhms(*newPartOhms) + " " : "another ") + kind +
                               (parallel ? " in parallel with " : " in series with ") + name);
        break;
      }
      case ChangeKind::Swap: {
        if (c.terminals.size() != 2 || createComponent("probe", change.with, 0, 0, 0).terminals.size() != 2) return out;
        const std::string kind = partKind(change.with);
        const bool vowel = !kind.empty() && std::string_view("aeiouAEIOU").find(kind[0]) != std::string_view::npos;
        circuit = swappedPart(circuit, c, change.with, newPartOhms);
        applied.said.push_back("swap " + name + " for " + (newPartOhms ? "a " + formatOhms(*newPartOhms) + " " : vowel ? "an " : "a ") + kind);
        break;
      }
      case ChangeKind::Reverse:
        if (c.terminals.size() != 2) return out;
        circuit = reversedPart(circuit, c);
        applied.said.push_back("turn " + name + " round");
        break;
      default:
        return out;
    }
  }
  applied.circuit = std::move(circuit);
  out.applied = std::move(applied);
  return out;
}

}  // namespace vw
