// Project export files: the "version", "name", "circuits" and "activeCircuitId" record, and its file name.
#include "state/project_file.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vw {

// Reads and writes project export records and builds file names for exports and pictures. Reading
// goes from text to JSON to a checked ProjectFile, using the same circuit entry rules as the
// stored project list. The active index falls back to 0 for an unknown id, which is a usable index
// only because reading refuses an empty circuit list. The two file name builders differ: one keeps
// valid UTF-8 and puts "_" for what it cannot use, the other drops what is outside a small ASCII
// set.
size_t ProjectFile::activeIndex() const {
  for (size_t i = 0; i < circuits.size(); ++i) {
    if (circuits[i].id == activeCircuitId) return i;
  }
  return 0;
}

Expected<ProjectFile> projectFileFromJson(const Json& json) {
  const auto isText = [&](const char* key) { return json.contains(key) && json[key].is_string(); };
  // The object test comes first and short-circuits, so the key lookups after it run only on an
  // object.
  if (!json.is_object() || !json.contains("version") || !json["version"].is_number() || !isText("name") ||
      !isText("activeCircuitId") || !json.contains("circuits") || !json["circuits"].is_array() ||
      json["circuits"].empty()) {
    return Error{"not a project export (needs a number \"version\", texts \"name\" and \"activeCircuitId\", "
                 "and a non-empty \"circuits\" list)"};
  }
  ProjectFile file;
  file.version = json["version"].get<double>();
  file.name = json["name"].get<std::string>();
  file.activeCircuitId = json["activeCircuitId"].get<std::string>();
  const Json& circuits = json["circuits"];
  for (size_t i = 0; i < circuits.size(); ++i) {
    auto entry = circuitEntryFromJson(circuits[i]);
    if (!entry) return Error{"circuit entry " + std::to_string(i) + ": " + entry.error()};
    file.circuits.push_back(std::move(*entry));
  }
  return file;
}

Expected<ProjectFile> projectFileFromText(std::string_view text) {
  auto json = parseJson(text);
  if (!json) return Error{json.error()};
  return projectFileFromJson(*json);
}

// The project's id, updatedAt and extra keys stay out of the export, while each circuit's extra
// keys go along through circuitEntryToJson.
std::string projectFileText(const Project& project) {
  Json j = Json::object();
  j["version"] = EXPORT_FILE_VERSION;
  j["name"] = project.name;
  Json circuits = Json::array();
  for (const auto& c : project.circuits) circuits.push_back(circuitEntryToJson(c));
  j["circuits"] = std::move(circuits);
  j["activeCircuitId"] = project.activeCircuitId;
  return dumpJson(j, 2);
}

namespace {

// The length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8Length(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 110xxxxx means 2, 1110xxxx 3, 11110xxx 4. A
  // stray continuation byte such as 0x80 matches none and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Windows reserves these names in any letter case and also with an extension, so "con.txt" is cut
// to "con" and upper-cased before comparing. The stem is taken by value as a working copy.
bool isDeviceName(std::string stem) {
  const size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.resize(dot);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (auto& ch : stem) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  static constexpr std::array<std::string_view, 4> PLAIN = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(PLAIN.begin(), PLAIN.end(), stem) != PLAIN.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9';
}

void trimDotsAndBlanks(std::string& s) {
  const auto strip = [](char ch) { return ch == '.' || ch == ' '; };
  while (!s.empty() && strip(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && strip(s[start])) ++start;
  s.erase(0, start);
}

}  // namespace

std::string exportFileName(std::string_view projectName) {
  static constexpr std::string_view RESERVED = "<>:\"/\\|?*";
  static constexpr std::string_view EXTENSION = ".json";
  const size_t maxStem = EXPORT_FILE_NAME_MAX - EXTENSION.size();
  std::string stem;
  size_t characters = 0;
  // The limit counts characters, not bytes: 120 less the 5 of ".json" leaves 115, however many
  // bytes each one takes.
  for (size_t i = 0; i < projectName.size() && characters < maxStem;) {
    const size_t n = utf8Length(projectName, i);
    const auto c = static_cast<unsigned char>(projectName[i]);
    if (n == 0 || c < 0x20 || c == 0x7F || (n == 1 && RESERVED.find(projectName[i]) != std::string_view::npos)) {
      stem.push_back('_');
      // An invalid byte is skipped alone, so reading picks up again at the next byte and each bad
      // byte becomes its own "_".
      i += n == 0 ? 1 : n;
    } else {
      stem.append(projectName.substr(i, n));
      i += n;
    }
    ++characters;
  }
  // Each pass replaces the leftmost pair and shortens the name, so the loop ends: "a...b" becomes
  // "a_.b".
  size_t dots = 0;
  while ((dots = stem.find("..")) != std::string::npos) stem.replace(dots, 2, "_");
  trimDotsAndBlanks(stem);
  if (stem.empty()) stem = "project";
  // Tested after trimming, because " con" only becomes a device name once its blank is gone.
  if (isDeviceName(stem)) {
    stem.insert(0, "_");
    // With 115 characters taken, the added "_" would make 116, so one is dropped from the end.
    // That can expose a dot or blank, hence the second trim.
    if (characters >= maxStem) {
      // Keep the length bound: drop the last character (its continuation bytes, then its lead byte).
      while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
      stem.pop_back();
      trimDotsAndBlanks(stem);
    }
  }
  return stem + std::string(EXTENSION);
}

std::string pictureFileName(std::string_view projectName, std::string_view circuitName) {
  std::string stem;
  bool blank = false;  // a blank waits until something follows it
  // The pending blank is shared by all three calls, so blanks at the joins merge: "Lamp " and "
  // Top" give "Lamp - Top".
  const auto take = [&](std::string_view text) {
    for (const char c : text) {
      const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (c == ' ') {
        // A blank before any kept character is forgotten, which trims the start.
        blank = !stem.empty();
      } else if (kept) {
        if (blank) stem.push_back(' ');
        blank = false;
        stem.push_back(c);
      }
    }
  };
  take(projectName);
  take(" - ");
  take(circuitName);
  // Only ASCII was kept, so cutting at a byte count cannot split a character.
  if (stem.size() > PICTURE_FILE_NAME_MAX) stem.resize(PICTURE_FILE_NAME_MAX);
  return (stem.empty() ? std::string("circuit") : stem) + ".png";
}

}  // namespace vw
