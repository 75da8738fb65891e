// The reconstruction record: reading a reply, keeping odd entries for placement to skip.
#include "assist/reconstruction_record.h"

namespace vw {

namespace {

// A tag as text: a string as it is, another value as its JSON text, nothing as "".
std::string tagText(const Json* v) {
  // A null pointer means the member is absent. A number such as 7 comes out as "7", so it matches
  // a connection that names the part by the text "7".
  if (!v) return "";
  if (v->is_string()) return v->get<std::string>();
  return dumpJson(*v);
}

}  // namespace

// Both lists are checked before an entry is read, so a malformed connections list fails the whole
// reply even when the components are good.
Expected<Reconstruction> reconstructionFromJson(const Json& json) {
  if (!json.is_object()) return Error{"the reconstruction is not an object"};
  const Json* components = jsonMember(json, "components");
  const Json* connections = jsonMember(json, "connections");
  // A null list passes here and then fails the is_array() test below, so it reads as empty, like a
  // missing one.
  if (components && !components->is_null() && !components->is_array()) {
    return Error{"the reconstruction's components are not a list"};
  }
  if (connections && !connections->is_null() && !connections->is_array()) {
    return Error{"the reconstruction's connections are not a list"};
  }
  Reconstruction r;
  if (components && components->is_array()) {
    r.components.reserve(components->size());
    for (const Json& c : *components) {
      // An entry that is not an object is still pushed, with blank fields, so later entries keep
      // their positions: [part, 5, part] gives three components, the middle one blank.
      ReconstructedComponent part;
      if (c.is_object()) {
        part.id = tagText(jsonMember(c, "id"));
        part.type = tagText(jsonMember(c, "type"));
        if (const Json* p = jsonMember(c, "properties"); p && p->is_object()) part.properties = *p;
      }
      r.components.push_back(std::move(part));
    }
  }
  if (connections && connections->is_array()) {
    r.connections.reserve(connections->size());
    for (const Json& c : *connections) {
      ReconstructedConnection link;
      if (c.is_object()) {
        link.fromId = tagText(jsonMember(c, "fromId"));
        // Terminal numbers are kept as doubles and not checked against a part here.
        link.fromTerminal = jsonNumber(jsonMember(c, "fromTerminal"));
        link.toId = tagText(jsonMember(c, "toId"));
        link.toTerminal = jsonNumber(jsonMember(c, "toTerminal"));
      }
      r.connections.push_back(std::move(link));
    }
  }
  r.notes = jsonTextMember(json, "notes");
  return r;
}

}  // namespace vw
