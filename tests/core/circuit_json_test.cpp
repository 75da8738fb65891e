// Tests of reading and writing the JSON form of circuit documents.
#include <gtest/gtest.h>

#include "model/circuit_json.h"
#include "model/geometry.h"

namespace vw {
namespace {

TEST(CircuitJson, WritesKeysInOrderAndNumbersInShortestForm) {
  Component c = createComponent("c1", "led", 200, 120, 0);
  c.terminals[0].id = "ta";
  c.terminals[1].id = "tb";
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
  expected.replace(expected.find("\"n9\""), 4, "null");
  EXPECT_EQ(serializeCircuit(*circuit), expected);
}

TEST(CircuitJson, RejectsMalformedDocumentsWithAClearReason) {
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

TEST(CircuitJson, RefusesNestingBeyondTheLimit) {
  std::string deep(100000, '[');
  EXPECT_FALSE(parseJson(deep));
  std::string ok = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(parseJson(ok));
}

}  // namespace
}  // namespace vw
