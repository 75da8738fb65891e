// Projects and their circuits, and the JSON layout of the stored project list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/circuit.h"
#include "model/expected.h"
#include "model/json_text.h"
#include "model/shared_value.h"

namespace vw {

inline constexpr const char* PROJECTS_KEY = "circuit-simulator:projects";
inline constexpr const char* ACTIVE_PROJECT_KEY = "circuit-simulator:activeProjectId";
inline constexpr const char* OLD_CIRCUIT_KEY = "circuit-simulator:circuit";
// Stored project text that could not be loaded is kept under this prefix followed by the epoch milliseconds.
inline constexpr const char* UNREADABLE_PROJECTS_PREFIX = "circuit-simulator:projects.unreadable.";

inline constexpr const char* DEFAULT_PROJECT_NAME = "Untitled Project";
inline constexpr const char* FIRST_CIRCUIT_NAME = "Circuit 1";

struct ProjectCircuit {
  std::string id;
  std::string name;
  Circuit circuit;  // the content as last written
  ExtraKeys extra;  // stored keys this version does not know
};

struct Project {
  std::string id;
  std::string name;
  std::vector<ProjectCircuit> circuits;  // never empty
  std::string activeCircuitId;
  double updatedAt = 0;  // epoch milliseconds of the last save of the content
  ExtraKeys extra;

  const ProjectCircuit* findCircuit(std::string_view circuitId) const;
  // The circuit whose id is activeCircuitId, or the first.
  const ProjectCircuit& circuitToOpen() const;
};

using ProjectPtr = Shared<Project>;
using ProjectList = std::vector<ProjectPtr>;

const Project* findProject(const ProjectList& projects, std::string_view id);

// The name an imported project gets beside the projects of the list: its own name where no project
// has that name yet, otherwise the name followed by " (imported)", or by " (imported 2)", " (imported 3)"
// and so on where that is taken too.
std::string importedName(const ProjectList& projects, const std::string& name);

// The name a circuit added to the project gets: "Circuit " and the count of circuits with it.
std::string nextCircuitName(const Project& project);

// Validity rules of stored and imported records. A circuit's content must be an
// object with "components" and "wires" lists whose entries read as components and wires.
Expected<Circuit> contentFromJson(const Json& json);
Expected<ProjectCircuit> circuitEntryFromJson(const Json& json);
// A project of the current layout, or an older single-circuit project
// (converted to one circuit "<id>-circuit-1" named "Circuit 1").
Expected<Project> projectFromJson(const Json& json);

// Reads the stored list. Fails, naming the first fault, when the text is not
// JSON, not an array, or holds an entry that is no project of either layout.
Expected<ProjectList> projectListFromText(std::string_view text);

Json circuitEntryToJson(const ProjectCircuit& entry);
// "id", "name", "circuits", "activeCircuitId", "updatedAt", then any carried keys.
Json projectToJson(const Project& project);
// The compact JSON text stored under PROJECTS_KEY.
std::string projectListToText(const ProjectList& projects);

// Writes the same text as projectListToText, reusing the text of each circuit
// whose component and wire lists are the very lists of the previous write, so
// that saving after an edit serialises only the edited circuit.
class ProjectListWriter {
 public:
  std::string write(const ProjectList& projects);

 private:
  struct Written {
    Circuit circuit;  // held so that the lists' addresses stay theirs
    std::string text;
  };
  using Key = std::tuple<const void*, const void*, const void*>;
  std::vector<std::pair<Key, Written>> previous_;
};

}  // namespace vw
