// A rule-based review of a sketch: its syntax error explained, then the mistakes beginners make, each at its line.
#include "assist/sketch_review.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "assist/sketch_run.h"
#include "model/catalogue.h"
#include "runtime/esp32_runtime.h"
#include "runtime/sketch_compiler.h"
#include "runtime/standin_board_environment.h"

namespace vw {

namespace {

// Longer sketches are compiled but not combed for beginner mistakes.
constexpr size_t REVIEW_MAX_BYTES = 256 * 1024;
constexpr size_t REVIEW_MAX_NOTES = 12;
constexpr size_t FOR_HEAD_MAX_TOKENS = 64;
// How far a function's head ("void loop(...)") is read, and how many names a misspelt one is
// compared with, so that a long or garbled sketch costs time in proportion to its length.
constexpr size_t HEAD_MAX_TOKENS = 256;
constexpr size_t SUGGESTION_CANDIDATES = 4000;
constexpr size_t SUGGESTIONS_MAX = 2 * REVIEW_MAX_NOTES;
constexpr size_t SUGGESTED_NAME_MAX_BYTES = 64;
// A for loop that waits at least this long in one go blocks the sketch noticeably.
constexpr double LONG_BLOCK_MS = 2000;
// The sketch is run on a stand-in board for this long, one resume per tick, as the window steps it.
constexpr SketchRunLimits REVIEW_RUN{3000, 100, false, 31, 31L * MAX_STEPS};
// Type words that start a declaration, for telling a function definition from a call.
constexpr std::string_view TYPE_WORDS[] = {"void", "int",  "long",   "float",    "double", "bool", "boolean",
                                           "char", "byte", "String", "unsigned", "short",  "const", "static"};
// Arduino functions a learner may know that the simulated board does not offer.
constexpr std::string_view ARDUINO_EXTRAS[] = {"map",  "random", "randomSeed", "abs",   "constrain", "min",  "max",
                                               "pow",  "sqrt",   "micros",     "String", "tone",     "noTone",
                                               "attachInterrupt", "shiftOut", "shiftIn"};

struct Token {
  std::string text;
  int line = 0;
  bool number = false;
};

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

struct Call {
  std::string name;
  size_t at;                                // index of the name token
  std::vector<std::span<const Token>> args;  // tokens of each argument
  int line;
};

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

struct FunctionBody {
  std::string name;
  size_t open, close;  // token indexes of its braces
};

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

std::string explainCompileError(const SketchError& error, std::string_view code) {
  const std::string line = lineOf(code, error.line);
  std::string out = "The sketch doesn't compile: " + error.message + ".";
  while (out.size() > 2 && out[out.size() - 2] == '.') out.pop_back();
  if (!blank(line)) out += "\nThat line is: " + line;
  const std::string d = lowercased(error.message);
  // "expected ')' but found ';'": what was expected names the fix, not what was found.
  std::string_view named = d;
  if (const size_t at = d.find("expected '"); at != std::string::npos) {
    const size_t end = d.find('\'', at + 10);
    if (end != std::string::npos) named = std::string_view(d).substr(at, end + 1 - at);
  }
  const auto names = [&](std::string_view token) { return named.find(token) != std::string_view::npos; };
  std::string fix;
  if (names("';'") || d.find("semicolon") != std::string::npos) {
    fix = "A semicolon ; is probably missing at the end of this line or the one before it.";
    // A missing semicolon shows on the next line that has code: quote the one before it.
    for (int n = error.line - 1; n >= 1 && n >= error.line - 5; --n) {
      const std::string before = lineOf(code, n);
      if (blank(before)) continue;
      out += "\nThe line before is: " + before;
      break;
    }
  } else if (names("'}'") || names("'{'") || d.find("brace") != std::string::npos) {
    fix = "The curly brackets { } don't pair up: every { needs a matching }. Check the end of each function.";
  } else if (names("')'") || names("'('") || d.find("parenthes") != std::string::npos) {
    fix = "A round bracket ( or ) is missing: count them on this line.";
  } else if (d.find("undeclared") != std::string::npos || d.find("not declared") != std::string::npos ||
             d.find("unknown") != std::string::npos || d.find("undefined") != std::string::npos) {
    fix = "A name isn't known. Check its spelling and capitals (digitalWrite, not digitalwrite) and declare variables "
          "before using them.";
  } else if (d.find("setup") != std::string::npos || d.find("loop") != std::string::npos) {
    fix = "A sketch needs both void setup() { ... } and void loop() { ... }.";
  } else {
    fix = "Look closely at this line and the one before it for a typo.";
  }
  return out + "\nLikely fix: " + fix;
}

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

// Pins the ESP32 offers a sketch: D0 to D13 and A0 to A7.
bool boardHasPin(const std::string& name) {
  if (name.size() < 2 || (name[0] != 'D' && name[0] != 'A')) return true;  // not a pin number at all
  int n = 0;
  const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size()) return true;
  return n >= 0 && n <= (name[0] == 'D' ? 13 : 7);
}

// "D40" or "A9": named like a pin, but not one of the board's.
bool missingPin(const std::string& name) { return !boardHasPin(name); }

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

// A top-level function whose { is never closed, and where the next function starts.
struct UnclosedFunction {
  std::string name;
  int line = 0;      // of its opening {
  int nextLine = 0;  // of the function definition found inside it (0: none, the text just ends)
  std::string next;  // that function's name
};

// Reads the braces as a learner means them: a function definition ("void loop() {") found
// while another function is still open means that one's closing } is missing.
std::optional<UnclosedFunction> unclosedFunction(const std::vector<Token>& t) {
  int depth = 0;
  std::optional<UnclosedFunction> open;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& x = t[i].text;
    if (x == "{") {
      if (depth == 0) {
        // "name ( ... ) {": the function this brace opens.
        std::string name;
        if (i > 0 && t[i - 1].text == ")") {
          int parens = 0;
          for (size_t k = i; k-- > 0 && i - k <= HEAD_MAX_TOKENS;) {
            parens += t[k].text == ")" ? 1 : t[k].text == "(" ? -1 : 0;
            if (parens == 0) {
              if (k > 0 && isWord(t[k - 1])) name = t[k - 1].text;
              break;
            }
          }
        }
        open = name.empty() ? std::nullopt : std::optional<UnclosedFunction>(UnclosedFunction{name, t[i].line, 0, ""});
      }
      ++depth;
    } else if (x == "}") {
      depth = std::max(0, depth - 1);
      if (depth == 0) open.reset();
    } else if (depth > 0 && open && isTypeWord(x) && i + 3 < t.size() && isWord(t[i + 1]) && t[i + 2].text == "(" &&
               (i == 0 || t[i - 1].text == ";" || t[i - 1].text == "{" || t[i - 1].text == "}")) {
      // "void loop(" at the start of a statement, its brackets followed by "{": a definition.
      int parens = 0;
      for (size_t k = i + 2; k < t.size() && k - i <= HEAD_MAX_TOKENS && t[k].text != ";"; ++k) {
        parens += t[k].text == "(" ? 1 : t[k].text == ")" ? -1 : 0;
        if (parens == 0) {
          if (k + 1 < t.size() && t[k + 1].text == "{") {
            open->nextLine = t[i].line;
            open->next = t[i + 1].text;
            return open;
          }
          break;
        }
      }
    }
  }
  if (depth > 0 && open) return open;
  return std::nullopt;
}

