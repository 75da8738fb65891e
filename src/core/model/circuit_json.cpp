// The JSON form of circuit documents: reading and writing components, terminals and wires.
#include "model/circuit_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>
#include <variant>

namespace vw {

namespace {

// Turns circuits into JSON text and back, with two ways of reading and one of writing.
// parseCircuit first runs an event-driven state machine over the text, which fills components and
// wires directly. If that refuses, the text is parsed into a Json tree and read again, and this
// second path also keeps unknown keys, nested property values and scope traces, and words the
// errors. Writing builds a Json tree from the circuit and dumps it. Both readers must treat a
// missing or mistyped value alike, so a change of leniency in one needs the same change in the
// other.
double numberOr(const Json& obj, const char* key, double fallback) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_number()) return it->get<double>();
  return fallback;
}

// Reads an optional text field; fails when the key is present with another kind of value.
bool readText(const Json& obj, const char* key, std::string& out) {
  // A missing key succeeds and leaves out as it was, so callers keep the default; only a present
  // value of another kind fails.
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Copies the value into its own allocation, so a property that holds it doesn't depend on the
// parsed tree staying alive.
JsonValuePtr share(const Json& v) { return std::make_shared<const Json>(v); }

// Integers also become doubles, so whole numbers beyond 2^53 may lose their last digits. Null,
// lists and objects match none of the tests and are kept as shared JSON values.
PropertyValue propertyFromJson(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_string()) return v.get<std::string>();
  return share(v);
}

Json propertyToJson(const PropertyValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return Json(*d);
  if (const auto* b = std::get_if<bool>(&v)) return Json(*b);
  if (const auto* s = std::get_if<std::string>(&v)) return Json(*s);
  const auto& j = std::get<JsonValuePtr>(v);
  // A null pointer is written as JSON null instead of being dereferenced.
  return j ? *j : Json();
}

// Reads a plain circuit document straight from its text, without building a
// JSON value for it: components and wires with only the keys this version
// writes, and properties that are numbers, booleans or texts. Anything else
// (unknown keys, a value of the wrong kind, a repeated key, a syntax error)
// stops it, and the general reader takes the text instead, so both read the
// same documents the same way and the general reader names every fault.
class PlainDocumentReader : public nlohmann::json_sax<Json> {
 public:
  // Success needs both an accepted parse and the Done state. The lists are moved out at the end,
  // so one reader serves one document.
  template <typename Iterator>
  std::optional<Circuit> read(Iterator first, Iterator last) {
    if (!Json::sax_parse(std::move(first), std::move(last), this) || at_ != At::Done) return std::nullopt;
    return Circuit(std::move(components_), std::move(wires_));
  }

