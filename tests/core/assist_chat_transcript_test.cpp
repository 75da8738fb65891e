// Runs every tests/chat/*.chat transcript: each "> question" is asked in turn, with the earlier
// questions and answers as the conversation, and the answer is held to the lines that follow it.
//
// Directives, one per line:
//   // circuit: NAME.json          an example circuit (examples/), its boards' sketches included
//   //| LINE                       a line of the circuit summary, in place of an example circuit
//   //# LINE                       a line of the sketch of the summary's first ESP32
//   > QUESTION                     asks the question
//   // expect: REGEX               the answer to the last question matches (ECMAScript, anywhere)
//   // expect not: REGEX           the answer does not match
//   // intent: NAME                the question reads as this intent
// Other lines starting with "//" are comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "assist/assistant_answers.h"
#include "assist/circuit_summary.h"
#include "assist/question_reading.h"
#include "assist_fixture.h"

namespace vw {
namespace {

std::filesystem::path chatDir() { return std::filesystem::path(VOLTWICK_SOURCE_DIR) / "tests" / "chat"; }

std::vector<std::string> transcriptNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(chatDir())) {
    if (entry.path().extension() == ".chat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Check {
  enum class Kind { Expect, ExpectNot, Intent } kind;
  std::string text;
  int line;
};
struct Turn {
  std::string question;
  std::vector<Check> checks;
};
struct Transcript {
  std::string example;
  std::string summary;
  std::string sketch;
  std::vector<Turn> turns;
};

Transcript readTranscript(const std::string& name) {
  std::ifstream in(chatDir() / (name + ".chat"), std::ios::binary);
  Transcript t;
  std::string line;
  int number = 0;
  const auto after = [&](std::string_view marker) -> std::optional<std::string> {
    if (line.rfind(marker, 0) != 0) return std::nullopt;
    return line.substr(marker.size());
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto q = after("> ")) t.turns.push_back({*q, {}});
    else if (auto c = after("// circuit: ")) t.example = *c;
    else if (auto s = after("//| ")) t.summary += (t.summary.empty() ? "" : "\n") + *s;
    else if (line == "//#") t.sketch += "\n";
    else if (auto k = after("//# ")) t.sketch += *k + "\n";
    else if (auto e = after("// expect: ")) t.turns.back().checks.push_back({Check::Kind::Expect, *e, number});
    else if (auto n = after("// expect not: ")) t.turns.back().checks.push_back({Check::Kind::ExpectNot, *n, number});
    else if (auto i = after("// intent: ")) t.turns.back().checks.push_back({Check::Kind::Intent, *i, number});
  }
  return t;
}

class ChatTranscript : public testing::TestWithParam<std::string> {};

TEST_P(ChatTranscript, AnswersAsItExpects) {
  const Transcript t = readTranscript(GetParam());
  ASSERT_FALSE(t.turns.empty()) << "no questions";
  std::string summary = t.summary;
  std::vector<BoardSketch> sketches;
  if (!t.example.empty()) {
    const Circuit circuit = test::exampleCircuit(t.example);
    summary = buildCircuitSummary(circuit);
    for (const auto& c : *circuit.components) {
      if (c->type != "esp32") continue;
      const std::string* code = c->properties.text("code");
      sketches.push_back({c->id, code ? *code : std::string()});
    }
  }
  const CircuitStudy study = studyCircuit(summary);
  if (!t.sketch.empty()) {
    for (const auto& c : study.parts()) {
      if (c->type == "esp32") {
        sketches.push_back({c->id, t.sketch});
        break;
      }
    }
    ASSERT_FALSE(sketches.empty()) << "a sketch but no ESP32 in the summary";
  }
  std::vector<ChatMessage> messages;
  for (const auto& turn : t.turns) {
    messages.push_back({"user", turn.question});
    const std::string answer = answerChat(messages, study, sketches);
    messages.push_back({"assistant", answer});
    for (const auto& check : turn.checks) {
      const std::string where = GetParam() + ".chat:" + std::to_string(check.line) + " > " + turn.question;
      if (check.kind == Check::Kind::Intent) {
        EXPECT_EQ(intentName(classifyQuestion(turn.question).intent), check.text) << where;
        continue;
      }
      const bool found = std::regex_search(answer, std::regex(check.text));
      if (check.kind == Check::Kind::Expect) EXPECT_TRUE(found) << where << "\n  expected: " << check.text << "\n  answer: " << answer;
      else EXPECT_FALSE(found) << where << "\n  must not match: " << check.text << "\n  answer: " << answer;
    }
  }
}

// An empty folder would instantiate no case and pass without running anything.
TEST(ChatTranscripts, AreFound) { EXPECT_GE(transcriptNames().size(), 3u); }

INSTANTIATE_TEST_SUITE_P(Chats, ChatTranscript, testing::ValuesIn(transcriptNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vw
