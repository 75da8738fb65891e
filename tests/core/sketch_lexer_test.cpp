// Tests of the sketch tokenizer: number literals, strings, punctuators, positions and bad characters.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "runtime/sketch_lexer.h"

namespace vw {
namespace {

// Sketch text is split into tokens, and the tests compare their types, values and positions, or
// the exact error for a character that can't start a token. tokens is the path for valid text: it
// reports a failure and returns an empty list, so the size checks that follow in most tests stop
// before indexing. A successful list ends with an End token, which is why the expected sizes are
// one more than the visible tokens. Number tokens keep their text as written, and
// sketchNumberValue turns that text into a double.
std::vector<SketchToken> tokens(std::string_view text) {
  SketchResult<std::vector<SketchToken>> result = tokenizeSketch(text);
  EXPECT_TRUE(result.ok()) << result.error().message;
  return result.ok() ? result.value() : std::vector<SketchToken>{};
}

struct NumberCase {
  const char* text;
  double value;  // NaN: not-a-number
};
// Prints a case as its literal, so that listings and failures say which case it is.
inline void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class NumberLiteral : public testing::TestWithParam<NumberCase> {};

// The literal must come out whole, prefix and suffix included, so "0XffUL" is one token with that
// text and only the conversion gives 255.
TEST_P(NumberLiteral, IsOneTokenWithItsValue) {
  const std::vector<SketchToken> list = tokens(GetParam().text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].type, SketchTokenType::Number);
  EXPECT_EQ(list[0].value, GetParam().text);
  const double value = sketchNumberValue(list[0].value);
  // NaN compares unequal to everything, itself included, so it needs its own check.
  if (std::isnan(GetParam().value)) {
    EXPECT_TRUE(std::isnan(value)) << value;
  } else {
    EXPECT_EQ(value, GetParam().value);
  }
}

// A leading zero doesn't mean octal: 0123 is 123, not 83. Malformed literals such as 12x5 still
// form one token and only convert to NaN. The last case is 2^53 + 1, which a double can't hold, so
// it rounds to 2^53.
INSTANTIATE_TEST_SUITE_P(Cases, NumberLiteral,
                         testing::Values(NumberCase{"0x1F", 31}, NumberCase{"0XffUL", 255}, NumberCase{"1000UL", 1000},
                                         NumberCase{"3.3f", 3.3}, NumberCase{"0123", 123}, NumberCase{".5", 0.5},
                                         NumberCase{"5.", 5}, NumberCase{"12x5", NAN}, NumberCase{"1.5x3", NAN},
                                         NumberCase{"0x", NAN}, NumberCase{"00x1", NAN},
                                         NumberCase{"0.1", 0.1}, NumberCase{"9007199254740993", 9007199254740992.0}));

TEST(Tokenize, ExponentIsNotPartOfANumber) {
  const std::vector<SketchToken> list = tokens("1e3");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].value, "1");
  EXPECT_EQ(list[1].type, SketchTokenType::Identifier);
  EXPECT_EQ(list[1].value, "e3");
}

// With no exponent syntax, a 1 followed by 400 zeros is used to go past the largest double, about
// 1.8e308.
TEST(Tokenize, HugeDecimalIsInfinity) {
  EXPECT_EQ(sketchNumberValue("1" + std::string(400, '0')), INFINITY);
}

// A backslash is dropped and the next character kept, so \n gives the letter n and not a line
// break.
TEST(Tokenize, StringsKeepTheCharacterAfterABackslash) {
  const std::vector<SketchToken> list = tokens(R"("a\nb" 'A' "say \"hi\"" '\'')");
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].value, "anb");
  EXPECT_EQ(list[1].value, "A");
  EXPECT_EQ(list[2].value, "say \"hi\"");
  EXPECT_EQ(list[3].value, "'");
  EXPECT_EQ(list[0].type, SketchTokenType::Text);
}

// The line break doesn't end the string, and no error is raised here; the closing brace becomes
// part of the text.
TEST(Tokenize, UnterminatedStringTakesTheRest) {
  const std::vector<SketchToken> list = tokens("x = \"abc\n}");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[2].value, "abc\n}");
  EXPECT_EQ(list[3].type, SketchTokenType::End);
}

// The longest match is taken from the left: f+++g gives ++ and then +. The final empty value
// belongs to the End token.
TEST(Tokenize, PunctuatorsLongestFirstWithoutThreeCharacterOnes) {
  std::vector<std::string> values;
  for (const SketchToken& t : tokens("a<<=b->c::d&=e>>=f+++g")) values.push_back(t.value);
  EXPECT_EQ(values, (std::vector<std::string>{"a", "<<", "=", "b", "-", ">", "c", ":", ":", "d", "&", "=", "e", ">>",
                                              "=", "f", "++", "+", "g", ""}));
}

// The quote opens at column 3 and é fills column 4 alone, though it is two bytes in UTF-8, so x is
// at 7; counting bytes would give 8.
TEST(Tokenize, PositionsAndTheEofToken) {
  const std::vector<SketchToken> list = tokens("ab\n  \"é\" x\n");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].line, 1);
  EXPECT_EQ(list[0].col, 1);
  EXPECT_EQ(list[1].line, 2);
  EXPECT_EQ(list[1].col, 3);
  EXPECT_EQ(list[2].col, 7);  // characters, not bytes
  EXPECT_EQ(list[3].type, SketchTokenType::End);
  EXPECT_EQ(list[3].line, 3);
  EXPECT_EQ(list[3].col, 1);
}

// A character of several bytes is reported whole, and a form feed isn't accepted as white space.
TEST(Tokenize, UnexpectedCharacters) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"a @ b", "Line 1: unexpected character '@'"},
      {"\n$x", "Line 2: unexpected character '$'"},
      {"x = 1; #y", "Line 1: unexpected character '#'"},
      {"`", "Line 1: unexpected character '`'"},
      {"a \\ b", "Line 1: unexpected character '\\'"},
      {"x = \xC3\xA9;", "Line 1: unexpected character '\xC3\xA9'"},
      {"a\fb", "Line 1: unexpected character '\f'"},
  };
  for (const auto& c : cases) {
    const SketchResult<std::vector<SketchToken>> result = tokenizeSketch(c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().message, c.message);
  }
  const SketchResult<std::vector<SketchToken>> at = tokenizeSketch("ab\n  @");
  EXPECT_EQ(at.error().line, 2);
  EXPECT_EQ(at.error().col, 3);
}

}  // namespace
}  // namespace vw