  // Null takes the same route as other values: scalar ignores it for a coordinate or nodeId, but
  // refuses it for an id or inside properties.
  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
  // Passes the address of the parser's own string so that scalar can move the text out without a
  // copy. The pointer is good only during this call.
  bool string(string_t& value) override { return scalar(&value); }
  bool binary(binary_t&) override { return false; }
  // Returning false ends the parse without an exception, and read then gives nothing.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool key(string_t& key) override {
    // A name's position in its list is both its bit in the seen mask and its KeyIndex value.
    // Reordering a list means changing the enum and the masks in end_object with it.
    static constexpr std::string_view ROOT_KEYS[] = {"components", "wires"};
    static constexpr std::string_view COMPONENT_KEYS[] = {"id", "type", "x", "y", "rotation", "terminals", "properties"};
    static constexpr std::string_view TERMINAL_KEYS[] = {"id", "componentId", "x", "y", "nodeId", "label"};
    static constexpr std::string_view WIRE_KEYS[] = {"id", "fromTerminal", "toTerminal"};
    switch (at_) {
      case At::Root: return mark(ROOT_KEYS, key, rootSeen_);
      case At::Component: return mark(COMPONENT_KEYS, key, componentSeen_);
      case At::Terminal: return mark(TERMINAL_KEYS, key, terminalSeen_);
      case At::Wire: return mark(WIRE_KEYS, key, wireSeen_);
      case At::Properties:
        // Property names are free, so there is no list to check against; the name waits here until
        // scalar receives its value.
        key_ = key;
        return true;
      default: return false;
    }
  }

  bool start_object(std::size_t) override {
    switch (at_) {
      case At::Start:
        at_ = At::Root;
        return true;
      case At::ComponentList:
        // The previous component was moved away in end_object, and its mask is still set. Without
        // both resets the new entry could start with leftovers, and its first "id" would count as
        // a repeat.
        component_ = Component();
        componentSeen_ = 0;
        at_ = At::Component;
        return true;
      case At::TerminalList:
        terminal_ = Terminal();
        terminalSeen_ = 0;
        at_ = At::Terminal;
        return true;
      case At::WireList:
        wire_ = Wire();
        wireSeen_ = 0;
        at_ = At::Wire;
        return true;
      case At::Component:
        // keyIndex_ still names the key just read, so an object is accepted here only as the value
        // of "properties".
        if (keyIndex_ != PROPERTIES) return false;
        at_ = At::Properties;
        return true;
      default:
        return false;
    }
  }

  bool end_object() override {
    switch (at_) {
      case At::Root:
        at_ = At::Done;
        return rootSeen_ == 0b11;  // both lists
      // "type" at index 1 is bit 0b10 and "terminals" at index 5 is bit 0b100000. A component with
      // only an id and a type has the mask 0b11, lacks the second bit and is refused.
      case At::Component:
        // The type and the terminals are required (bits of COMPONENT_KEYS).
        if ((componentSeen_ & 0b100010) != 0b100010) return false;
        components_.push_back(std::make_shared<const Component>(std::move(component_)));
        at_ = At::ComponentList;
        return true;
      case At::Terminal:
        // No key is required of a terminal, nor of a wire below; absent ones leave the field's
        // default, as readText does in the general reader.
        terminals_.push_back(std::move(terminal_));
        at_ = At::TerminalList;
        return true;
      case At::Properties:
        // The values went straight into component_, so only the state changes, and more component
        // keys may follow.
        at_ = At::Component;
        return true;
      case At::Wire:
        wires_.push_back(std::make_shared<const Wire>(std::move(wire_)));
        at_ = At::WireList;
        return true;
      default:
        return false;
    }
  }

  bool start_array(std::size_t) override {
    // State and index must be tested together, because the same index means different keys: 0 is
    // "components" at the root but "id" in a component.
    if (at_ == At::Root && keyIndex_ == COMPONENTS) {
      at_ = At::ComponentList;
    } else if (at_ == At::Root && keyIndex_ == WIRES) {
      at_ = At::WireList;
    } else if (at_ == At::Component && keyIndex_ == TERMINALS) {
      // After end_array the vector still holds the moved-from terminals of the previous component.
      // Clearing drops them but keeps the capacity for reuse.
      terminals_.clear();
      at_ = At::TerminalList;
    } else {
      return false;
    }
    return true;
  }

  bool end_array() override {
    if (at_ == At::TerminalList) {
      // Gathered first, so that each component's list is allocated once at its size.
      component_.terminals.assign(std::make_move_iterator(terminals_.begin()), std::make_move_iterator(terminals_.end()));
      at_ = At::Component;
    } else {
      // start_array lets in just three kinds of list, so what ends here is the component or wire
      // list, and both belong to the root.
      at_ = At::Root;
    }
    return true;
  }

 private:
  // Names the container being read. Each nested container has one fixed parent, so this single
  // value does the work of a stack.
  enum class At { Start, Root, ComponentList, Component, TerminalList, Terminal, Properties, WireList, Wire, Done };
  using Scalar = std::variant<std::nullptr_t, bool, double, std::string*>;

  // Where a key stands in its record's list of keys; the key of the value read next.
  enum KeyIndex : unsigned {
    // Values overlap between records and mean something only together with at_. The terminal's
    // nodeId (4) and the wire's toTerminal (2) have no names of their own and fall to the last
    // branches of scalar.
    COMPONENTS = 0, WIRES = 1,                                                     // root
    ID = 0, TYPE = 1, X = 2, Y = 3, ROTATION = 4, TERMINALS = 5, PROPERTIES = 6,  // component
    COMPONENT_ID = 1, LABEL = 5,                                                   // terminal (id, x, y as above)
    FROM_TERMINAL = 1,                                                             // wire (id as above)
  };

  template <size_t N>
  bool mark(const std::string_view (&known)[N], std::string_view key, unsigned& seen) {
    // A match at i sets bit i and remembers i for the value that follows: "terminals" in a
    // component is found at 5 and sets 0b100000. A name not in the list returns false, which hands
    // documents with extra keys to the general reader.
    for (size_t i = 0; i < N; ++i) {
      if (known[i] != key) continue;
      if (seen & (1u << i)) return false;  // a repeated key
      seen |= 1u << i;
      keyIndex_ = static_cast<unsigned>(i);
      return true;
    }
    return false;
  }

  static bool text(const Scalar& value, std::string& out) {
    if (!std::holds_alternative<std::string*>(value)) return false;
    out = std::move(*std::get<std::string*>(value));
    return true;
  }
  // A value of another kind leaves the field untouched rather than failing, the counterpart of
  // numberOr's fallback.
  static void number(const Scalar& value, double& out) {
    if (const auto* d = std::get_if<double>(&value)) out = *d;
  }

  // Stores a single value where the state and the last key say it belongs. Text fields refuse
  // other kinds, while number fields ignore them.
  bool scalar(const Scalar& value) {
    switch (at_) {
      case At::Component:
        switch (keyIndex_) {
          case ID: return text(value, component_.id);
          case TYPE: return text(value, component_.type);
          case X: number(value, component_.x); return true;
          case Y: number(value, component_.y); return true;
          case ROTATION: number(value, component_.rotation); return true;
          // What remains is "terminals" or "properties" given as a plain value. The first is
          // refused so that componentFromJson can report it; the second is skipped, as it is
          // there.
          default: return keyIndex_ != TERMINALS;
        }
      case At::Terminal:
        switch (keyIndex_) {
          case ID: return text(value, terminal_.id);
          case COMPONENT_ID: return text(value, terminal_.componentId);
          case X: number(value, terminal_.x); return true;
          case Y: number(value, terminal_.y); return true;
          // A label that isn't a text is dropped without failing, as in componentFromJson.
          case LABEL:
            if (std::holds_alternative<std::string*>(value)) terminal_.label = std::move(*std::get<std::string*>(value));
            return true;
          // This is nodeId: its value is read past and not stored, since componentToJson writes
          // null there.
          default: return true;
        }
      case At::Properties:
        if (const auto* d = std::get_if<double>(&value)) {
          component_.properties.set(key_, *d);
        } else if (const auto* b = std::get_if<bool>(&value)) {
          component_.properties.set(key_, *b);
        } else if (const auto* t = std::get_if<std::string*>(&value)) {
          component_.properties.set(key_, std::move(**t));
        } else {
          return false;  // kept as a JSON value: left to the general reader
        }
        return true;
      case At::Wire:
        // mark has let through only the three wire keys, so whatever is neither of these two is
        // toTerminal.
        if (keyIndex_ == ID) return text(value, wire_.id);
        if (keyIndex_ == FROM_TERMINAL) return text(value, wire_.fromTerminal);
        return text(value, wire_.toTerminal);
      // A plain value at the top level, directly under a root key or as an entry of a list fits no
      // circuit document.
      default:
        return false;
    }
  }

  At at_ = At::Start;
  std::string key_;  // a property's name
  unsigned keyIndex_ = 0;
  // Each level has its own mask because an outer one must survive while inner records are read:
  // componentSeen_ still has to hold "type" after a list of terminals. One keyIndex_ is enough, as
  // it is used only for the value right after its key.
  unsigned rootSeen_ = 0, componentSeen_ = 0, terminalSeen_ = 0, wireSeen_ = 0;
  Component component_;
  Terminal terminal_;
  std::vector<Terminal> terminals_;  // the current component's terminals so far
  Wire wire_;
  ComponentList components_;
  WireList wires_;
};

}  // namespace

