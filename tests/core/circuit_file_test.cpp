// Tests of reading circuit files: documents and project exports, the size limit, and messages about raw bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/circuit_json.h"
#include "model/message_text.h"
#include "state/circuit_file.h"

namespace vw {
namespace {

namespace fs = std::filesystem;

std::string writeFile(const std::string& name, const std::string& text) {
  // The process id in the folder name keeps test processes running side by side from overwriting
  // each other's files.
  const fs::path dir = fs::temp_directory_path() / ("voltwick-circuit-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Binary mode writes the bytes unchanged, so sizes on disk match text.size(). The temporary
  // stream is closed at the end of this statement, before the caller gets the path and reads the
  // file.
  std::ofstream(dir / name, std::ios::binary) << text;
  return (dir / name).string();
}

TEST(CircuitFile, ReadsDocumentsAndProjectExports) {
  auto document = parseCircuitFile(R"({"components":[{"id":"a","type":"led","terminals":[]}],"wires":[]})");
  ASSERT_TRUE(document) << document.error();
  ASSERT_EQ(document->circuits.size(), 1u);
  // A bare document carries no circuit id, so its single entry has an empty one.
  EXPECT_EQ(document->circuits[0].id, "");
  EXPECT_EQ(document->circuits[0].circuit.components->size(), 1u);

  auto project = parseCircuitFile(
      R"({"version":2,"name":"Lab","circuits":[{"id":"a","name":"A","circuit":{"components":[],"wires":[]}},)"
      R"({"id":"b","name":"B","circuit":{"components":[],"wires":[]}}],"activeCircuitId":"b"})");
  ASSERT_TRUE(project) << project.error();
  ASSERT_EQ(project->circuits.size(), 2u);
  // The active circuit is given by id in the file and by position in the result: "b" is the second
  // entry, hence 1.
  EXPECT_EQ(project->activeIndex, 1u);
  EXPECT_EQ(project->circuits[1].name, "B");

  // Valid JSON of the wrong shape and text that isn't JSON at all get different messages.
  EXPECT_EQ(parseCircuitFile("[1]").error(), "not a circuit document or project export");
  EXPECT_NE(parseCircuitFile("{").error().find("not JSON"), std::string::npos);
}

TEST(CircuitFile, ReadsFromDiskWhatItReadsFromText) {
  // A plain document longer than one piece of reading, one with a key this
  // version keeps without knowing it, a project export and a broken text.
  std::string many = R"({"components":[)";
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "c" + std::to_string(i);
    many += std::string(i ? "," : "") + R"({"id":")" + id + R"(","type":"resistor","x":)" + std::to_string(i) +
            R"(,"y":0,"rotation":0,"properties":{"resistance":100},"terminals":[{"id":")" + id +
            R"(t0","componentId":")" + id + R"(","x":-40,"y":0},{"id":")" + id + R"(t1","componentId":")" + id +
            R"(","x":40,"y":0,"label":"+"}]})";
  }
  many += R"(],"wires":[{"id":"w","fromTerminal":"c0t1","toTerminal":"c1t0"}]})";
  // Guards the premise of the first case: the text must exceed 131072 bytes, or shortening the
  // loop would quietly turn it into another small document.
  ASSERT_GT(many.size(), std::size_t{1} << 17);
  const std::string texts[] = {
      many,
      R"({"components":[{"id":"a","type":"led","terminals":[],"glow":[1,2]}],"wires":[]})",
      R"({"version":2,"name":"Lab","circuits":[{"id":"a","name":"A","circuit":{"components":[],"wires":[]}}],"activeCircuitId":"a"})",
      R"({"components":[{"id":"a","type":"led","terminals":[]}],"wires":[)",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string path = writeFile("same" + std::to_string(i) + ".json", texts[i]);
    const auto fromText = parseCircuitFile(texts[i]);
    const auto fromDisk = readCircuitFile(path);
    // Fatal, so that past this line both ways have succeeded or both have failed, and checking
    // fromText alone is enough below.
    ASSERT_EQ(static_cast<bool>(fromDisk), static_cast<bool>(fromText)) << i;
    if (!fromText) {
      // The two messages may differ only by the path put in front, even for a text that breaks off
      // in the middle.
      EXPECT_EQ(fromDisk.error(), path + ": " + fromText.error());
      continue;
    }
    ASSERT_EQ(fromDisk->circuits.size(), fromText->circuits.size());
    for (std::size_t c = 0; c < fromText->circuits.size(); ++c) {
      EXPECT_EQ(fromDisk->circuits[c].id, fromText->circuits[c].id);
      // Circuits are compared through their JSON text, which covers parts, terminals and wires in
      // one step.
      EXPECT_EQ(serializeCircuit(fromDisk->circuits[c].circuit), serializeCircuit(fromText->circuits[c].circuit)) << i;
    }
  }
}

TEST(CircuitFile, RefusesFilesBeyondTheLimit) {
  const std::string text = R"({"components":[],"wires":[]})";
  const std::string path = writeFile("small.json", text);
  // The limit is inclusive: the text has 28 bytes and passes with a limit of 28, while 27 refuses
  // it. The message gives such a limit in bytes, but 1 << 20 below as "1 MiB".
  ASSERT_TRUE(readFileText(path, text.size()));
  EXPECT_EQ(*readFileText(path, text.size()), text);
  EXPECT_EQ(readFileText(path, text.size() - 1).error(), path + ": is larger than " + std::to_string(text.size() - 1) + " bytes");
  // A device without a size is read only to one byte past the limit.
  EXPECT_EQ(readFileText("/dev/zero", 1 << 20).error(), "/dev/zero: is larger than 1 MiB");
  EXPECT_NE(readFileText(fs::temp_directory_path().string()).error().find("is a directory"), std::string::npos);
  EXPECT_NE(readCircuitFile("/nonexistent/c.json").error().find("cannot be read"), std::string::npos);
  EXPECT_EQ(MAX_CIRCUIT_FILE_BYTES, std::size_t{64} << 20);
  EXPECT_EQ(MAX_SKETCH_FILE_BYTES, std::size_t{1} << 20);
}

TEST(CircuitFile, MessagesEscapeRawBytes) {
  // Bytes that are not valid UTF-8 are escaped one by one, and so are control characters such as
  // the line break and 0x7f. The second case needs an explicit length of 3, because a string built
  // from the literal alone would end at the zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"line\nbreak\x7f", "line\\x0abreak\\x7f"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\x8b", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x94\x8b"},  // valid UTF-8 stays
      {"\xc3", "\\xc3"},                      // cut short
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},    // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},             // overlong
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(escapeForMessage(raw), shown) << shown;

  // The length of 17 takes in both raw bytes: 15 characters up to the opening quote, then 0xff and
  // the zero byte. The text ends inside a string, so parsing has to fail.
  const auto bad = parseCircuitFile(std::string("{\"components\":\"\xff\0", 17));
  ASSERT_FALSE(bad);
  // Whatever the parser quotes from its input, neither raw byte may reach the message.
  EXPECT_EQ(bad.error().find('\0'), std::string::npos) << bad.error();
  EXPECT_EQ(bad.error().find('\xff'), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace vw
