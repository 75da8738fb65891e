// What a review reads of a sketch: its tokens, calls and functions, its compiled names, the board's
// wiring in the learner's circuit, and its run on the stand-in board.
#include "assist/review_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "runtime/cosim_step.h"
#include "runtime/sketch_compiler.h"

namespace vw {

namespace {

constexpr size_t SUGGESTED_NAME_MAX_BYTES = 64;
// How many names a misspelt one is compared with, so that a long sketch costs time in proportion.
constexpr size_t SUGGESTION_CANDIDATES = 4000;
// Type words that start a declaration, for telling a function definition from a call.
constexpr std::string_view TYPE_WORDS[] = {"void", "int",  "long",   "float",    "double", "bool", "boolean",
                                           "char", "byte", "String", "unsigned", "short",  "const", "static"};

}  // namespace

// Identifiers, numbers and single punctuation characters; comments, texts and
// character literals are skipped.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  int line = 1;
  size_t i = 0;
  while (i < s.size()) {
    const char ch = s[i];
    if (ch == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
    } else if (ch == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (ch == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) line += s[i++] == '\n' ? 1 : 0;
      i += 2;
    } else if (ch == '"' || ch == '\'') {
      ++i;
      while (i < s.size() && s[i] != ch && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
      ++i;
      out.push_back({std::string(1, ch), line, false});
    } else if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.') {
      const bool number = std::isdigit(static_cast<unsigned char>(ch)) || ch == '.';
      const size_t start = i;
      if (ch == '.' && !(i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
        out.push_back({".", line, false});
        ++i;
        continue;
      }
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || (number && s[i] == '.'))) ++i;
      out.push_back({std::string(s.substr(start, i - start)), line, number});
    } else {
      out.push_back({std::string(1, ch), line, false});
      ++i;
    }
  }
  return out;
}

std::optional<double> numberOf(const Token& t) {
  if (!t.number) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
  if (ec != std::errc() || end != t.text.data() + t.text.size()) return std::nullopt;
  return v;
}

// For every bracket, the index of its partner: "(" with ")", "{" with "}", each kind counted on
// its own; t.size() for one never closed. One pass, whatever the nesting.
std::vector<size_t> bracketPartners(const std::vector<Token>& t) {
  std::vector<size_t> partner(t.size(), t.size());
  std::vector<size_t> parens, braces;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& x = t[i].text;
    if (x == "(") {
      parens.push_back(i);
    } else if (x == "{") {
      braces.push_back(i);
    } else if ((x == ")" && !parens.empty()) || (x == "}" && !braces.empty())) {
      auto& open = x == ")" ? parens : braces;
      partner[open.back()] = i;
      partner[i] = open.back();
      open.pop_back();
    }
  }
  return partner;
}

// Every "name(...)" with its arguments split at its own commas, in one pass: each comma belongs
// to the innermost bracket open around it.
std::vector<Call> callsOf(const std::vector<Token>& t) {
  std::vector<Call> calls;
  struct Open {
    size_t call;      // index into calls, or npos for a bracket that is no call's
    size_t argStart;  // where the current argument begins
  };
  constexpr size_t NONE = static_cast<size_t>(-1);
  std::vector<Open> open;
  const auto finish = [&](const Open& o, size_t end) {
    if (o.call != NONE) calls[o.call].args.emplace_back(t.data() + o.argStart, end - o.argStart);
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& x = t[i].text;
    if (x == "(") {
      const bool call = i > 0 && !t[i - 1].number &&
                        (std::isalpha(static_cast<unsigned char>(t[i - 1].text[0])) || t[i - 1].text[0] == '_');
      if (call) calls.push_back(Call{t[i - 1].text, i - 1, {}, t[i - 1].line});
      open.push_back({call ? calls.size() - 1 : NONE, i + 1});
    } else if (x == ")" && !open.empty()) {
      finish(open.back(), i);
      open.pop_back();
    } else if (x == "," && !open.empty() && open.back().call != NONE) {
      finish(open.back(), i);
      open.back().argStart = i + 1;
    }
  }
  // Brackets never closed take everything to the end.
  for (const auto& o : open) finish(o, t.size());
  return calls;
}

