// Reading a circuit file: a circuit document or a project export, from its text or from disk.
#include "state/circuit_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>

#include "model/circuit_json.h"
#include "model/json_text.h"
#include "model/message_text.h"
#include "state/project_file.h"

namespace vw {

namespace {

std::string sizeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

CircuitFile singleCircuit(Circuit circuit) {
  CircuitFile file;
  file.circuits.push_back({"", "", std::move(circuit)});
  return file;
}

// Reads a plain circuit document straight from the file a piece at a time, so
// that a large document is never held whole as text. Nothing when the path is
// not a regular file within the size limit, cannot be read or holds anything
// but a plain document: the whole text is then read and judged as before.
std::optional<Circuit> readPlainCircuitFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_CIRCUIT_FILE_BYTES) return std::nullopt;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return std::nullopt;
  std::size_t total = 0;
  bool cut = false;  // too long or unreadable: left to the whole-text reader to name
  auto circuit = readPlainCircuitDocument([&](char* buffer, std::size_t room) -> std::size_t {
    if (cut) return 0;
    const std::size_t got = std::fread(buffer, 1, room, in.get());
    total += got;
    if (total > MAX_CIRCUIT_FILE_BYTES || std::ferror(in.get())) {
      cut = true;
      return 0;
    }
    return got;
  });
  if (cut) return std::nullopt;
  return circuit;
}

}  // namespace

Expected<CircuitFile> parseCircuitFile(std::string_view text) {
  CircuitFile file;
  if (auto plain = readPlainCircuitDocument(text)) return singleCircuit(std::move(*plain));
  auto json = parseJson(text);
  if (!json) return Error{escapeForMessage(json.error())};
  if (json->is_object() && json->contains("components")) {
    auto circuit = circuitFromJson(*json);
    if (!circuit) return Error{escapeForMessage(circuit.error())};
    return singleCircuit(std::move(*circuit));
  }
  if (json->is_object() && json->contains("circuits")) {
    auto project = projectFileFromJson(*json);
    if (!project) return Error{escapeForMessage(project.error())};
    file.activeIndex = project->activeIndex();
    for (auto& c : project->circuits) file.circuits.push_back({c.id, c.name, std::move(c.circuit)});
    return file;
  }
  return Error{"not a circuit document or project export"};
}

Expected<std::string> readFileText(const std::string& path, std::size_t maxBytes) {
  const std::string shown = escapeForMessage(path);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Error{shown + ": is a directory"};
  const std::string tooLarge = shown + ": is larger than " + sizeText(maxBytes);
  // A regular file is measured first; a device or pipe is read up to one byte past the limit.
  std::size_t expected = 0;
  if (std::filesystem::is_regular_file(path, ec)) {
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) return Error{tooLarge};
    if (!ec) expected = static_cast<std::size_t>(size);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{shown + ": cannot be read (" + std::strerror(errno) + ")"};
  std::string text;
  // Room for the whole file and the byte that shows the end, so that a large
  // file is not copied again each time the text outgrows its buffer.
  text.reserve(expected + 1);
  constexpr std::size_t CHUNK = std::size_t{1} << 16;
  while (in && text.size() <= maxBytes) {
    const std::size_t at = text.size();
    // Within the room reserved while there is some, so that the last read does not grow the buffer.
    const std::size_t room = text.capacity() > at ? text.capacity() - at : CHUNK;
    const std::size_t want = std::min({CHUNK, room, maxBytes + 1 - at});
    text.resize(at + want);
    in.read(text.data() + at, static_cast<std::streamsize>(want));
    text.resize(at + static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return Error{shown + ": cannot be read"};
  if (text.size() > maxBytes) return Error{tooLarge};
  return text;
}

Expected<CircuitFile> readCircuitFile(const std::string& path) {
  if (auto plain = readPlainCircuitFile(path)) return singleCircuit(std::move(*plain));
  auto text = readFileText(path, MAX_CIRCUIT_FILE_BYTES);
  if (!text) return Error{text.error()};
  auto file = parseCircuitFile(*text);
  if (!file) return Error{escapeForMessage(path) + ": " + file.error()};
  return file;
}

}  // namespace vw
