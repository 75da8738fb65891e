// Tests of sketch preprocessing: comments, #define substitution and other directives, with line numbers kept.
#include <gtest/gtest.h>

#include <ostream>

#include "runtime/sketch_preprocessor.h"

namespace vw {
namespace {

// Feeds small sketch texts to preprocessSketch and compares the whole output, character for
// character. The short inputs are rows of one table, run by a single parameterized test. Two plain
// tests build long chains of definitions at run time to reach what a row cannot hold. Together
// they pin two rules: removed comments and directive lines leave their line breaks behind, and
// definitions are applied one after another, in source order, to the text.
struct PreprocessCase {
  const char* name;
  const char* input;
  const char* output;
};
// Prints a case as its name, so that listings and failures say which case it is.
inline void PrintTo(const PreprocessCase& c, std::ostream* out) { *out << c.name; }

// Empty on purpose: it just gives TEST_P its parameter type. The rows run as suite
// Cases/Preprocess, while the two TESTs further down use the plain suite name and do not derive
// from this class.
class Preprocess : public testing::TestWithParam<PreprocessCase> {};

TEST_P(Preprocess, GivesTheExpectedText) {
  const SketchResult<std::string> result = preprocessSketch(GetParam().input);
  // Must stop the test here, since value() below is meaningful only for a successful result.
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result.value(), GetParam().output);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. The rows on repeated definitions follow from applying them in order: with "A
// A+1" and then "A 5", the text A first becomes A+1, and the second definition turns that into
// 5+1. With "B 7" before "A B", B has had its turn by the time A yields it, so B stays. Every
// definition line leaves an empty line, hence the leading breaks.
INSTANTIATE_TEST_SUITE_P(
    Cases, Preprocess,
    testing::Values(
        PreprocessCase{"LineCommentKeepsBreak", "a // x\nb", "a \nb"},
        PreprocessCase{"LineCommentAtEndWithoutBreak", "a // x", "a "},
        PreprocessCase{"BlockCommentKeepsLineBreaks", "a/* 1\n2\n*/b\nc", "a\n\nb\nc"},
        PreprocessCase{"BlockCommentLeavesNoSpace", "a/**/b", "ab"},
        PreprocessCase{"SlashStarSlashDoesNotCloseItself", "a/*/ b */c", "ac"},
        PreprocessCase{"UnterminatedBlockCommentRemovesRest", "a\n/* b\nc", "a\n\n"},
        PreprocessCase{"CommentMarkersInStringsStay", "s = \"http://x\"; // c", "s = \"http://x\"; "},
        PreprocessCase{"EscapedQuoteInString", "\"a\\\"//b\" // c", "\"a\\\"//b\" "},
        PreprocessCase{"SingleQuotedSlash", "c = '/'; // d", "c = '/'; "},
        PreprocessCase{"DefineSubstitutesWholeWords", "#define LED 2\npinMode(LED, LEDS);",
                       "\npinMode(2, LEDS);"},
        PreprocessCase{"DefineAppliesAboveAndInStrings", "x = \"LED on\";\n#define LED 13", "x = \"13 on\";\n"},
        PreprocessCase{"DefineValueTrimmed", "  #define  N \t 4 + 1  \r\nN", "\n4 + 1"},
        PreprocessCase{"LaterDefinitionExpandsEarlierValue", "#define A B\n#define B 7\nA", "\n\n7"},
        PreprocessCase{"EarlierDefinitionDoesNotExpandLaterValue", "#define B 7\n#define A B\nA", "\n\nB"},
        PreprocessCase{"SameNameTwiceFirstWins", "#define A 1\n#define A 2\nA", "\n\n1"},
        PreprocessCase{"DefineOfItselfThenLater", "#define A A+1\n#define A 5\nA", "\n\n5+1"},
        PreprocessCase{"FunctionLikeDefineDropped", "#define SQ(x) ((x)*(x))\ny = SQ(2);", "\ny = SQ(2);"},
        PreprocessCase{"DefineWithoutValueDropped", "#define DEBUG\nDEBUG", "\nDEBUG"},
        PreprocessCase{"DirectivesEmptied", "#include <Panel.h>\n  #ifdef X\na\n#else\nb\n#endif",
                       "\n\na\n\nb\n"},
        PreprocessCase{"HashLaterOnLineStays", "a # b", "a # b"},
        PreprocessCase{"EmptyText", "", ""},
        PreprocessCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFint x; // c\nx", "int x; \nx"},
        PreprocessCase{"ByteOrderMarkOnlyAtTheStart", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"}),
    [](const testing::TestParamInfo<PreprocessCase>& info) { return info.param.name; });

TEST(Preprocess, DefinitionsThatDoubleEachOtherStopWithAnError) {
  std::string text;
  text += "#define A0 x\n";
  // Starts at 1 because A0 is defined above and each value refers to the name before it.
  for (int i = 1; i < 40; ++i) {
    text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  }
  text += "A39\n";
  // Written in reverse so each later definition expands the earlier names.
  std::string reversed;
  // Here A39 is replaced first, giving two A38, then four A37 and so on; carried through to A0
  // this would be 2^39 copies of x.
  for (int i = 39; i >= 1; --i) {
    reversed += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  }
  reversed += "#define A0 x\nA39\n";
  EXPECT_TRUE(preprocessSketch(text).ok());  // A39 becomes "A38 A38": earlier names are not expanded again
  const SketchResult<std::string> result = preprocessSketch(reversed);
  ASSERT_FALSE(result.ok());
  // Searches for the phrase instead of comparing the whole message, so text around it may change
  // freely.
  EXPECT_NE(result.error().message.find("the #define substitutions make the sketch too long"), std::string::npos);
}

TEST(Preprocess, ANameDefinedOverAndOverTakesEachNextDefinitionInTurn) {
  // Each definition's value names the next one; the text gets the last one's value.
  std::string text;
  // Replacing A by A leaves the text the same length, so this tries a long run of definitions
  // without any growth.
  for (int i = 0; i < 50000; ++i) text += "#define A A\n";
  text += "#define A done\nA\n";
  const SketchResult<std::string> result = preprocessSketch(text);
  ASSERT_TRUE(result.ok());
  // Skips the 50001 line breaks left by the emptied definition lines.
  EXPECT_EQ(result->substr(result->find_first_not_of('\n')), "done\n");
}

}  // namespace
}  // namespace vw
