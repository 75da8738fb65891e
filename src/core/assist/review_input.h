// Everything the review's checks read, built once per sketch: its tokens, calls and functions, the
// names the compiled sketch knows, the board's wiring in the learner's circuit, and the run.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/review_run.h"

namespace vw {

struct Token {
  std::string text;
  int line = 0;
  bool number = false;
};

struct Call {
  std::string name;
  size_t at;                                 // index of the name token
  std::vector<std::span<const Token>> args;  // tokens of each argument
  int line;
};

struct FunctionBody {
  std::string name;
  size_t open, close;  // token indexes of its braces
};

// Identifiers, numbers and single punctuation characters; comments, texts and character literals
// stand as one token each (their quote).
std::vector<Token> tokenize(std::string_view s);
std::optional<double> numberOf(const Token& t);
// For every bracket, the index of its partner ("(" with ")", "{" with "}"); t.size() for one never closed.
std::vector<size_t> bracketPartners(const std::vector<Token>& t);
std::vector<Call> callsOf(const std::vector<Token>& t);
std::vector<FunctionBody> functionsOf(const std::vector<Token>& t, const std::vector<size_t>& partner);
// The text of a line counted from 1, cut when long; empty when there is no such line.
std::string lineOf(std::string_view code, int number);
bool blank(const std::string& line);
bool isWord(const Token& t);
bool isTypeWord(std::string_view word);
// "D40" or "A9": named like a pin, but not one of the board's.
bool missingPin(const std::string& name);
// The known name a misspelt one most likely meant; nothing when none is close.
std::optional<std::string> closestName(const std::string& name, const std::set<std::string>& known);
// Names given a single value: "const int LED = 13;" and "#define LED D13".
std::map<std::string, std::string> pinAliases(const std::vector<Token>& tokens);
// The pin an argument names ("LED" -> "D13", "13" -> "D13"); empty when it is no single name.
std::string pinName(std::span<const Token> arg, const std::map<std::string, std::string>& aliases);

struct ReviewInput {
  std::string code;
  std::vector<Token> tokens;
  std::vector<size_t> partner;
  std::vector<Call> calls;
  std::vector<FunctionBody> functions;
  std::optional<size_t> setup, loop;  // indexes into functions
  std::map<std::string, std::string> aliases;
  const CircuitStudy* study = nullptr;
  ReviewWiring wiring;
  ReviewRun run;
  // Every name the sketch or the board declares, for what a misspelt one meant.
  std::set<std::string> declared;
  std::map<std::string, std::string> knownByLowercase;  // "digitalwrite" -> "digitalWrite"

  bool member(const Call& c) const { return c.at > 0 && tokens[c.at - 1].text == "."; }
  // The object a member call is made on ("Serial" for Serial.begin), empty for a plain call.
  std::string objectOf(const Call& c) const;
  std::string pinOf(const Call& c) const { return c.args.empty() ? "" : pinName(c.args[0], aliases); }
  // Setup runs before everything else, whatever the order in the text.
  std::pair<int, size_t> order(size_t at) const;
  bool inFunction(size_t at, const std::optional<size_t>& f) const {
    return f && at > functions[*f].open && at < functions[*f].close;
  }
  // A pin the learner's circuit leaves unconnected (false when no circuit came with the sketch).
  bool unwired(const std::string& pin) const;
  std::optional<std::string> suggest(const std::string& name) const;
};

// Longer sketches are compiled and run but not combed for mistakes.
inline constexpr size_t REVIEW_MAX_BYTES = 256 * 1024;

ReviewInput makeReviewInput(std::string_view code, const CircuitStudy* study);

}  // namespace vw