std::string explainUnclosed(const UnclosedFunction& f, std::string_view code) {
  std::string out = "The sketch doesn't compile: Line " + std::to_string(f.line) + ": " + f.name +
                    "() is never closed: the { that opens it has no matching }.";
  const std::string line = lineOf(code, f.line);
  if (!blank(line)) out += "\nThat line is: " + line;
  if (f.nextLine > 0) {
    return out + "\nLikely fix: add a } at the end of " + f.name + "(), before " + f.next + "() starts on line " +
           std::to_string(f.nextLine) + ".";
  }
  return out + "\nLikely fix: add a } at the end of " + f.name + "().";
}

// The board's error in a learner's words, with its line and what to do.
std::string runtimeErrorInWords(const SketchRun& run, bool inSetup) {
  std::string out = run.errorLine > 0 ? "Line " + std::to_string(run.errorLine) + ": " : "";
  out += "the board stopped the sketch with \u201C" + *run.error + "\u201D";
  if (*run.error == STEP_LIMIT_MESSAGE) {
    out += " This loop repeats without ever waiting";
    out += inSetup ? ", so setup() never finishes and loop() never starts." : ", so the board can't keep up.";
    return out + " Add a delay(...) inside it, or give it a condition that ends it.";
  }
  const std::string d = lowercased(*run.error);
  if (d.find("depth") != std::string::npos || d.find("recurs") != std::string::npos) {
    return out + ". A function keeps calling itself without end: give it a case that returns without calling again.";
  }
  return out + ". Look at this line: the sketch can't go on past it.";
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
// has to give more than a pin should: the pin, its current, its limit and the fix. Empty when none.
std::string drivenPinDanger(std::string_view code, const CircuitStudy& study) {
  const std::vector<Token> tokens = tokenize(code.substr(0, std::min(code.size(), REVIEW_MAX_BYTES)));
  const auto aliases = pinAliases(tokens);
  std::set<std::string> high;
  for (const auto& c : callsOf(tokens)) {
    if (c.args.size() != 2 || c.args[1].empty() || (c.at > 0 && tokens[c.at - 1].text == ".")) continue;
    if (c.name != "digitalWrite" && c.name != "analogWrite") continue;
    // Anything but a plain LOW or 0 may drive the pin: a variable that toggles does, sooner or later.
    const Token& value = c.args[1][0];
    const bool low = c.args[1].size() == 1 && (value.text == "LOW" || value.text == "false" || numberOf(value).value_or(1) <= 0);
    if (!low) high.insert(pinName(c.args[0], aliases));
  }
  std::string out;
  for (size_t k = 0; k < study.pins.size(); ++k) {
    const BoardPin& pin = study.pins[k];
    const auto& label = study.parts()[pin.board]->terminals[pin.terminal].label;
    if (!label || !high.count(*label)) continue;
    const double amps = pinCurrent(study, study.pinHigh[k], pin);
    if (amps <= PIN_RECOMMENDED_AMPS) continue;
    std::optional<size_t> led;
    for (size_t i = 0; i < study.parts().size() && !led; ++i) {
      if (study.parts()[i]->type == "led" && currentIn(study.pinHigh[k], *study.parts()[i]) > PIN_RECOMMENDED_AMPS / 2) led = i;
    }
    const bool ledHarmed = led && currentIn(study.pinHigh[k], *study.parts()[*led]) > LED_MAX_AMPS;
    out += std::string(out.empty() ? "Safety first: W" : "\nW") + "hen the sketch drives " + pin.name + " HIGH, " + formatAmps(amps) +
           " flows out of the " + pin.name + " pin" + (led ? " and through " + partName(study, *led) : std::string()) + ", " +
           (amps > PIN_ABSOLUTE_MAX_AMPS ? "beyond the 40 mA an ESP32 pin can take (20 mA is the most it should give)"
                                         : "more than the 20 mA an ESP32 pin should give (40 mA damages it)") +
           (ledHarmed ? " and the 25 mA an LED can take" : "") +
           (amps > PIN_ABSOLUTE_MAX_AMPS ? (ledHarmed ? ": a real pin and LED would be damaged." : ": a real pin would be damaged.") : ".") +
           " Fix the circuit before running this: " + (led ? ledResistorFix(study, *led) : "add a resistor in series so the pin gives 20 mA or less.");
  }
  return out;
}

}  // namespace

