// Tests of reading and writing the JSON form of circuit documents.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/circuit_json.h"
#include "model/geometry.h"

namespace vw {
namespace {

// The terminals get fixed ids so the whole text can be spelled out. Their x of 160 and 240 come
// from createComponent, which puts them 40 to either side of the component's 200.
TEST(CircuitJson, WritesKeysInOrderAndNumbersInShortestForm) {
  Component c = createComponent("c1", "led", 200, 120, 0);
  c.terminals[0].id = "ta";
  c.terminals[1].id = "tb";
  // The sum is the double 0.30000000000000004, which needs all 17 digits to read back as the same
  // value, while a whole number such as 200 comes out with no decimal point.
  c.properties.set("extra", 0.1 + 0.2);
  Wire w{"w1", "ta", "tb", {}};
  const Circuit circuit({std::make_shared<const Component>(c)}, {std::make_shared<const Wire>(w)});
  EXPECT_EQ(serializeCircuit(circuit),
            R"({"components":[{"id":"c1","type":"led","x":200,"y":120,"rotation":0,"terminals":[)"
            R"({"id":"ta","componentId":"c1","x":160,"y":120,"nodeId":null},)"
            R"({"id":"tb","componentId":"c1","x":240,"y":120,"nodeId":null}],)"
            R"("properties":{"color":"red","extra":0.30000000000000004}}],)"
            R"("wires":[{"id":"w1","fromTerminal":"ta","toTerminal":"tb"}]})");
}

TEST(CircuitJson, RoundTripKeepsUnknownKeysAndPropertyOrder) {
  // Unknown keys sit at three levels, pinColour on a terminal, note on a component and style on a
  // wire, so dropping extras at one of them fails the test. zeta stands before alpha to expose a
  // sorted property map, and the wire may end at t9 although no terminal has that id.
  const std::string text =
      R"({"components":[{"id":"a","type":"esp32","x":1.5,"y":-2,"rotation":90,"terminals":[)"
      R"({"id":"t1","componentId":"a","x":0,"y":0,"nodeId":"n9","label":"D0","pinColour":"blue"}],)"
      R"("properties":{"zeta":1,"code":"x","alpha":[1,{"b":2.5}],"closed":false},"note":{"by":"teacher"}}],)"
      R"("wires":[{"id":"w","fromTerminal":"t1","toTerminal":"t9","style":"dashed"}]})";
  auto circuit = parseCircuit(text);
  ASSERT_TRUE(circuit) << circuit.error();
  const Component& c = *circuit->components->at(0);
  EXPECT_EQ(c.terminals[0].label, "D0");
  EXPECT_EQ(c.properties.number("zeta"), 1);
  // nodeId is always written as null; everything else comes back as it was.
  std::string expected = text;
  // The four characters replaced are n9 and its two quotes, which leaves a bare null and not a
  // string.
  expected.replace(expected.find("\"n9\""), 4, "null");
  EXPECT_EQ(serializeCircuit(*circuit), expected);
}

TEST(CircuitJson, RejectsMalformedDocumentsWithAClearReason) {
  // Each row pairs a document with a fragment of its error message. Only the fragment is matched,
  // so the wording around it may change.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "JSON object"},
      {R"({"components":[]})", "\"components\" and \"wires\""},
      {R"({"components":{},"wires":[]})", "\"components\" and \"wires\""},
      {R"({"components":[5],"wires":[]})", "component 0 is not an object"},
      {R"({"components":[{"type":7,"terminals":[]}],"wires":[]})", "type that is not a text"},
      {R"({"components":[{"type":"led","terminals":{}}],"wires":[]})", "terminals that are not a list"},
      {R"({"components":[{"type":"led","terminals":[3]}],"wires":[]})", "terminal 0 that is not an object"},
      {R"({"components":[{"type":"led","terminals":[{"id":4}]}],"wires":[]})", "id that is not a text"},
      {R"({"components":[],"wires":[{"fromTerminal":1}]})", "wire 0"},
      {R"({"components":[],"wires":[)", "not JSON"},
  };
  for (const auto& [text, reason] : cases) {
    auto result = parseCircuit(text);
    ASSERT_FALSE(result) << text;
    EXPECT_NE(result.error().find(reason), std::string::npos) << text << " -> " << result.error();
  }
}

TEST(CircuitJson, UnknownTypesAndMissingFieldsAreTolerated) {
  auto circuit = parseCircuit(R"({"components":[{"id":"q","type":"fluxcap","terminals":[]}],"wires":[]})");
  ASSERT_TRUE(circuit);
  EXPECT_EQ(circuit->components->at(0)->x, 0);
}

TEST(CircuitJson, OnePassReaderReadsWhatTheGeneralReaderReads) {
  // A repeated key is accepted inside properties, where resistance is 220 and then 1, but refused
  // on the component itself, where type appears twice. An x that is no number does not make the
  // one-pass reader give up either.
  const struct {
    const char* text;
    bool plain;  // read in one pass; otherwise left to the general reader
  } cases[] = {
      {R"({"components":[],"wires":[]})", true},
      {R"({"wires":[{"id":"w","fromTerminal":"a","toTerminal":"b"}],"components":[{"id":"r","type":"resistor","x":3,)"
       R"("y":-2.5,"rotation":90,"terminals":[{"id":"a","componentId":"r","x":1,"y":2,"nodeId":null},)"
       R"({"id":"b","label":"GND","x":"?"}],"properties":{"resistance":220,"closed":true,"color":"red","resistance":1}}]})",
       true},
      {R"({"components":[{"type":"led","terminals":[],"x":null,"properties":7}],"wires":[]})", true},
      {R"({"components":[{"type":"led","terminals":[],"extra":1}],"wires":[]})", false},      // kept unknown key
      {R"({"components":[{"type":"led","terminals":[],"properties":{"a":[1]}}],"wires":[]})", false},
      {R"({"components":[{"type":"led","terminals":[],"properties":{"a":null}}],"wires":[]})", false},
      {R"({"components":[{"type":"led","type":"diode","terminals":[]}],"wires":[]})", false},  // repeated key
      {R"({"components":[{"type":3,"terminals":[]}],"wires":[]})", false},
      {R"({"components":[{"type":"led"}],"wires":[]})", false},
      {R"({"components":[],"wires":[],"name":"x"})", false},
      {R"({"components":[]})", false},
      {R"({"components":[],"wires":[{"id":"w","toTerminal":7}]})", false},
      {R"({"components":[],"wires":[]} x)", false},
      {R"([])", false},
  };
  for (const auto& c : cases) {
    const auto plain = readPlainCircuitDocument(c.text);
    EXPECT_EQ(plain.has_value(), c.plain) << c.text;
    // Read piece by piece, with pieces that split keys, numbers and texts, it reads the same.
    const std::string_view whole = c.text;
    // Pieces of 5 cut the first key into {"com, ponen and ts":[, so the reader has to carry a
    // half-read token over from one call to the next.
    for (std::size_t piece : {1, 5}) {
      std::size_t at = 0;
      const auto pieced = readPlainCircuitDocument([&](char* out, std::size_t room) {
        // The count is bounded by the room offered and by what is left, so it becomes 0 once the
        // text is used up, which tells the reader that it has ended.
        const std::size_t n = std::min({piece, room, whole.size() - at});
        whole.copy(out, n, at);
        at += n;
        return n;
      });
      ASSERT_EQ(pieced.has_value(), c.plain) << c.text << " in pieces of " << piece;
      if (pieced) EXPECT_EQ(serializeCircuit(*pieced), serializeCircuit(*plain)) << c.text;
    }
    // Some refused rows, such as the one with a stray x at the end, are not valid for the general
    // reader either, so there is nothing to compare.
    if (!plain) continue;
    // Calling parseJson and circuitFromJson directly pins the comparison to the general reader. It
    // also shows that both readers settle on the same one of the two resistance values.
    auto json = parseJson(c.text);
    ASSERT_TRUE(json) << c.text;
    auto general = circuitFromJson(*json);
    ASSERT_TRUE(general) << c.text;
    EXPECT_EQ(serializeCircuit(*plain), serializeCircuit(*general)) << c.text;
  }
}

TEST(CircuitJson, OnePassReaderRefusesATextCutShort) {
  const std::string_view text = R"({"components":[],"wires":[]})";
  // The first call hands over everything but the closing brace and later calls report the end, so
  // the reader must notice that the outer object never closed.
  bool given = false;
  EXPECT_FALSE(readPlainCircuitDocument([&](char* out, std::size_t) {
    if (given) return std::size_t{0};
    given = true;
    return text.substr(0, text.size() - 1).copy(out, text.size() - 1);
  }));
}

TEST(CircuitJson, RefusesNestingBeyondTheLimit) {
  // Nesting this deep could exhaust the stack of a recursive reader, so parseJson must return a
  // failure and not crash.
  std::string deep(100000, '[');
  EXPECT_FALSE(parseJson(deep));
  std::string ok = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(parseJson(ok));
}

}  // namespace
}  // namespace vw