std::optional<Circuit> readPlainCircuitDocument(std::string_view text) {
  try {
    return PlainDocumentReader().read(text.begin(), text.end());
  } catch (const std::exception&) {
    // Syntax errors already end quietly through parse_error; this turns other exceptions from the
    // read into the same empty result, so the caller falls back.
    return std::nullopt;
  }
}

namespace {

// Walks the text that a TextChunkSource hands out piece by piece, so that a
// document is read without holding its whole text. Copies share one position.
class ChunkIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The unread bytes are those from at up to end. Both start null and therefore equal, which makes
  // the first end test fetch the first piece.
  struct State {
    const TextChunkSource* source = nullptr;
    std::vector<char> buffer;
    const char* at = nullptr;
    const char* end = nullptr;
    bool exhausted = false;
  };

  ChunkIterator() = default;
  // The state is borrowed and must outlive each copy of the iterator.
  explicit ChunkIterator(State* state) : state_(state) {}

  // Doesn't fetch by itself: after a step past the last byte of a piece, a comparison with the end
  // iterator must come first, since that is what refills the buffer.
  reference operator*() const { return *state_->at; }
  ChunkIterator& operator++() {
    ++state_->at;
    return *this;
  }
  ChunkIterator operator++(int) {
    ChunkIterator was = *this;
    ++state_->at;
    return was;
  }
  // Tells only whether both sides are at the end, which is all a read up to a default-constructed
  // end iterator needs. Comparing may call the source.
  bool operator==(const ChunkIterator& other) const { return atEnd() == other.atEnd(); }

