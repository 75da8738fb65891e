// The circuit document: components with their terminals and properties, and the wires between terminals.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vw {

// A JSON value kept as it was read, for keys this version does not know.
// Shared and never changed, so copies of a record cost a pointer.
using JsonValuePtr = std::shared_ptr<const nlohmann::ordered_json>;
using ExtraKeys = std::vector<std::pair<std::string, JsonValuePtr>>;

// One property value: a number, a boolean, a text, or any other JSON value a
// stored document brought along (kept so that it is written back unchanged).
using PropertyValue = std::variant<double, bool, std::string, JsonValuePtr>;

// Named values in the order in which they were first set.
class ComponentProperties {
 public:
  const PropertyValue* find(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  const std::string* text(std::string_view key) const;

  // Returns a copy with the key set; a new key goes last, an existing key keeps its place.
  ComponentProperties with(std::string_view key, PropertyValue value) const;
  void set(std::string_view key, PropertyValue value);

  const std::vector<std::pair<std::string, PropertyValue>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  bool operator==(const ComponentProperties& other) const;

 private:
  std::vector<std::pair<std::string, PropertyValue>> entries_;
};

struct Terminal {
  std::string id;
  std::string componentId;
  double x = 0;
  double y = 0;
  std::optional<std::string> label;
  ExtraKeys extra;
};

struct Component {
  std::string id;
  std::string type;
  double x = 0;
  double y = 0;
  double rotation = 0;
  std::vector<Terminal> terminals;
  ComponentProperties properties;
  ExtraKeys extra;
};

struct Wire {
  std::string id;
  std::string fromTerminal;
  std::string toTerminal;
  ExtraKeys extra;
};

// A value the scope plots over time: a part's current or the voltage across it,
// or, with a pin label, that board pin's voltage to the board's GND.
enum class ScopeQuantity { Current, Voltage };
struct ScopeTrace {
  std::string componentId;
  ScopeQuantity quantity = ScopeQuantity::Current;
  std::optional<std::string> pin;
  bool operator==(const ScopeTrace&) const = default;
};
inline constexpr size_t SCOPE_TRACE_LIMIT = 4;

using ComponentPtr = std::shared_ptr<const Component>;
using WirePtr = std::shared_ptr<const Wire>;
using ComponentList = std::vector<ComponentPtr>;
using WireList = std::vector<WirePtr>;
using ComponentListPtr = std::shared_ptr<const ComponentList>;
using WireListPtr = std::shared_ptr<const WireList>;
using ScopeTraceList = std::vector<ScopeTrace>;
using ScopeTraceListPtr = std::shared_ptr<const ScopeTraceList>;

// The shared empty lists: every empty circuit points at these.
const ComponentListPtr& emptyComponentList();
const WireListPtr& emptyWireList();
const ScopeTraceListPtr& emptyScopeTraceList();

// The circuit document. Lists are shared immutable values: an edit builds new
// lists that share the unchanged records, and "the same list" means the same pointer.
// The scope's traces travel with the document (an optional member of its JSON form).
struct Circuit {
  ComponentListPtr components = emptyComponentList();
  WireListPtr wires = emptyWireList();
  ScopeTraceListPtr scope = emptyScopeTraceList();

  Circuit() = default;
  Circuit(ComponentListPtr c, WireListPtr w, ScopeTraceListPtr s = nullptr)
      : components(c ? std::move(c) : emptyComponentList()), wires(w ? std::move(w) : emptyWireList()),
        scope(s ? std::move(s) : emptyScopeTraceList()) {}
  Circuit(ComponentList c, WireList w)
      : components(std::make_shared<const ComponentList>(std::move(c))),
        wires(std::make_shared<const WireList>(std::move(w))) {}
};

}  // namespace vw
