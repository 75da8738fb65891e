// The sketch review: the compile error explained, or the notes of every check over the sketch and its run.
#include "assist/sketch_review.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "assist/review_checks.h"
#include "assist/review_input.h"
#include "model/catalogue.h"

namespace vw {

namespace {

constexpr size_t REVIEW_MAX_NOTES = 12;
// How far a function's head ("void loop(...)") is read.
constexpr size_t HEAD_MAX_TOKENS = 256;

// The line of a text in double quotes that is never closed on its line; 0 when every one is.
int unclosedQuoteLine(std::string_view code) {
  int line = 1;
  bool inText = false, inComment = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') {
      if (inText) return line;
      ++line;
      inComment = false;
    } else if (inComment) {
    } else if (inText && c == '\\') {
      ++i;
    } else if (c == '"') {
      inText = !inText;
    } else if (!inText && c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      inComment = true;
    } else if (!inText && c == '\'' && i + 2 < code.size()) {
      i += code[i + 1] == '\\' ? 3 : 2;
    }
  }
  return inText ? line : 0;
}

// known: what a check found at the error's line, which names the fix better than the message does.
std::string explainCompileError(const SketchError& error, std::string_view code, const ReviewNote* known) {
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
  if (known) {
    fix = known->text;
  } else if (const int quote = unclosedQuoteLine(code); quote > 0) {
    fix = "A text in double quotes is never closed: the \" that starts it on line " + std::to_string(quote) +
          " needs a second \" where the text ends, e.g. \"Hello\".";
  } else if (names("';'") || d.find("semicolon") != std::string::npos) {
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


}  // namespace

SketchReview reviewSketchRecord(std::string_view code, const CircuitStudy* study) {
  SketchReview review;
  const std::vector<Token> tokens = tokenize(code.substr(0, std::min(code.size(), REVIEW_MAX_BYTES)));
  if (tokens.empty()) return review;

  const ReviewInput in = makeReviewInput(code, study);
  if (in.run.compileError) {
    review.verdict = ReviewVerdict::DoesNotCompile;
    review.compileLine = in.run.compileError->line;
    // A missing } shows as an error far below it: name the function it leaves open instead.
    if (const auto open = unclosedFunction(in.tokens)) {
      review.compileError = explainUnclosed(*open, code);
      review.compileLine = open->line;
    } else {
      // "if (...);" does not compile here: the stray semicolon is the fault, not one missing.
      const std::vector<ReviewNote> stray = findSketchCheck("stray-semicolon")->check(in);
      const int at = in.run.compileError->line;
      const auto it = std::find_if(stray.begin(), stray.end(), [&](const ReviewNote& n) { return n.line == at || n.line + 1 == at; });
      std::optional<ReviewNote> known;
      if (it != stray.end()) known = *it;
      // "while (...);" and "for (...);": a loop with no body at all, which the board does not take.
      for (size_t i = 0; i + 1 < in.tokens.size() && !known; ++i) {
        const std::string& word = in.tokens[i].text;
        if ((word != "while" && word != "for") || in.tokens[i + 1].text != "(" || (in.tokens[i].line != at && in.tokens[i].line + 1 != at)) continue;
        const size_t close = in.partner[i + 1];
        if (close + 1 >= in.tokens.size() || in.tokens[close + 1].text != ";") continue;
        known = ReviewNote{"stray-semicolon", in.tokens[i].line,
                           "The ; right after " + word + " (...) leaves the loop with no body, which the board doesn't accept. "
                           "To wait until the condition changes, give it an empty body: " + word + " (...) { }. If the lines "
                           "below should repeat, remove the ; so the loop runs the { } block after it."};
      }
      if (known) review.notes.push_back(*known);
      review.compileError = explainCompileError(*in.run.compileError, code, known ? &*known : nullptr);
    }
    return review;
  }
  review.ranMs = in.run.ranMs;
  if (code.size() > REVIEW_MAX_BYTES) {
    review.verdict = in.run.error ? ReviewVerdict::Stopped : ReviewVerdict::TooLong;
    if (in.run.error) review.notes.push_back({"runtime-stop", in.run.errorLine, runtimeErrorInWords(in.run)});
    return review;
  }
  for (const SketchCheck& check : SKETCH_CHECKS) {
    for (auto& note : check.check(in)) review.notes.push_back(std::move(note));
  }
  // Dangers first, then the board's stop, then by line, each check's notes in the list's order.
  std::stable_sort(review.notes.begin(), review.notes.end(), [](const ReviewNote& a, const ReviewNote& b) {
    const auto rank = [](const ReviewNote& n) { return n.danger ? 0 : n.check == "runtime-stop" ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return rank(a) == 2 && a.line < b.line;
  });
  const bool stopped = in.run.error.has_value();
  review.stoppedAtMs = in.run.stoppedAtMs;
  review.verdict = stopped ? ReviewVerdict::Stopped
                   : !review.notes.empty() ? ReviewVerdict::Faults
                   : in.run.didSomething() ? ReviewVerdict::Clean
                                           : ReviewVerdict::Idle;
  if (in.wiring.known) {
    for (const auto& c : in.calls) {
      if (c.name != "pinMode" && c.name != "digitalWrite" && c.name != "digitalRead" && c.name != "analogRead" && c.name != "analogWrite") continue;
      const std::string pin = in.pinOf(c);
      if (!in.wiring.wired.count(pin) || std::find(review.wiredPins.begin(), review.wiredPins.end(), pin) != review.wiredPins.end()) continue;
      review.wiredPins.push_back(pin);
    }
  }
  return review;
}

std::string reviewText(const SketchReview& review) {
  switch (review.verdict) {
    case ReviewVerdict::Empty:
      return "The sketch is empty. Every sketch has two parts:\n"
             "void setup() { ... } runs once at the start: set pins up there, e.g. pinMode(D13, OUTPUT);\n"
             "void loop() { ... } runs again and again: e.g. digitalWrite(D13, HIGH); delay(500); "
             "digitalWrite(D13, LOW); delay(500); blinks an LED wired from D13 through a resistor to GND.";
    case ReviewVerdict::DoesNotCompile: return review.compileError;
    case ReviewVerdict::TooLong:
      if (review.notes.empty()) return "The sketch compiles. It is too long for me to review line by line.";
      break;
    default: break;
  }
  std::string wiredLine;
  const auto& wired = review.wiredPins;
  for (size_t k = 0; k < wired.size(); ++k) wiredLine += (k == 0 ? "" : k + 1 == wired.size() ? " and " : ", ") + wired[k];
  if (!wiredLine.empty()) wiredLine = "\nOn the board, the sketch's " + wiredLine + (wired.size() == 1 ? " is" : " are") + " wired.";

  std::string dangers, out;
  std::vector<const ReviewNote*> rest;
  const ReviewNote* stop = nullptr;
  for (const auto& n : review.notes) {
    if (n.danger) dangers += std::string(dangers.empty() ? "Safety first: W" : "\nW") + n.text;
    else if (n.check == "runtime-stop" && !stop) stop = &n;
    else rest.push_back(&n);
  }
  // "3", or "0.4" for a run its limit of resumes cut short.
  const double tenths = std::round(review.ranMs / 100);
  const std::string seconds = std::fmod(tenths, 10) == 0 ? std::to_string(static_cast<long long>(tenths / 10))
                                                          : std::to_string(static_cast<long long>(tenths / 10)) + "." +
                                                                std::to_string(static_cast<long long>(std::fmod(tenths, 10)));
  if (review.verdict == ReviewVerdict::Stopped && stop) {
    const std::string when = review.stoppedAtMs < 1000 ? "right away"
                                                       : "after " + std::to_string(static_cast<long long>(review.stoppedAtMs / 1000)) + " s";
    out = "The sketch compiles, but when it runs on the board it stops " + when + ":\n- " +
          (stop->line > 0 ? "Line " + std::to_string(stop->line) + ": " : std::string()) + stop->text;
    if (!rest.empty()) out += "\nAlso check:";
  } else if (review.verdict == ReviewVerdict::Clean || (review.verdict == ReviewVerdict::Faults && rest.empty())) {
    out = "The sketch compiles and ran for " + seconds +
          " s on a stand-in board without an error, and I found none of the usual beginner mistakes: pins are set up "
          "before use, analogWrite values stay in range and every state it switches lasts long enough to see.";
    if (review.verdict == ReviewVerdict::Clean) out += " Nice work!";
  } else if (review.verdict == ReviewVerdict::Idle) {
    out = "The sketch compiles and ran for " + seconds + " s on a stand-in board without an error, and I found none of the "
          "usual beginner mistakes, but in that time it didn't drive a pin, print or draw anything, so there is nothing to "
          "see yet. Add what it should do, e.g. digitalWrite(D13, HIGH); in loop().";
  } else if (!rest.empty()) {
    out = "The sketch compiles and runs. Things to check:";
  }
  for (size_t k = 0; k < rest.size() && k < REVIEW_MAX_NOTES; ++k) {
    out += "\n- " + (rest[k]->line > 0 ? "Line " + std::to_string(rest[k]->line) + ": " : std::string()) + rest[k]->text;
  }
  if (rest.size() > REVIEW_MAX_NOTES) out += "\n(and " + std::to_string(rest.size() - REVIEW_MAX_NOTES) + " more)";
  out += wiredLine;
  return dangers.empty() ? out : dangers + "\n\n" + out;
}

std::string reviewSketch(std::string_view code, const CircuitStudy* study) { return reviewText(reviewSketchRecord(code, study)); }

}  // namespace vw
