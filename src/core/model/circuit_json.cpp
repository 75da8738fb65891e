// The JSON form of circuit documents: reading and writing components, terminals and wires.
#include "model/circuit_json.h"

#include <cmath>

namespace vw {

namespace {

double numberOr(const Json& obj, const char* key, double fallback) {
  auto it = obj.find(key);
  if (it != obj.end() && it->is_number()) return it->get<double>();
  return fallback;
}

// Reads an optional text field; fails when the key is present with another kind of value.
bool readText(const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

JsonValuePtr share(const Json& v) { return std::make_shared<const Json>(v); }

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
  return j ? *j : Json();
}

}  // namespace

Expected<Component> componentFromJson(const Json& json) {
  if (!json.is_object()) return Error{"is not an object"};
  Component c;
  if (!readText(json, "id", c.id)) return Error{"has an id that is not a text"};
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
    t.extra = unknownKeys(tj, {"id", "componentId", "x", "y", "nodeId", "label"});
    c.terminals.push_back(std::move(t));
  }

  if (auto props = json.find("properties"); props != json.end() && props->is_object()) {
    for (auto it = props->begin(); it != props->end(); ++it) c.properties.set(it.key(), propertyFromJson(it.value()));
  }
  c.extra = unknownKeys(json, {"id", "type", "x", "y", "rotation", "terminals", "properties"});
  return c;
}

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
  return Circuit(std::move(components), std::move(wireList));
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
    if (t.label) tj["label"] = *t.label;
    appendExtraKeys(tj, t.extra);
    terminals.push_back(std::move(tj));
  }
  j["terminals"] = std::move(terminals);
  Json props = Json::object();
  for (const auto& [k, v] : c.properties.entries()) {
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

Json circuitToJson(const Circuit& circuit) {
  Json comps = Json::array();
  for (const auto& c : *circuit.components) comps.push_back(componentToJson(*c));
  Json wires = Json::array();
  for (const auto& w : *circuit.wires) wires.push_back(wireToJson(*w));
  Json j = Json::object();
  j["components"] = std::move(comps);
  j["wires"] = std::move(wires);
  return j;
}

Expected<Circuit> parseCircuit(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Error{json.error()};
  return circuitFromJson(*json);
}

std::string serializeCircuit(const Circuit& circuit) { return dumpJson(circuitToJson(circuit)); }

}  // namespace vw
