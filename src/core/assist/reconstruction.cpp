// Photo import: lays a reconstruction's recognised parts out on the grid and wires them as the service described.
#include "assist/reconstruction.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/catalogue.h"
#include "model/geometry.h"

namespace vw {

namespace {

// A type is known when some catalogue category lists it, so adding a type there also lets photo
// import accept it.
bool isRecognisedType(const std::string& type) {
  return std::any_of(COMPONENT_CATEGORIES.begin(), COMPONENT_CATEGORIES.end(), [&](const ComponentCategory& category) {
    return std::find(category.types.begin(), category.types.end(), type) != category.types.end();
  });
}

// The reply's properties laid over the defaults, each only when its value is valid.
ComponentProperties withReplyProperties(ComponentProperties properties, const Json& reply) {
  // Gives null for a missing key and for a value that is not a number, such as "100" in quotes, so
  // the default stays. The pointer leads into the reply and must not outlive it.
  const auto number = [&](const char* key) -> const Json* {
    const auto it = reply.find(key);
    return it != reply.end() && it->is_number() ? &*it : nullptr;
  };
  // Only resistance must be positive. Voltage, current and distance are taken as any number,
  // including zero and negative values.
  if (const Json* v = number("resistance"); v && v->get<double>() > 0) properties.set("resistance", v->get<double>());
  for (const char* key : {"voltage", "current"}) {
    if (const Json* v = number(key)) properties.set(key, v->get<double>());
  }
  if (const auto it = reply.find("closed"); it != reply.end() && it->is_boolean()) {
    properties.set("closed", it->get<bool>());
  }
  if (const Json* v = number("distance")) properties.set("distance", v->get<double>());
  if (const auto it = reply.find("color"); it != reply.end() && it->is_string()) {
    const auto& color = it->get_ref<const std::string&>();
    // A colour outside LED_COLORS is ignored, so the part keeps the default colour.
    if (std::find(LED_COLORS.begin(), LED_COLORS.end(), color) != LED_COLORS.end()) properties.set("color", color);
  }
  return properties;
}

// The terminal at a whole-numbered index, or nothing.
const Terminal* terminalAt(const Component& component, const std::optional<double>& index) {
  // These tests must precede the cast, because converting a negative or too large double to an
  // index is undefined. Writing !(x >= 0) also catches NaN. On a two-terminal part, 0 and 1 pass
  // while 1.5, 2 and -1 give null.
  if (!index || !(*index >= 0) || *index != std::floor(*index) ||
      *index >= static_cast<double>(component.terminals.size())) {
    return nullptr;
  }
  return &component.terminals[static_cast<size_t>(*index)];
}

}  // namespace

// Places the parts first and then wires them, since a connection can only be resolved once both
// its parts exist. Whatever cannot be used becomes a note, and the rest of the import goes on.
PlacementResult placeReconstruction(const Reconstruction& reconstruction, IdSource& ids, double nowMs) {
  PlacementResult result;
  std::unordered_map<std::string, size_t> createdFor;  // reply id -> index into result.components

  for (size_t i = 0; i < reconstruction.components.size(); ++i) {
    const auto& part = reconstruction.components[i];
    if (!isRecognisedType(part.type)) {
      result.skippedNotes.push_back("Skipped \"" + part.id + "\" \u2014 \"" + part.type +
                                    "\" isn't a recognized component type.");
      continue;
    }
    // The grid cell follows the position in the reply, so a skipped part leaves its cell empty. If
    // there were 4 columns, part 5 would land in column 1 of row 1, both counted from 0.
    const double x = PLACEMENT_ORIGIN_X + static_cast<double>(i % PLACEMENT_COLUMNS) * PLACEMENT_STEP;
    const double y = PLACEMENT_ORIGIN_Y + std::floor(static_cast<double>(i / PLACEMENT_COLUMNS)) * PLACEMENT_STEP;
    Component component = createComponent(ids.newId(), part.type, x, y, nowMs);
    if (part.properties) component.properties = withReplyProperties(std::move(component.properties), *part.properties);
    // Recorded just before the push, when the size equals the index the part is about to get. If
    // two parts share a reply id, both are placed and connections go to the later one.
    createdFor[part.id] = result.components.size();
    result.components.push_back(std::make_shared<const Component>(std::move(component)));
  }

  for (const auto& link : reconstruction.connections) {
    const auto from = createdFor.find(link.fromId);
    const auto to = createdFor.find(link.toId);
    if (from == createdFor.end() || to == createdFor.end()) {
      result.skippedNotes.push_back("Skipped a connection referencing an unrecognized component (\"" + link.fromId +
                                    "\" or \"" + link.toId + "\").");
      continue;
    }
    // The lookup goes through the created component, so the valid range is set by its actual
    // terminal count, not by what the reply assumes.
    const Terminal* fromTerminal = terminalAt(*result.components[from->second], link.fromTerminal);
    const Terminal* toTerminal = terminalAt(*result.components[to->second], link.toTerminal);
    if (!fromTerminal || !toTerminal) {
      result.skippedNotes.push_back("Skipped a connection with an out-of-range terminal on \"" + link.fromId +
                                    "\" or \"" + link.toId + "\".");
      continue;
    }
    Wire wire;
    wire.id = ids.newId();
    // Wires refer to the new components' terminal ids. The reply's own ids serve only for lookup
    // and in the notes.
    wire.fromTerminal = fromTerminal->id;
    wire.toTerminal = toTerminal->id;
    result.wires.push_back(std::make_shared<const Wire>(std::move(wire)));
  }

  // Added last, so the service's own remark follows all the notes about skipped parts and
  // connections.
  if (reconstruction.notes) result.skippedNotes.push_back("AI note: " + *reconstruction.notes);
  return result;
}

}  // namespace vw