std::vector<FunctionBody> functionsOf(const std::vector<Token>& t, const std::vector<size_t>& partner) {
  std::vector<FunctionBody> out;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].text == "{") {
      ++depth;
    } else if (t[i].text == "}") {
      --depth;
    } else if (depth == 0 && i + 1 < t.size() && t[i + 1].text == "(" && i > 0 && !t[i].number) {
      const size_t close = partner[i + 1];
      if (close + 1 < t.size() && t[close + 1].text == "{") {
        const size_t end = partner[close + 1];
        out.push_back({t[i].text, close + 1, end});
        i = end;  // skip the body; depth stays 0
      }
    }
  }
  return out;
}

// The text of a line counted from 1, cut when long; empty when there is no such line.
std::string lineOf(std::string_view code, int number) {
  size_t start = 0;
  for (int n = 1; n < number && start != std::string_view::npos; ++n) {
    start = code.find('\n', start);
    if (start != std::string_view::npos) ++start;
  }
  if (number < 1 || start == std::string_view::npos || start >= code.size()) return "";
  const size_t end = code.find('\n', start);
  std::string line(code.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  if (line.size() > 120) line = line.substr(0, 120) + "...";
  return line;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

std::string pinName(std::span<const Token> arg, const std::map<std::string, std::string>& aliases) {
  if (arg.size() != 1) return "";
  std::string name = arg[0].text;
  for (int hops = 0; hops < 4; ++hops) {
    const auto it = aliases.find(name);
    if (it == aliases.end()) break;
    name = it->second;
  }
  if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    name = "D" + name;
  }
  return name;
}


bool isWord(const Token& t) {
  return !t.number && !t.text.empty() && (std::isalpha(static_cast<unsigned char>(t.text[0])) || t.text[0] == '_');
}

bool isTypeWord(std::string_view word) {
  return std::find(std::begin(TYPE_WORDS), std::end(TYPE_WORDS), word) != std::end(TYPE_WORDS);
}

namespace {

// Pins the ESP32 offers a sketch: D0 to D13 and A0 to A7.
bool boardHasPin(const std::string& name) {
  if (name.size() < 2 || (name[0] != 'D' && name[0] != 'A')) return true;  // not a pin number at all
  int n = 0;
  const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size()) return true;
  return n >= 0 && n <= (name[0] == 'D' ? 13 : 7);
}

}  // namespace

bool missingPin(const std::string& name) { return !boardHasPin(name); }

namespace {

// Letters to add, remove or change to turn a into b, ignoring capitals' cost being the same.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

// The known name a misspelt one most likely meant: the same letters in other capitals,
// or one or two letters off (one for short names); nothing when none is that close.
std::optional<std::string> closestName(const std::string& name, const std::set<std::string>& known) {
  std::optional<std::string> best;
  if (name.size() > SUGGESTED_NAME_MAX_BYTES) return best;
  size_t bestDistance = name.size() >= 5 ? 3 : 2;
  for (const auto& k : known) {
    if (k == name || k.size() + 3 < name.size() || name.size() + 3 < k.size()) continue;
    const size_t d = lowercased(k) == lowercased(name) ? 0 : editDistance(name, k);
    if (d < bestDistance) {
      bestDistance = d;
      best = k;
    }
  }
  return best;
}

// Names given a single pin value: "const int LED = 13;" and "#define LED D13".
std::map<std::string, std::string> pinAliases(const std::vector<Token>& tokens) {
  std::map<std::string, std::string> aliases;
  std::map<std::string, int> assignments;
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i + 1].text == "=" && i + 3 < tokens.size() && tokens[i + 3].text == ";" && tokens[i + 2].text != "=") {
      aliases[tokens[i].text] = tokens[i + 2].text;
      ++assignments[tokens[i].text];
    }
    if (tokens[i].text == "define" && i > 0 && tokens[i - 1].text == "#") aliases[tokens[i + 1].text] = tokens[i + 2].text;
  }
  for (const auto& [name, count] : assignments) {
    if (count > 1) aliases.erase(name);
  }
  return aliases;
}

// The danger of each wired pin the sketch may drive HIGH (digitalWrite or analogWrite with anything but LOW or 0) that

