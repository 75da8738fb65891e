// Project export files: the "version", "name", "circuits" and "activeCircuitId" record, and its file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/circuit.h"
#include "model/expected.h"
#include "model/json_text.h"
#include "state/project.h"

namespace vw {

inline constexpr const char* INVALID_EXPORT_MESSAGE = "That file is not a valid project export.";
inline constexpr int EXPORT_FILE_VERSION = 2;
inline constexpr size_t EXPORT_FILE_NAME_MAX = 120;

using ProjectFileCircuit = ProjectCircuit;

struct ProjectFile {
  double version = EXPORT_FILE_VERSION;
  std::string name;
  std::vector<ProjectFileCircuit> circuits;
  std::string activeCircuitId;

  // The circuit that activeCircuitId names, or the first.
  size_t activeIndex() const;
};

// Accepts an object whose "version" is a number (any number), whose "name" and
// "activeCircuitId" are texts, and whose "circuits" is a non-empty list of
// valid circuit entries. Other keys are ignored.
Expected<ProjectFile> projectFileFromJson(const Json& json);
Expected<ProjectFile> projectFileFromText(std::string_view text);

// The export file of a project whose circuits are given as they should be
// written: two-space indented JSON with "version" 2, "name", "circuits" and
// "activeCircuitId", in this order.
std::string projectFileText(const Project& project);

// The project's name followed by ".json", made safe as a file name on every
// system: control and reserved characters and path separators become "_", no
// "..", no leading or trailing dots or blanks, no device names, never empty,
// at most EXPORT_FILE_NAME_MAX characters.
std::string exportFileName(std::string_view projectName);

// The default name of a picture of a circuit: "{project} - {circuit}" kept to ASCII
// letters, digits, blanks, "-" and "_", blanks run together and trimmed, at most
// PICTURE_FILE_NAME_MAX characters, then ".png"; "circuit.png" when nothing is left.
inline constexpr size_t PICTURE_FILE_NAME_MAX = 80;
std::string pictureFileName(std::string_view projectName, std::string_view circuitName);

}  // namespace vw
