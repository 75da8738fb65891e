// The shared JSON helpers: integral numbers, kept keys, and the result type they report through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/circuit_json.h"
#include "model/expected.h"
#include "model/json_text.h"
#include "runtime/sketch_error.h"
#include "state/project.h"

namespace vw {
namespace {

// The cut-off is exclusive: 2^53 - 1 becomes an integer and 2^53 stays a float, because from there
// a double no longer tells neighbouring integers apart (2^53 + 1 rounds to 2^53). Negative zero
// loses its sign, and NaN and infinity, which JSON cannot express, print as null.
TEST(NumberToJson, IntegralValuesBelowTwoToThe53AreIntegers) {
  const struct {
    double value;
    bool integer;
    const char* text;
  } cases[] = {
      {0, true, "0"},
      {-0.0, true, "0"},
      {1700000000000, true, "1700000000000"},
      {9.005e15, true, "9005000000000000"},  // above 9e15, below 2^53
      {9007199254740991, true, "9007199254740991"},
      {-9007199254740991, true, "-9007199254740991"},
      {9007199254740992, false, "9007199254740992"},
      {1.5, false, "1.5"},
      {1e21, false, "1e+21"},
      {std::nan(""), false, "null"},
      {std::numeric_limits<double>::infinity(), false, "null"},
  };
  for (const auto& c : cases) {
    const Json j = numberToJson(c.value);
    // The kind is checked apart from the text because 2^53 prints the same digits as an integer
    // would.
    EXPECT_EQ(j.is_number_integer(), c.integer) << c.text;
    EXPECT_EQ(dumpJson(j), c.text);
  }
}

TEST(NumberToJson, ProjectsAndCircuitsWriteIntegersAlike) {
  Project p;
  p.id = "p";
  p.circuits.push_back({"c", "C", Circuit(), {}});
  p.activeCircuitId = "c";
  p.updatedAt = 9.005e15;
  EXPECT_TRUE(projectToJson(p)["updatedAt"].is_number_integer());

  // The exponent makes the parser read x as a float, so the integer kind has to come from writing
  // the part back.
  auto component = componentFromJson(parseJson(R"({"id":"r","type":"resistor","x":9.005e15,"y":0,"terminals":[]})").value());
  ASSERT_TRUE(component.ok()) << component.error();
  EXPECT_TRUE(componentToJson(*component)["x"].is_number_integer());
}

TEST(KeptKeys, UnknownKeysKeepTheirOrderAndKnownKeysWin) {
  const Json stored = parseJson(R"({"z":1,"id":"a","m":null,"b":[2]})").value();
  const ExtraKeys extra = unknownKeys(stored, {"id"});
  ASSERT_EQ(extra.size(), 3u);
  EXPECT_EQ(extra[0].first, "z");
  EXPECT_EQ(extra[1].first, "m");
  EXPECT_EQ(extra[2].first, "b");
  // An array has no keys, so the answer is empty rather than a failure.
  EXPECT_TRUE(unknownKeys(Json::array(), {}).empty());

  Json out = Json{{"id", "b"}, {"z", 7}};
  // The output already holds z as 7, so the kept z of 1 is skipped, while m and b follow in their
  // stored order.
  appendExtraKeys(out, extra);
  EXPECT_EQ(dumpJson(out), R"({"id":"b","z":7,"m":null,"b":[2]})") << "a stored null is written back";
}

TEST(KeptKeys, AKeptKeyWithoutAValueIsLeftOutEverywhere) {
  // A null pointer means no value at all, unlike a stored JSON null, which is a real value behind
  // a valid pointer and is written.
  const ExtraKeys extra = {{"gone", nullptr}, {"kept", std::make_shared<const Json>(1)}};
  Json out = Json::object();
  appendExtraKeys(out, extra);
  EXPECT_EQ(dumpJson(out), R"({"kept":1})");

  Project p;
  p.id = "p";
  p.circuits.push_back({"c", "C", Circuit(), extra});
  p.activeCircuitId = "c";
  p.extra = extra;
  EXPECT_FALSE(projectToJson(p).contains("gone"));
  EXPECT_FALSE(circuitEntryToJson(p.circuits[0]).contains("gone"));
  // The list text must equal the dump of the same projects built one by one, so it has to drop the
  // empty key as well.
  EXPECT_EQ(projectListToText({std::make_shared<const Project>(p)}), dumpJson(Json::array({projectToJson(p)})));

  Component c;
  c.id = "r";
  c.type = "resistor";
  c.extra = extra;
  EXPECT_FALSE(componentToJson(c).contains("gone"));
  EXPECT_TRUE(componentToJson(c).contains("kept"));
}

TEST(ExpectedResult, CarriesAValueOrItsError) {
  Expected<int> value = 3;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 3);
  Expected<int> failed = Error{"bad"};
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "bad");

  // With no value to give, a default-constructed result counts as success.
  Expected<void> done;
  EXPECT_TRUE(done.ok());
  Expected<void> refused = Error{"no"};
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no");

  // The arguments are line, column and message, and the line is also put in front of the message.
  // A SketchError built directly, as below, takes the message first, here with its prefix already
  // written.
  SketchResult<int> sketchFailure = makeSketchError(3, 4, "oops");
  ASSERT_FALSE(sketchFailure.ok());
  EXPECT_EQ(sketchFailure.error().message, "Line 3: oops");
  EXPECT_EQ(sketchFailure.error().col, 4);
  Expected<void, SketchError> noValue = SketchError{"Line 1: x", 1, 1};
  EXPECT_EQ(noValue.error().line, 1);
}

}  // namespace
}  // namespace vw
