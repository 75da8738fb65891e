// Circuits the benchmarks solve: a learner-sized board of LEDs and resistor grids.
#pragma once

#include <string>
#include <vector>

#include "model/circuit.h"
#include "model/geometry.h"

namespace vw::bench {

// Joins terminals into junctions: the first terminal seen at a junction is
// wired to every later one.
class Junctions {
 public:
  explicit Junctions(size_t count) : first_(count, nullptr) {}
  void join(size_t junction, const Terminal& t, WireList& wires) {
    if (!first_[junction]) {
      first_[junction] = &t;
      return;
    }
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires.size());
    w->fromTerminal = first_[junction]->id;
    w->toTerminal = t.id;
    wires.push_back(std::move(w));
  }

 private:
  std::vector<const Terminal*> first_;
};

// k x k junctions joined by 100-ohm resistors, with a 5 V battery from the last
// corner (negative) to the first (positive). With `grounded`, a ground on the
// negative corner and a closed switch between two inner junctions: links of
// 10^6 siemens beside the resistors' 10^-2, as in a learner's real circuit.
inline Circuit resistorGrid(int k, bool grounded = false) {
  std::vector<std::shared_ptr<Component>> parts;
  parts.push_back(std::make_shared<Component>(createComponent("bat", "battery", 0, 0, 0)));
  std::vector<std::pair<int, int>> ends;  // junctions of each part after the battery
  for (int r = 0; r < k; ++r) {
    for (int c = 0; c < k; ++c) {
      if (c + 1 < k) ends.emplace_back(r * k + c, r * k + c + 1);
      if (r + 1 < k) ends.emplace_back(r * k + c, (r + 1) * k + c);
    }
  }
  for (size_t i = 0; i < ends.size(); ++i) {
    auto part = std::make_shared<Component>(createComponent("r" + std::to_string(i), "resistor", 0, 0, 0));
    part->properties.set("resistance", 100.0);
    parts.push_back(part);
  }
  if (grounded && k > 2) {
    parts.push_back(std::make_shared<Component>(createComponent("gnd", "ground", 0, 0, 0)));
    ends.emplace_back(k * k - 1, -1);  // the ground's terminal 1 stays unwired
    parts.push_back(std::make_shared<Component>(createComponent("sw", "switch", 0, 0, 0)));
    ends.emplace_back(k + 1, 2 * k + 2);
  }
  WireList wires;
  Junctions j(static_cast<size_t>(k * k));
  j.join(0, parts[0]->terminals[1], wires);
  j.join(static_cast<size_t>(k * k - 1), parts[0]->terminals[0], wires);
  for (size_t i = 0; i < ends.size(); ++i) {
    j.join(static_cast<size_t>(ends[i].first), parts[i + 1]->terminals[0], wires);
    if (ends[i].second >= 0) j.join(static_cast<size_t>(ends[i].second), parts[i + 1]->terminals[1], wires);
  }
  ComponentList components(parts.begin(), parts.end());
  return Circuit(std::move(components), std::move(wires));
}

// A 60-part learner circuit: a 9 V battery and a ground, 19 branches of switch,
// resistor and LED across the supply, and a voltmeter. The LEDs light on the
// second pass, so the solve takes two passes.
inline Circuit learnerCircuit() {
  static const char* COLOURS[] = {"red", "yellow", "green", "blue", "white", "rgb", "infrared"};
  std::vector<std::shared_ptr<Component>> parts;
  WireList wires;
  Junctions j(2 + 2 * 19);
  const auto add = [&](const std::string& id, const char* type) {
    parts.push_back(std::make_shared<Component>(createComponent(id, type, 0, 0, 0)));
    return parts.back();
  };
  auto bat = add("bat", "battery");
  bat->properties.set("voltage", 9.0);
  j.join(0, bat->terminals[1], wires);  // junction 0: supply +, junction 1: supply -
  j.join(1, bat->terminals[0], wires);
  j.join(1, add("gnd", "ground")->terminals[0], wires);
  for (size_t b = 0; b < 19; ++b) {
    const size_t mid1 = 2 + 2 * b, mid2 = mid1 + 1;
    auto sw = add("sw" + std::to_string(b), "switch");
    j.join(0, sw->terminals[0], wires);
    j.join(mid1, sw->terminals[1], wires);
    auto r = add("r" + std::to_string(b), "resistor");
    r->properties.set("resistance", 330.0);
    j.join(mid1, r->terminals[0], wires);
    j.join(mid2, r->terminals[1], wires);
    auto led = add("led" + std::to_string(b), "led");
    led->properties.set("color", std::string(COLOURS[b % 7]));
    j.join(mid2, led->terminals[0], wires);
    j.join(1, led->terminals[1], wires);
  }
  auto vm = add("vm", "voltmeter");
  j.join(0, vm->terminals[0], wires);
  j.join(1, vm->terminals[1], wires);
  ComponentList components(parts.begin(), parts.end());
  return Circuit(std::move(components), std::move(wires));
}

}  // namespace vw::bench