static std::string reviewSketchCode(std::string_view code, const CircuitStudy* study);

// A pin the sketch would harm comes before everything else, and then the sketch is not praised.
std::string reviewSketch(std::string_view code, const CircuitStudy* study) {
  std::string review = reviewSketchCode(code, study);
  const std::string danger = study ? drivenPinDanger(code, *study) : std::string();
  if (danger.empty()) return review;
  constexpr std::string_view PRAISE = " Nice work!";
  if (const size_t at = review.find(PRAISE); at != std::string::npos) review.erase(at, PRAISE.size());
  return danger + "\n\n" + review;
}

static std::string reviewSketchCode(std::string_view code, const CircuitStudy* study) {
  const std::vector<Token> tokens = tokenize(code.substr(0, std::min(code.size(), REVIEW_MAX_BYTES)));
  if (tokens.empty()) {
    return "The sketch is empty. Every sketch has two parts:\n"
           "void setup() { ... } runs once at the start: set pins up there, e.g. pinMode(D13, OUTPUT);\n"
           "void loop() { ... } runs again and again: e.g. digitalWrite(D13, HIGH); delay(500); "
           "digitalWrite(D13, LOW); delay(500); blinks an LED wired from D13 through a resistor to GND.";
  }

  StandInBoardEnvironment environment;
  const auto compiled = compileSketch(code, environment);
  if (!compiled) {
    // A missing } shows as an error far below it: name the function it leaves open instead.
    if (const auto open = unclosedFunction(tokens)) return explainUnclosed(*open, code);
    return explainCompileError(compiled.error(), code);
  }
  if (code.size() > REVIEW_MAX_BYTES) return "The sketch compiles. It is too long for me to review line by line.";

  const std::map<std::string, std::string> aliases = pinAliases(tokens);

  // Names declared nowhere compile to stubs that do nothing when called: most often a misspelt function.
  std::set<std::string> stubs;
  std::map<std::string, std::string> knownByLowercase;  // "digitalwrite" -> "digitalWrite"
  const SketchMachine& machine = *compiled->machine;
  for (size_t g = 0; g < machine.globals.size() && g < machine.globalNames.size(); ++g) {
    const std::string& name = machine.globalNames[g];
    if (machine.globals[g].type() == SketchValueType::Stub) stubs.insert(name);
    else knownByLowercase.emplace(lowercased(name), name);
  }
  // Every name the sketch or the board declares, for suggesting what a misspelt one meant.
  std::set<std::string> declared;
  for (const auto& [lower, name] : knownByLowercase) declared.insert(name);
  for (const auto& t : tokens) {
    if (declared.size() >= SUGGESTION_CANDIDATES) break;
    if (isWord(t) && !stubs.count(t.text) && !isTypeWord(t.text)) declared.insert(t.text);
  }
  size_t suggestions = 0;
  const auto suggest = [&](const std::string& name) -> std::optional<std::string> {
    if (++suggestions > SUGGESTIONS_MAX) return std::nullopt;
    return closestName(name, declared);
  };
  const auto unknownCall = [&](const std::string& name) {
    if (const auto it = knownByLowercase.find(lowercased(name)); it != knownByLowercase.end()) {
      return name + "(...) isn't a function the board knows: did you mean " + it->second + "? Capitals matter.";
    }
    if (const auto near = suggest(name)) {
      return name + "(...) isn't a function the board knows: did you mean " + *near +
             "? Check its spelling and capitals.";
    }
    if (std::find(std::begin(ARDUINO_EXTRAS), std::end(ARDUINO_EXTRAS), name) != std::end(ARDUINO_EXTRAS)) {
      return name + "(...) isn't available on the simulated board, so the call does nothing and gives no value.";
    }
    return name + "(...) isn't a function the board knows, so the call does nothing. Check its spelling and "
                  "capitals (digitalWrite, not digitalwrite).";
  };

  const std::vector<size_t> partner = bracketPartners(tokens);
  const auto functions = functionsOf(tokens, partner);
  const FunctionBody* setup = nullptr;
  const FunctionBody* loop = nullptr;
  for (const auto& f : functions) {
    if (f.name == "setup") setup = &f;
    if (f.name == "loop") loop = &f;
  }
  // Setup runs before everything else, whatever the order in the text.
  const auto order = [&](size_t at) {
    const int region = setup && at > setup->open && at < setup->close ? 0 : loop && at > loop->open && at < loop->close ? 2 : 1;
    return std::pair<int, size_t>(region, at);
  };

  std::vector<std::pair<int, std::string>> notes;  // line, text
  const auto calls = callsOf(tokens);
  std::map<std::string, std::pair<int, size_t>> outputAt;  // pin -> earliest pinMode(OUTPUT)
  for (const auto& c : calls) {
    if (c.name != "pinMode" || c.args.size() != 2 || c.args[1].size() != 1 || c.args[1][0].text != "OUTPUT") continue;
    const std::string pin = pinName(c.args[0], aliases);
    const auto key = order(c.at);
    if (!outputAt.count(pin) || key < outputAt[pin]) outputAt[pin] = key;
  }
  std::map<std::string, bool> flaggedWrite;
  bool displayFlagged = false;
  const bool hasOled = study && std::any_of(study->parts().begin(), study->parts().end(),
                                            [](const ComponentPtr& p) { return p->type == "oled96"; });
  const Component* board = nullptr;
  size_t boardIndex = 0;
  if (study) {
    for (size_t i = 0; i < study->parts().size() && !board; ++i) {
      if (study->parts()[i]->type == "esp32") {
        board = study->parts()[i].get();
        boardIndex = i;
      }
    }
  }
  const auto unwired = [&](const std::string& pin) {
    if (!board) return false;
    for (size_t t = 0; t < board->terminals.size(); ++t) {
      if (board->terminals[t].label == pin) return neighboursOf(*study, boardIndex, t) == 0;
    }
    return false;
  };
  std::map<std::string, bool> flaggedUnwired;

  std::set<std::string> flaggedStubs;
  std::set<std::string> flaggedMissingPins;
  const auto pinFunction = [](const std::string& name) {
    return name == "pinMode" || name == "digitalWrite" || name == "digitalRead" || name == "analogRead" ||
           name == "analogWrite";
  };
  for (const auto& c : calls) {
    const bool member = c.at > 0 && tokens[c.at - 1].text == ".";
    if (!member && stubs.count(c.name) && flaggedStubs.insert(c.name).second) {
      notes.push_back({c.line, unknownCall(c.name)});
    }
    if (pinFunction(c.name) && !member && !c.args.empty()) {
      const std::string pin = pinName(c.args[0], aliases);
      if (missingPin(pin) && flaggedMissingPins.insert(pin).second) {
        notes.push_back({c.line, pin + " isn't a pin of this ESP32 board: it has D0 to D13 and A0 to A7. Use one of "
                                       "those, the one your part is wired to (e.g. D13)."});
      }
    }
    if ((c.name == "digitalWrite" || c.name == "analogWrite") && !c.args.empty()) {
      const std::string pin = pinName(c.args[0], aliases);
      // An undeclared name or a pin the board lacks is told above: pinMode can't mend it.
      if (pin.empty() || stubs.count(pin) || missingPin(pin)) continue;
      const auto it = outputAt.find(pin);
      if ((it == outputAt.end() || order(c.at) < it->second) && !flaggedWrite[pin]) {
        flaggedWrite[pin] = true;
        notes.push_back({c.line, c.name + " on " + pin + " before any pinMode(" + pin +
                                     ", OUTPUT). Add pinMode(" + pin + ", OUTPUT); to setup() so the pin can drive a part."});
      }
      if (unwired(pin) && !flaggedUnwired[pin]) {
        flaggedUnwired[pin] = true;
        notes.push_back({c.line, pin + " is written but nothing is wired to it on the board."});
      }
    }
    if (c.name == "analogWrite" && c.args.size() == 2) {
      const auto& v = c.args[1];
      std::optional<double> value;
      if (v.size() == 1) value = numberOf(v[0]);
      if (v.size() == 2 && v[0].text == "-" && numberOf(v[1])) value = -*numberOf(v[1]);
      if (value && (*value < 0 || *value > 255)) {
        notes.push_back({c.line, "analogWrite takes a value from 0 to 255, not " + v.back().text +
                                     (v.size() == 2 ? " below zero" : "") + ". 255 is full brightness."});
      }
    }
    if ((c.name == "digitalRead" || c.name == "analogRead") && !c.args.empty()) {
      const std::string pin = pinName(c.args[0], aliases);
      if (unwired(pin) && !flaggedUnwired[pin]) {
        flaggedUnwired[pin] = true;
        notes.push_back({c.line, pin + " is read, but nothing is wired to it on the board, so it reads nothing useful. "
                                      "Wire the sensor or button to " + pin + "."});
      }
    }
  }
  if (study && !hasOled) {
    for (size_t i = 0; i + 1 < tokens.size() && !displayFlagged; ++i) {
      if (tokens[i].text == "display" && tokens[i + 1].text == ".") {
        displayFlagged = true;
        notes.push_back({tokens[i].line, "The sketch draws on a display, but the circuit has no OLED. Add a 0.96\" OLED "
                                         "and wire GND, VCC, SCL and SDA to the board."});
      }
    }
  }

  // Names read but declared nowhere: the board gives them no value. Calls and objects
  // ("Radio.begin()") are told apart above or are libraries the board doesn't simulate.
  std::set<std::string> usedAsPin;
  for (const auto& c : calls) {
    if (pinFunction(c.name) && !c.args.empty() && c.args[0].size() == 1) usedAsPin.insert(c.args[0][0].text);
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (!isWord(t) || !stubs.count(t.text) || missingPin(t.text) || flaggedStubs.count(t.text)) continue;
    const bool called = i + 1 < tokens.size() && (tokens[i + 1].text == "(" || tokens[i + 1].text == ".");
    const bool member = i > 0 && tokens[i - 1].text == ".";
    const bool preprocessor = i > 0 && (tokens[i - 1].text == "#" || (i > 1 && tokens[i - 2].text == "#"));
    // "Motor m;": an object of a library the board doesn't simulate, declared right here.
    const bool declaration = i > 0 && isWord(tokens[i - 1]) && tokens[i - 1].text != "return";
    if (called || member || preprocessor || declaration) continue;
    flaggedStubs.insert(t.text);
    std::string note = t.text + " isn't declared anywhere, so it has no value and the board can't use it.";
    if (const auto near = suggest(t.text)) {
      note += " Did you mean " + *near + "? Names must match exactly, capitals too.";
    } else if (t.text == "LED_BUILTIN") {
      note += " This board has no built-in LED: use the pin your LED is wired to, e.g. D13.";
    } else {
      note += " Declare it before setup(), e.g. " +
              (usedAsPin.count(t.text) ? "const int " + t.text + " = D13;" : "int " + t.text + " = 0;");
    }
    notes.push_back({t.line, note});
  }

  // "if (count = 10)": a lone = inside a condition sets the variable instead of comparing it.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if ((tokens[i].text != "if" && tokens[i].text != "while") || tokens[i + 1].text != "(") continue;
    const size_t close = partner[i + 1];
    int depth = 0;
    for (size_t k = i + 2; k < close && k < tokens.size(); ++k) {
      depth += tokens[k].text == "(" ? 1 : tokens[k].text == ")" ? -1 : 0;
      if (depth != 0 || tokens[k].text != "=" || k + 1 >= close) continue;
      static constexpr std::string_view JOINED = "=!<>+-*/%&|^";
      if (JOINED.find(tokens[k - 1].text[0]) != std::string_view::npos || tokens[k + 1].text == "=") continue;
      const std::string name = tokens[k - 1].text, value = tokens[k + 1].text;
      notes.push_back({tokens[i].line, tokens[i].text + " (" + name + " = " + value + ") sets " + name + " to " + value +
                                           " instead of comparing, so the test doesn't check anything. Use == to "
                                           "compare: " + tokens[i].text + " (" + name + " == " + value + ")."});
      break;
    }
  }

  // Serial output before Serial.begin(...): on a real board nothing reaches the Serial Monitor.
  std::optional<std::pair<int, size_t>> serialBegin;
  for (const auto& c : calls) {
    if (c.name == "begin" && c.at > 1 && tokens[c.at - 1].text == "." && tokens[c.at - 2].text == "Serial") {
      if (!serialBegin || order(c.at) < *serialBegin) serialBegin = order(c.at);
    }
  }
  for (const auto& c : calls) {
    const bool printing = c.name == "print" || c.name == "println" || c.name == "printf" || c.name == "write";
    if (!printing || c.at < 2 || tokens[c.at - 1].text != "." || tokens[c.at - 2].text != "Serial") continue;
    if (serialBegin && !(order(c.at) < *serialBegin)) continue;
    notes.push_back({c.line, "Serial." + c.name + " is used " + (serialBegin ? "before" : "without") +
                                 " Serial.begin(...): on a real board nothing shows in the Serial Monitor until it has "
                                 "run. Put Serial.begin(115200); first in setup()."});
    break;
  }

  // A loop that never waits.
  const auto delaysIn = [&](size_t open, size_t close) {
    for (size_t i = open; i < close && i < tokens.size(); ++i) {
      if (tokens[i].text == "delay" || tokens[i].text == "delayMicroseconds") return true;
    }
    return false;
  };
  if (loop && loop->close > loop->open + 1 && !delaysIn(loop->open, loop->close)) {
    bool helperWaits = false;
    for (const auto& f : functions) {
      if (&f != setup && &f != loop && delaysIn(f.open, f.close)) helperWaits = true;
    }
    if (!helperWaits) {
      notes.push_back({tokens[loop->open].line, "loop() never waits, so it runs flat out and a blink would be too fast "
                                                 "to see. Add a delay(...) in loop(), e.g. delay(100);."});
    }
  }

  // delay inside a long for loop: "for (...; i < N; ...) { ... delay(D); ... }".
  // delayBefore[k]: the milliseconds of the delay(D) calls that begin before token k.
  std::vector<double> delayBefore(tokens.size() + 1, 0);
  for (size_t k = 0; k < tokens.size(); ++k) {
    const bool delay = k + 2 < tokens.size() && tokens[k].text == "delay" && tokens[k + 1].text == "(";
    delayBefore[k + 1] = delayBefore[k] + (delay ? numberOf(tokens[k + 2]).value_or(0) : 0);
  }
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].text != "for" || tokens[i + 1].text != "(") continue;
    const size_t head = partner[i + 1];
    // A head is a few tokens; one that runs on is no counted loop.
    if (head + 1 >= tokens.size() || tokens[head + 1].text != "{" || head - i > FOR_HEAD_MAX_TOKENS) continue;
    std::optional<double> count;
    for (size_t k = i + 2; k + 1 < head; ++k) {
      if ((tokens[k].text == "<" || tokens[k].text == ">") && numberOf(tokens[k + 1])) count = numberOf(tokens[k + 1]);
      if (tokens[k].text == "=" && tokens[k - 1].text == "<" && numberOf(tokens[k + 1])) count = *numberOf(tokens[k + 1]) + 1;
    }
    const size_t body = partner[head + 1];
    // The delays starting between the brace and two tokens before the body's end.
    const double waits = body >= head + 4 ? delayBefore[body - 2] - delayBefore[head + 1] : 0;
    if (count && waits > 0 && *count * waits >= LONG_BLOCK_MS) {
      notes.push_back({tokens[i].line, "This for loop waits about " + std::to_string(static_cast<long long>(*count * waits / 1000)) +
                                           " s in one go; nothing else in the sketch runs meanwhile (buttons aren't read). "
                                           "Keep loops short and let loop() do the repeating, or time with millis()."});
    }
  }

  std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // Which of the pins the sketch uses the circuit has wired, when the circuit came with the code.
  std::string wiredLine;
  if (board) {
    std::vector<std::string> wired;
    for (const auto& c : calls) {
      if (!pinFunction(c.name) || c.args.empty()) continue;
      const std::string pin = pinName(c.args[0], aliases);
      if (pin.empty() || unwired(pin) || std::find(wired.begin(), wired.end(), pin) != wired.end()) continue;
      for (const auto& t : board->terminals) {
        if (t.label == pin) wired.push_back(pin);
      }
    }
    for (size_t k = 0; k < wired.size(); ++k) wiredLine += (k == 0 ? "" : k + 1 == wired.size() ? " and " : ", ") + wired[k];
    if (!wiredLine.empty()) wiredLine = "\nOn the board, the sketch's " + wiredLine + (wired.size() == 1 ? " is" : " are") + " wired.";
  }

  // What the board says when the sketch runs comes first: it stops everything after it.
  const SketchRun run = runSketch(code, REVIEW_RUN);
  std::string out;
  if (run.error) {
    const int line = run.errorLine;
    const bool inSetup = setup && line >= tokens[setup->open].line && line <= tokens[setup->close].line;
    const std::string when = run.stoppedAtMs < 1000 ? "right away"
                                                    : "after " + std::to_string(static_cast<long long>(run.stoppedAtMs / 1000)) + " s";
    out = "The sketch compiles, but when it runs on the board it stops " + when + ":\n- " + runtimeErrorInWords(run, inSetup);
    if (notes.empty()) return out + wiredLine;
    out += "\nAlso check:";
  } else if (notes.empty()) {
    return "The sketch compiles and ran for " + std::to_string(static_cast<long long>(REVIEW_RUN.runMs / 1000)) +
           " s on a stand-in board without an error, and I found none of the usual beginner mistakes: pins are set up "
           "before use, analogWrite values are in range and loop() waits. Nice work!" + wiredLine;
  } else {
    out = "The sketch compiles and runs. Things to check:";
  }
  for (size_t k = 0; k < notes.size() && k < REVIEW_MAX_NOTES; ++k) {
    out += "\n- Line " + std::to_string(notes[k].first) + ": " + notes[k].second;
  }
  if (notes.size() > REVIEW_MAX_NOTES) out += "\n(and " + std::to_string(notes.size() - REVIEW_MAX_NOTES) + " more)";
  return out + wiredLine;
}

}  // namespace vw
