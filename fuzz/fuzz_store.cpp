// Fuzzes the readers of stored text: the project list, the settings record and project export files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/project.h"
#include "state/project_file.h"
#include "state/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto list = vw::projectListFromText(text)) {
    // What is written must read back and be written the same way.
    const std::string written = vw::projectListToText(*list);
    vw::ProjectListWriter writer;
    if (writer.write(*list) != written) __builtin_trap();
    auto again = vw::projectListFromText(written);
    if (!again || vw::projectListToText(*again) != written) __builtin_trap();
  }
  if (auto settings = vw::settingsFromText(text)) {
    const std::string written = vw::dumpJson(vw::settingsToJson(*settings));
    auto again = vw::settingsFromText(written);
    if (!again || vw::dumpJson(vw::settingsToJson(*again)) != written) __builtin_trap();
  }
  if (auto file = vw::projectFileFromText(text)) {
    vw::Project p;
    p.name = file->name;
    p.circuits = file->circuits;
    p.activeCircuitId = file->activeCircuitId;
    if (!vw::projectFileFromText(vw::projectFileText(p))) __builtin_trap();
    const std::string name = vw::exportFileName(file->name);
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) __builtin_trap();
  }
  return 0;
}
