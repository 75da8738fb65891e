// The circuit document: property access and the shared empty lists.
#include "model/circuit.h"

#include <nlohmann/json.hpp>

namespace vw {

// Stores properties as an ordered list of key and value pairs and supplies the shared empty lists
// that circuits start from. The typed getters and set all search by key from the front, and set
// replaces in place, so a key occurs once. The getters never convert: a value of another kind
// counts as absent. Pointers from find and text lead into the list, so adding a property may
// invalidate them.
const PropertyValue* ComponentProperties::find(std::string_view key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::optional<double> ComponentProperties::number(std::string_view key) const {
  const PropertyValue* v = find(key);
  if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
  return std::nullopt;
}

std::optional<bool> ComponentProperties::boolean(std::string_view key) const {
  const PropertyValue* v = find(key);
  if (v && std::holds_alternative<bool>(*v)) return std::get<bool>(*v);
  return std::nullopt;
}

const std::string* ComponentProperties::text(std::string_view key) const {
  const PropertyValue* v = find(key);
  if (v && std::holds_alternative<std::string>(*v)) return &std::get<std::string>(*v);
  return nullptr;
}

void ComponentProperties::set(std::string_view key, PropertyValue value) {
  for (auto& [k, v] : entries_) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(key), std::move(value));
}

ComponentProperties ComponentProperties::with(std::string_view key, PropertyValue value) const {
  ComponentProperties copy = *this;
  copy.set(key, std::move(value));
  return copy;
}

// Order counts: the same pairs set in a different order compare unequal.
bool ComponentProperties::operator==(const ComponentProperties& other) const {
  if (entries_.size() != other.entries_.size()) return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& [ka, va] = entries_[i];
    const auto& [kb, vb] = other.entries_[i];
    if (ka != kb || va.index() != vb.index()) return false;
    if (const auto* ja = std::get_if<JsonValuePtr>(&va)) {
      const auto& jb = std::get<JsonValuePtr>(vb);
      // Shared or doubly null pointers match at once; otherwise contents are compared, and only
      // when both exist. Plain variant comparison would compare addresses.
      if (!(ja->get() == jb.get() || (*ja && jb && **ja == *jb))) return false;
    } else if (va != vb) {
      return false;
    }
  }
  return true;
}

const ComponentListPtr& emptyComponentList() {
  // Created once, on first use, so empty circuits share one pointer and compare as the same list.
  static const ComponentListPtr empty = std::make_shared<const ComponentList>();
  return empty;
}

const WireListPtr& emptyWireList() {
  static const WireListPtr empty = std::make_shared<const WireList>();
  return empty;
}

const ScopeTraceListPtr& emptyScopeTraceList() {
  static const ScopeTraceListPtr empty = std::make_shared<const ScopeTraceList>();
  return empty;
}

}  // namespace vw
