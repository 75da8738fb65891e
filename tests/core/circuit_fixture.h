// Small circuit builders shared by the core tests.
#pragma once

#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/circuit.h"
#include "model/geometry.h"

namespace vw::test {

// Builds a document part by part, wiring terminals by component index.
class CircuitBuilder {
 public:
  // Adds a part of the type with id "<type><n>" (or the given id) and its default properties.
  CircuitBuilder& add(const std::string& type, const std::string& id = "") {
    const std::string cid = id.empty() ? type + std::to_string(components_.size()) : id;
    components_.push_back(createComponent(cid, type, 40.0 * static_cast<double>(components_.size()), 0, 0));
    return *this;
  }
  template <class V>
  CircuitBuilder& set(const std::string& key, V value) {
    components_.back().properties.set(key, PropertyValue(value));
    return *this;
  }
  // Wires terminal ta of component a to terminal tb of component b.
  CircuitBuilder& wire(size_t a, size_t ta, size_t b, size_t tb) {
    Wire w;
    w.id = "w" + std::to_string(wires_.size());
    w.fromTerminal = components_.at(a).terminals.at(ta).id;
    w.toTerminal = components_.at(b).terminals.at(tb).id;
    wires_.push_back(std::move(w));
    return *this;
  }
  // Wires a chain of (component, terminal) pairs into a loop: each pair's
  // terminal 1 to the next pair's terminal 0, the last back to the first.
  CircuitBuilder& loop(std::vector<size_t> parts) {
    for (size_t i = 0; i < parts.size(); ++i) wire(parts[i], 1, parts[(i + 1) % parts.size()], 0);
    return *this;
  }
  const Terminal& terminal(size_t component, size_t index) const { return components_.at(component).terminals.at(index); }
  const Terminal& terminal(size_t component, const std::string& label) const {
    for (const auto& t : components_.at(component).terminals) {
      if (t.label == label) return t;
    }
    throw std::runtime_error("no terminal " + label);
  }
  Circuit build() const {
    ComponentList cs;
    for (const auto& c : components_) cs.push_back(std::make_shared<const Component>(c));
    WireList ws;
    for (const auto& w : wires_) ws.push_back(std::make_shared<const Wire>(w));
    return Circuit(std::move(cs), std::move(ws));
  }

 private:
  std::vector<Component> components_;
  std::vector<Wire> wires_;
};

}  // namespace vw::test