 private:
  bool atEnd() const {
    if (!state_) return true;
    // With a 65536-byte buffer, a source of 100000 bytes that fills all it can gives 65536, then
    // 34464, then 0. The 0 is remembered in exhausted, so the source isn't asked again after its
    // end.
    while (state_->at == state_->end) {
      if (state_->exhausted) return true;
      const std::size_t got = (*state_->source)(state_->buffer.data(), state_->buffer.size());
      if (got == 0) {
        state_->exhausted = true;
        return true;
      }
      state_->at = state_->buffer.data();
      state_->end = state_->at + got;
    }
    return false;
  }

  State* state_ = nullptr;
};

}  // namespace

std::optional<Circuit> readPlainCircuitDocument(const TextChunkSource& source) {
  try {
    ChunkIterator::State state;
    state.source = &source;
    // The buffer must not be empty: a source asked for 0 bytes can only answer 0, which reads as
    // the end of the text.
    state.buffer.resize(std::size_t{1} << 16);
    return PlainDocumentReader().read(ChunkIterator(&state), ChunkIterator());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Errors are worded as the tail of a sentence, for circuitFromJson to put the place in front:
// "component 2 has terminal 0 with an id that is not a text".
Expected<Component> componentFromJson(const Json& json) {
  if (!json.is_object()) return Error{"is not an object"};
  Component c;
  if (!readText(json, "id", c.id)) return Error{"has an id that is not a text"};
  // Not read with readText, which accepts a missing key; a component without a type must fail.
  auto type = json.find("type");
  if (type == json.end() || !type->is_string()) return Error{"has a type that is not a text"};
  c.type = type->get<std::string>();
  c.x = numberOr(json, "x", 0);
  c.y = numberOr(json, "y", 0);
  c.rotation = numberOr(json, "rotation", 0);

  auto terminals = json.find("terminals");
  if (terminals == json.end() || !terminals->is_array()) return Error{"has terminals that are not a list"};
  c.terminals.reserve(terminals->size());
  for (size_t i = 0; i < terminals->size(); ++i) {
    const Json& tj = (*terminals)[i];
    const std::string where = "has terminal " + std::to_string(i);
    if (!tj.is_object()) return Error{where + " that is not an object"};
    Terminal t;
    if (!readText(tj, "id", t.id)) return Error{where + " with an id that is not a text"};
    if (!readText(tj, "componentId", t.componentId)) return Error{where + " with a componentId that is not a text"};
    t.x = numberOr(tj, "x", 0);
    t.y = numberOr(tj, "y", 0);
    if (auto label = tj.find("label"); label != tj.end() && label->is_string()) t.label = label->get<std::string>();
    // Naming nodeId and label here keeps them out of the extra keys even when their value was not
    // used, so the writer doesn't append them a second time.
    t.extra = unknownKeys(tj, {"id", "componentId", "x", "y", "nodeId", "label"});
    c.terminals.push_back(std::move(t));
  }

  // Properties that aren't an object are ignored, and the component is read without any.
  if (auto props = json.find("properties"); props != json.end() && props->is_object()) {
    for (auto it = props->begin(); it != props->end(); ++it) c.properties.set(it.key(), propertyFromJson(it.value()));
  }
  c.extra = unknownKeys(json, {"id", "type", "x", "y", "rotation", "terminals", "properties"});
  return c;
}

// Can't fail the document: a missing or mistyped scope gives the empty list, and unreadable traces
// are skipped.
static ScopeTraceListPtr scopeFromJson(const Json& json) {
  auto scope = json.find("scope");
  if (scope == json.end() || !scope->is_array()) return emptyScopeTraceList();
  auto traces = std::make_shared<ScopeTraceList>();
  for (const Json& tj : *scope) {
    if (const auto trace = scopeTraceFromJson(tj)) {
      // The first of equal traces stays, and once the limit is reached later ones are ignored. The
      // limit also bounds the linear search for repeats.
      if (traces->size() < SCOPE_TRACE_LIMIT && std::find(traces->begin(), traces->end(), *trace) == traces->end())
        traces->push_back(*trace);
    }
  }
  return traces;
}

// Stops at the first faulty component or wire and returns no partial circuit. Unknown keys at the
// root are not collected, so writing the circuit back leaves them out.
Expected<Circuit> circuitFromJson(const Json& json) {
  if (!json.is_object()) return Error{"a circuit document must be a JSON object"};
  auto comps = json.find("components");
  auto wires = json.find("wires");
  if (comps == json.end() || !comps->is_array() || wires == json.end() || !wires->is_array()) {
    return Error{"a circuit document needs \"components\" and \"wires\" lists"};
  }
  ComponentList components;
  components.reserve(comps->size());
  for (size_t i = 0; i < comps->size(); ++i) {
    auto c = componentFromJson((*comps)[i]);
    if (!c) return Error{"component " + std::to_string(i) + " " + c.error()};
    components.push_back(std::make_shared<const Component>(std::move(*c)));
  }
  WireList wireList;
  wireList.reserve(wires->size());
  for (size_t i = 0; i < wires->size(); ++i) {
    const Json& wj = (*wires)[i];
    const std::string where = "wire " + std::to_string(i);
    if (!wj.is_object()) return Error{where + " is not an object"};
    Wire w;
    if (!readText(wj, "id", w.id) || !readText(wj, "fromTerminal", w.fromTerminal) ||
        !readText(wj, "toTerminal", w.toTerminal)) {
      return Error{where + " has an id or terminal that is not a text"};
    }
    w.extra = unknownKeys(wj, {"id", "fromTerminal", "toTerminal"});
    wireList.push_back(std::make_shared<const Wire>(std::move(w)));
  }
  return Circuit(std::make_shared<const ComponentList>(std::move(components)),
                 std::make_shared<const WireList>(std::move(wireList)), scopeFromJson(json));
}

Json componentToJson(const Component& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["type"] = c.type;
  j["x"] = numberToJson(c.x);
  j["y"] = numberToJson(c.y);
  j["rotation"] = numberToJson(c.rotation);
  Json terminals = Json::array();
  for (const auto& t : c.terminals) {
    Json tj = Json::object();
    tj["id"] = t.id;
    tj["componentId"] = t.componentId;
    tj["x"] = numberToJson(t.x);
    tj["y"] = numberToJson(t.y);
    tj["nodeId"] = nullptr;
    // Written only when set, so a terminal read without a label is written without one.
    if (t.label) tj["label"] = *t.label;
    appendExtraKeys(tj, t.extra);
    terminals.push_back(std::move(tj));
  }
  j["terminals"] = std::move(terminals);
  Json props = Json::object();
  for (const auto& [k, v] : c.properties.entries()) {
    // Numbers go through numberToJson rather than propertyToJson, so that they take the same form
    // as the coordinates.
    props[k] = std::holds_alternative<double>(v) ? numberToJson(std::get<double>(v)) : propertyToJson(v);
  }
  j["properties"] = std::move(props);
  appendExtraKeys(j, c.extra);
  return j;
}

Json wireToJson(const Wire& w) {
  Json j = Json::object();
  j["id"] = w.id;
  j["fromTerminal"] = w.fromTerminal;
  j["toTerminal"] = w.toTerminal;
  appendExtraKeys(j, w.extra);
  return j;
}

// The three lists are dereferenced without a null test, so a circuit must carry each of them, even
// if empty. This is why scopeFromJson returns an empty list and not null.
Json circuitToJson(const Circuit& circuit) {
  Json comps = Json::array();
  for (const auto& c : *circuit.components) comps.push_back(componentToJson(*c));
  Json wires = Json::array();
  for (const auto& w : *circuit.wires) wires.push_back(wireToJson(*w));
  Json j = Json::object();
  j["components"] = std::move(comps);
  j["wires"] = std::move(wires);
  // Left out when empty, so that a circuit without traces is written as before.
  if (!circuit.scope->empty()) {
    Json scope = Json::array();
    for (const auto& trace : *circuit.scope) scope.push_back(scopeTraceToJson(trace));
    j["scope"] = std::move(scope);
  }
  return j;
}

std::optional<ScopeTrace> scopeTraceFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto id = json.find("componentId");
  if (id == json.end() || !id->is_string()) return std::nullopt;
  ScopeTrace trace;
  trace.componentId = id->get<std::string>();
  // A pin decides the trace alone: with both "pin" and "quantity": "current", the result is the
  // voltage at that pin. A pin that isn't a text drops the trace instead of falling back to the
  // quantity.
  if (auto pin = json.find("pin"); pin != json.end()) {
    if (!pin->is_string()) return std::nullopt;
    trace.pin = pin->get<std::string>();
    trace.quantity = ScopeQuantity::Voltage;
    return trace;
  }
  auto quantity = json.find("quantity");
  if (quantity == json.end() || !quantity->is_string()) return std::nullopt;
  if (*quantity == "current") {
    trace.quantity = ScopeQuantity::Current;
  } else if (*quantity == "voltage") {
    trace.quantity = ScopeQuantity::Voltage;
  } else {
    return std::nullopt;
  }
  return trace;
}

Json scopeTraceToJson(const ScopeTrace& trace) {
  Json j = Json::object();
  j["componentId"] = trace.componentId;
  // A trace with a pin is written without its quantity, because scopeTraceFromJson sets voltage
  // whenever it finds a pin.
  if (trace.pin) {
    j["pin"] = *trace.pin;
  } else {
    j["quantity"] = trace.quantity == ScopeQuantity::Current ? "current" : "voltage";
  }
  return j;
}

Expected<Circuit> parseCircuit(std::string_view text) {
  // An empty result is not yet an error. A document with a "scope" key, for one, is refused here
  // because the key is not in ROOT_KEYS, and is then read in full below.
  if (auto plain = readPlainCircuitDocument(text)) return std::move(*plain);
  auto json = parseJson(text);
  if (!json) return Error{json.error()};
  return circuitFromJson(*json);
}

std::string serializeCircuit(const Circuit& circuit) { return dumpJson(circuitToJson(circuit)); }

}  // namespace vw