namespace {

// A board's sketch that drives nothing and waits: the circuit as it stands while no pin is driven.
constexpr std::string_view IDLE_SKETCH = "void setup() {}\nvoid loop() { delay(60000); }\n";

// What the learner's circuit holds the first board's wired pins at while the sketch drives none,
// relative to the board's GND: one step of the circuit as the window steps it, with an idle sketch.
std::map<std::string, double> restingPinVolts(const CircuitStudy& study) {
  std::map<std::string, double> out;
  ComponentList parts = *study.circuit.components;
  std::optional<size_t> board;
  for (size_t i = 0; i < parts.size() && !board; ++i) {
    if (parts[i]->type != "esp32") continue;
    board = i;
    auto idle = std::make_shared<Component>(*parts[i]);
    idle->properties.set("code", std::string(IDLE_SKETCH));
    parts[i] = idle;
  }
  if (!board) return out;
  const Circuit circuit(std::make_shared<const ComponentList>(std::move(parts)), study.circuit.wires);
  CoSimulation cosim;
  const StepResult step = cosim.stepCircuit("review", circuit, 0);
  const SolveResult& solve = *step.solveResult;
  const Component& part = *circuit.components->at(*board);
  double gnd = 0;
  for (size_t t = 0; t < part.terminals.size(); ++t) {
    if (part.terminals[t].label == "GND") gnd = solve.voltage(study.graph.nodeId(*board, t)).value_or(0);
  }
  for (size_t t = 0; t < part.terminals.size(); ++t) {
    const auto& label = part.terminals[t].label;
    if (!label || *label == "GND" || neighboursOf(study, *board, t) == 0) continue;
    if (const auto v = solve.voltage(study.graph.nodeId(*board, t))) out[*label] = *v - gnd;
  }
  return out;
}

}  // namespace

std::string ReviewInput::objectOf(const Call& c) const {
  if (!member(c) || c.at < 2 || !isWord(tokens[c.at - 2])) return "";
  return tokens[c.at - 2].text;
}

std::pair<int, size_t> ReviewInput::order(size_t at) const {
  const int region = inFunction(at, setup) ? 0 : inFunction(at, loop) ? 2 : 1;
  return {region, at};
}

bool ReviewInput::unwired(const std::string& pin) const {
  return wiring.known && wiring.pins.count(pin) && !wiring.wired.count(pin);
}

std::optional<std::string> ReviewInput::suggest(const std::string& name) const { return closestName(name, declared); }

ReviewInput makeReviewInput(std::string_view code, const CircuitStudy* study) {
  ReviewInput in;
  in.code = std::string(code);
  in.tokens = tokenize(code.substr(0, std::min(code.size(), REVIEW_MAX_BYTES)));
  in.partner = bracketPartners(in.tokens);
  in.calls = callsOf(in.tokens);
  in.functions = functionsOf(in.tokens, in.partner);
  for (size_t f = 0; f < in.functions.size(); ++f) {
    if (in.functions[f].name == "setup") in.setup = f;
    if (in.functions[f].name == "loop") in.loop = f;
  }
  in.aliases = pinAliases(in.tokens);
  in.study = study;
  if (study) {
    for (size_t i = 0; i < study->parts().size(); ++i) {
      const Component& part = *study->parts()[i];
      if (part.type == "oled96") in.wiring.hasOled = true;
      if (part.type != "esp32" || in.wiring.known) continue;
      in.wiring.known = true;
      for (size_t t = 0; t < part.terminals.size(); ++t) {
        const auto& label = part.terminals[t].label;
        if (label) in.wiring.pins.insert(*label);
        if (label && neighboursOf(*study, i, t) > 0) in.wiring.wired.insert(*label);
      }
    }
  }
  if (in.wiring.known) in.wiring.volts = restingPinVolts(*study);
  in.run = runForReview(code, in.wiring);
  for (const auto& name : in.run.knownNames) {
    if (name.find('.') != std::string::npos) continue;
    in.knownByLowercase.emplace(lowercased(name), name);
    in.declared.insert(name);
  }
  for (const auto& t : in.tokens) {
    if (in.declared.size() >= SUGGESTION_CANDIDATES) break;
    if (isWord(t) && !in.run.stubNames.count(t.text) && !isTypeWord(t.text)) in.declared.insert(t.text);
  }
  return in;
}

}  // namespace vw
