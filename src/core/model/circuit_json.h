// The JSON form of circuit documents: reading and writing components, terminals and wires.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/circuit.h"
#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

// Reads a circuit document object {"components": [...], "wires": [...]}.
// Unknown keys of components, terminals and wires are kept for writing back.
// Fails, naming the place, when the lists are missing, when an entry is not an
// object, when a component's type is not a text or its terminals not a list,
// or when an id or a wire end is not a text.
Expected<Circuit> circuitFromJson(const Json& json);
Expected<Component> componentFromJson(const Json& json);

// Writes the document with keys in their fixed order: a component as id, type,
// x, y, rotation, terminals, properties (keys in the order first set), then any
// kept unknown keys; a terminal as id, componentId, x, y, nodeId (null), label.
// The optional "scope" member holds the scope's traces, each {"componentId", "quantity": "current" |
// "voltage"} or {"componentId", "pin"}; a trace that reads otherwise is dropped, as are repeats and
// any beyond SCOPE_TRACE_LIMIT, and the member is written only when it holds a trace.
Json circuitToJson(const Circuit& circuit);
std::optional<ScopeTrace> scopeTraceFromJson(const Json& json);
Json scopeTraceToJson(const ScopeTrace& trace);
Json componentToJson(const Component& component);
Json wireToJson(const Wire& wire);

// Reads a circuit document's text in one pass when it holds only what this
// version writes (no unknown keys, properties that are numbers, booleans or
// texts, no repeated keys); nothing otherwise, for circuitFromJson to read or
// refuse. Whatever it reads, circuitFromJson reads the same.
std::optional<Circuit> readPlainCircuitDocument(std::string_view text);

// Hands out a text piece by piece: fills at most the given number of bytes and
// returns how many it filled, 0 at the end of the text.
using TextChunkSource = std::function<std::size_t(char*, std::size_t)>;

// The same, for a text read piece by piece, so that a large document need not
// be held whole; a source that stops early reads as a document cut short.
std::optional<Circuit> readPlainCircuitDocument(const TextChunkSource& source);

// Whole-document text helpers (compact JSON).
Expected<Circuit> parseCircuit(std::string_view text);
std::string serializeCircuit(const Circuit& circuit);

}  // namespace vw
