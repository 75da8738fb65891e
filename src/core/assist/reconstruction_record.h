// The reconstruction record: the parts and connections the assistant service recognised on a photo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

struct ReconstructedComponent {
  std::string id;    // the service's own tag; a non-text tag is kept as its JSON text
  std::string type;  // likewise
  std::optional<Json> properties;  // set when the reply gave an object
};

struct ReconstructedConnection {
  std::string fromId;
  std::optional<double> fromTerminal;  // nothing when the reply gave no number
  std::string toId;
  std::optional<double> toTerminal;
};

struct Reconstruction {
  std::vector<ReconstructedComponent> components;
  std::vector<ReconstructedConnection> connections;
  std::optional<std::string> notes;
};

// Reads a reconstruction reply. Missing lists read as empty; the error names a
// reply that is not an object or whose lists are not lists. Odd entries are
// kept so that placing them can skip them one by one.
Expected<Reconstruction> reconstructionFromJson(const Json& json);

}  // namespace vw
