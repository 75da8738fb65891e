// The streaming JSON writer: the same text as dumpJson for the same value, and solve results written through it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/solve_result_json.h"
#include "model/json_text.h"
#include "model/json_writer.h"

namespace vw {
namespace {

// Writes a built value member by member through the writer.
void writeThrough(JsonWriter& w, const Json& v) {
  // Each value kind maps to one writer call, and containers recurse between their begin and end
  // calls. Inside an object the key must go out just before its value.
  switch (v.type()) {
    case Json::value_t::object:
      w.beginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.key(it.key());
        writeThrough(w, it.value());
      }
      w.endObject();
      return;
    case Json::value_t::array:
      w.beginArray();
      for (const auto& item : v) writeThrough(w, item);
      w.endArray();
      return;
    case Json::value_t::string:
      w.string(v.get_ref<const std::string&>());
      return;
    case Json::value_t::number_float:
      w.number(v.get<double>());
      return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // Unsigned values share this signed call, so a value above the long long range would not
      // survive the conversion; the cases below stay within it.
      w.integer(v.get<long long>());
      return;
    case Json::value_t::boolean:
      w.boolean(v.get<bool>());
      return;
    default:
      w.null();
  }
}

TEST(JsonWriter, WritesWhatDumpJsonWritesForTheSameValue) {
  const double inf = std::numeric_limits<double>::infinity();
  // The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows whether
  // integers stay out of the floating-point path. The byte 0xff is invalid in UTF-8 and "\xe2\x82"
  // is a three-byte character cut short. The length 12 keeps the text after the embedded nul,
  // where a plain C string would end.
  const Json cases[] = {
      Json::object(),
      Json::array(),
      Json{{"a", Json::object()}, {"b", Json::array()}, {"c", Json::array({Json::array(), Json::object()})}},
      Json::array({0.1, -0.0, 200.0, 1e21, 1.5e-7, 123456789012345680000.0, 5e-324, -1.7976931348623157e308}),
      Json::array({std::nan(""), inf, -inf, 1.0 / 3}),
      Json::array({0, -42, 9007199254740993LL, true, false, nullptr}),
      Json{{"plain", "text"}, {"quote\" and \\ back", "tab\tnew\nline\x01\x1f"}, {"caf\xc3\xa9", "\xe2\x82\xac 5"}},
      Json::array({std::string("bad \xff byte"), std::string("cut \xe2\x82", 6), std::string("nul \0 inside", 12)}),
      Json{{"n0", 5.0}, {"n1", Json::array({Json{{"deep", Json{{"er", nullptr}}}}})}, {"last", "x"}},
  };
  for (const auto& value : cases) {
    std::string out;
    JsonWriter writer(out);
    writeThrough(writer, value);
    // The text is read without a finishing call, so it must be complete once the outermost value
    // is written.
    EXPECT_EQ(out, dumpJson(value));
  }
}

TEST(SolveResultText, WritesGapsErrorsAndNonFiniteCurrents) {
  SolveResult result;
  result.converged = false;
  result.error = "floating \"node\"";
  // The middle node has no voltage and its key is left out, yet the next one keeps its index: the
  // output holds n0 and n2, not n0 and n1.
  result.nodeVoltages = {0.0, std::nullopt, 4.5};
  result.branchCurrents = {{"r1", 0.0045}, {"r2", std::numeric_limits<double>::infinity()}};
  result.brokenComponentIds = {"led-1"};
  EXPECT_EQ(solveResultText(result),
            R"({"converged":false,"error":"floating \"node\"","nodeVoltages":{"n0":0,"n2":4.5},)"
            R"("branchCurrents":{"r1":0.0045,"r2":null},"brokenComponentIds":["led-1"]})");
  result.converged = true;  // an error is written only with a failed solve
  // The error string is still set in the result, so its absence here comes from the converged flag
  // alone.
  EXPECT_EQ(solveResultText(result).find("error"), std::string::npos);
}

}  // namespace
}  // namespace vw
