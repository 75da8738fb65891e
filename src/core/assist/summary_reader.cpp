// Reading a circuit summary back into a circuit: the parts, their values and how their terminals share nodes.
#include "assist/summary_reader.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "assist/circuit_summary.h"
#include "model/catalogue.h"
#include "model/geometry.h"

namespace vw {

namespace {

// These texts are matched byte for byte, spaces and punctuation included, so a change to the
// summary's wording must be mirrored here or the reader rejects the text.
constexpr std::string_view EMPTY_LINE = "The circuit canvas is empty -- no components placed yet.";
constexpr std::string_view COUNT_SUFFIX = " component(s):";
constexpr std::string_view NODE_TABLE_HEADING = "Nodes with more than one component attached (i.e. wired together):";
constexpr std::string_view ID_OPEN = " (id ";
constexpr std::string_view VALUE_MARK = "), value: ";
constexpr std::string_view TERMINALS_MARK = ", terminals on nodes:";
constexpr std::string_view MORE_PREFIX = "... and ";

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The size check comes first because the subtraction would wrap when s is shorter than p.
// startsWith needs none: its substr just yields a shorter, unequal view.
bool endsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Accepts plain digits and nothing else: empty text, a sign, trailing characters such as "12a" or
// a number too big for size_t all give nullopt.
std::optional<size_t> readCount(std::string_view s) {
  size_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// "4.7 kΩ" -> 4700 for the unit "Ω"; prefixes k, M, m and µ scale.
std::optional<double> readQuantity(std::string_view text, std::string_view unit) {
  if (!endsWith(text, unit)) return std::nullopt;
  // The unit goes first so that the prefix is left at the end: "4.7 kΩ" becomes "4.7 k", then "4.7
  // " with scale 1000, then "4.7" once trimmed.
  text.remove_suffix(unit.size());
  double scale = 1;
  if (endsWith(text, "k")) {
    scale = 1e3;
    text.remove_suffix(1);
  } else if (endsWith(text, "M")) {
    scale = 1e6;
    text.remove_suffix(1);
  } else if (endsWith(text, "m")) {
    scale = 1e-3;
    text.remove_suffix(1);
  } else if (endsWith(text, "\u00B5")) {
    scale = 1e-6;
    // The micro sign takes more than one byte in UTF-8, so its own size is removed rather than 1.
    text.remove_suffix(std::string_view("\u00B5").size());
  }
  text = trimSpaces(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", hence the finiteness test. The end check refuses
  // leftovers such as "4.7x".
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value * scale;
}

// The type whose catalogue label is the text, or the text itself.
std::string typeOfLabel(std::string_view label) {
  for (const auto type : COMPONENT_TYPES) {
    if (componentLabel(type) == label) return std::string(type);
  }
  // An unknown label is no error: it becomes the type as it stands.
  return std::string(label);
}

// Lays the value label over the type's defaults, when it reads as that type's value.
void applyValue(Component& c, std::string_view value) {
  // Text that does not read as the type's quantity or state leaves the property untouched, so the
  // default set by the caller stays. An LED's colour is the exception: it is taken as written,
  // without a check.
  const std::string_view type = c.type;
  auto& p = c.properties;
  if (isResistanceBased(type)) {
    if (auto v = readQuantity(value, "\u03A9")) p.set("resistance", *v);
  } else if (isVoltageBased(type)) {
    if (auto v = readQuantity(value, "V")) p.set("voltage", *v);
  } else if (isCurrentBased(type)) {
    if (auto v = readQuantity(value, "A")) p.set("current", *v);
  } else if (type == "led") {
    p.set("color", std::string(value));
  } else if (isClosedBased(type)) {
    if (value == "closed" || value == "intact") p.set("closed", true);
    if (value == "open" || value == "blown" || value == "tripped") p.set("closed", false);
  } else if (type == "ultrasonic") {
    if (auto v = readQuantity(value, "cm")) p.set("distance", *v);
  }
}

// Positions in the component list and in that component's terminals. Indexes stay valid while both
// vectors grow and the component is moved into its shared pointer.
struct TerminalRef {
  size_t component;
  size_t terminal;
};

Error lineError(size_t lineNumber, std::string_view why) {
  return Error{"line " + std::to_string(lineNumber) + " of the summary " + std::string(why)};
}

}  // namespace

// Works in two passes: the component lines build the parts and record which terminals name each
// node, then those records become wires. The first malformed line ends the reading with an error,
// and no partial circuit is returned.
Expected<SummaryCircuit> readCircuitSummary(std::string_view text) {
  if (text.size() > SUMMARY_READER_MAX_BYTES) return Error{"the summary is too long"};
  std::vector<std::string_view> lines;
  // With "<=" the text after the last newline is still taken as a line, even when empty. A missing
  // newline makes end the text's size, so start then passes it and the loop stops.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(trimSpaces(text.substr(start, end - start)));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // From here on lines[0] exists. Blank lines at the start or in the middle are kept, so error
  // messages count lines as the text does.
  if (lines.empty()) return Error{"the summary is empty"};

  SummaryCircuit out;
  if (lines.size() == 1 && lines[0] == EMPTY_LINE) return out;
  if (!endsWith(lines[0], COUNT_SUFFIX)) return lineError(1, "is not the component count");
  const auto total = readCount(lines[0].substr(0, lines[0].size() - COUNT_SUFFIX.size()));
  if (!total) return lineError(1, "is not the component count");
  out.totalComponents = *total;

  ComponentList components;
  std::map<std::string, std::vector<TerminalRef>, std::less<>> nodes;
  // Node names in order of first appearance. The map sorts by text, which puts "n10" before "n2",
  // so walking it would number the wires differently.
  std::vector<std::string> nodeOrder;
  bool inNodeTable = false;
  for (size_t li = 1; li < lines.size(); ++li) {
    const std::string_view line = lines[li];
    if (line.empty()) continue;
    if (line == NODE_TABLE_HEADING) {
      inNodeTable = true;
      continue;
    }
    if (inNodeTable) {
      if (!startsWith(line, "- n")) return lineError(li + 1, "is not a node line");
      continue;  // the terminals already say which parts share each node
    }
    // The line standing for parts left out of the list is skipped, which is why the stated total
    // may exceed the parts read.
    if (startsWith(line, MORE_PREFIX)) continue;
    if (!startsWith(line, "- ")) return lineError(li + 1, "is not a component line");
    const std::string_view body = line.substr(2);
    const size_t idOpen = body.find(ID_OPEN);
    const size_t terminalsAt = body.rfind(TERMINALS_MARK);
    // The order check keeps the length computed for the middle below from wrapping when the
    // terminals mark comes before the id.
    if (idOpen == std::string_view::npos || terminalsAt == std::string_view::npos || terminalsAt < idOpen) {
      return lineError(li + 1, "is not a component line");
    }
    if (components.size() >= SUMMARY_COMPONENT_LIMIT) return lineError(li + 1, "lists too many components");

    // "{id}){value}" between the id's opening and the terminals.
    std::string_view middle = body.substr(idOpen + ID_OPEN.size(), terminalsAt - idOpen - ID_OPEN.size());
    std::string_view value;
    // The value mark starts with the bracket that closes the id, so "r1), value: 4.7 kΩ" splits
    // into "r1" and "4.7 kΩ". Without a value, "r1)" only loses its bracket.
    const size_t valueAt = middle.find(VALUE_MARK);
    if (valueAt != std::string_view::npos) {
      value = middle.substr(valueAt + VALUE_MARK.size());
      middle = middle.substr(0, valueAt);
    } else if (endsWith(middle, ")")) {
      middle.remove_suffix(1);
    } else {
      return lineError(li + 1, "is not a component line");
    }

    const size_t index = components.size();
    Component c;
    c.id = std::string(middle);
    c.type = typeOfLabel(body.substr(0, idOpen));
    c.properties = getDefaultProperties(c.type);
    if (!value.empty()) applyValue(c, value);

    std::string_view list = trimSpaces(body.substr(terminalsAt + TERMINALS_MARK.size()));
    while (!list.empty()) {
      const size_t comma = list.find(", ");
      std::string_view item = trimSpaces(list.substr(0, comma));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 2);
      if (c.terminals.size() >= SUMMARY_READER_MAX_TERMINALS) return lineError(li + 1, "lists too many terminals");
      Terminal t;
      // Splits at the last "=", so a label may itself contain one: "a=b=n3" gives label "a=b" on
      // node "n3". Without "=", the whole item is the node.
      const size_t eq = item.rfind('=');
      if (eq != std::string_view::npos) {
        t.label = std::string(item.substr(0, eq));
        item = item.substr(eq + 1);
      }
      if (item.size() < 2 || item[0] != 'n' || !readCount(item.substr(1))) {
        return lineError(li + 1, "names a terminal without a node");
      }
      // Built from positions, as in "s0-t1", so terminal ids stay unique even if the summary
      // repeats a component id.
      t.id = "s" + std::to_string(index) + "-t" + std::to_string(c.terminals.size());
      t.componentId = c.id;
      auto [it, fresh] = nodes.try_emplace(std::string(item));
      if (fresh) nodeOrder.push_back(it->first);
      // The terminal's index is the list's size before the push, so this must come before the
      // push_back below.
      it->second.push_back({index, c.terminals.size()});
      c.terminals.push_back(std::move(t));
    }
    // Terminals sit where the type's layout puts them, for anyone who draws the circuit.
    const auto pins = getTerminalPositions(c.type, 0, 0, 0);
    // Matched by index; terminals beyond the layout's positions keep their default coordinates.
    for (size_t ti = 0; ti < c.terminals.size() && ti < pins.size(); ++ti) {
      c.terminals[ti].x = pins[ti].x;
      c.terminals[ti].y = pins[ti].y;
    }
    components.push_back(std::make_shared<const Component>(std::move(c)));
  }
  // A larger total is fine, a smaller one contradicts the list.
  if (out.totalComponents < components.size()) return lineError(1, "counts fewer components than it lists");

  WireList wires;
  for (const auto& name : nodeOrder) {
    const auto& members = nodes[name];
    const Terminal& first = components[members[0].component]->terminals[members[0].terminal];
    // Joins a node's first terminal to each of the others, so n terminals need n - 1 wires: s0-t0,
    // s1-t0 and s2-t1 on one node give s0-t0 to s1-t0 and s0-t0 to s2-t1. A node with a single
    // terminal gets no wire.
    for (size_t m = 1; m < members.size(); ++m) {
      auto w = std::make_shared<Wire>();
      w->id = "w" + std::to_string(wires.size());
      w->fromTerminal = first.id;
      w->toTerminal = components[members[m].component]->terminals[members[m].terminal].id;
      wires.push_back(std::move(w));
    }
  }
  // The lists are moved out only now, because the wire loop still reads terminal ids from
  // components.
  out.circuit = Circuit(std::move(components), std::move(wires));
  return out;
}

}  // namespace vw
