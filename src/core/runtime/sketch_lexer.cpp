// Sketch tokenizer: splits preprocessed sketch text into numbers, strings, identifiers and punctuators.
#include "runtime/sketch_lexer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }
bool isSuffix(char c) { return c == 'f' || c == 'F' || c == 'u' || c == 'U' || c == 'l' || c == 'L'; }
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

constexpr std::string_view TWO_CHAR_PUNCTUATORS[] = {"==", "!=", "<=", ">=", "&&", "||", "++", "--",
                                                     "+=", "-=", "*=", "/=", "%=", "<<", ">>"};
constexpr std::string_view ONE_CHAR_PUNCTUATORS = "(){}[];,.=+-*/%<>!&|^~?:";

// The end of a number's body (before its suffix letters) starting at i.
size_t scanNumberBody(std::string_view text, size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    ++i;
    while (i < text.size() && isHexDigit(text[i])) ++i;
  }
  return i;
}

}  // namespace

double sketchNumberValue(std::string_view text) {
  const std::string_view body = text.substr(0, scanNumberBody(text, 0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    double value = 0;
    for (size_t i = 2; i < body.size(); ++i) {
      const char c = body[i];
      const int digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * 16 + digit;
    }
    return value;
  }
  // Decimal: digits, optionally "." and digits, at least one digit in all.
  size_t i = 0;
  while (i < body.size() && isDigit(body[i])) ++i;
  const size_t intDigits = i;
  size_t fracDigits = 0;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && isDigit(body[i])) ++i, ++fracDigits;
  }
  if (i != body.size() || intDigits + fracDigits == 0) return nan;
  double value = 0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double (no exponent form, so a tiny value cannot occur
    // unless it is written with hundreds of zeros, which rounds to zero).
    for (size_t k = 0; k < intDigits; ++k) {
      if (body[k] != '0') return std::numeric_limits<double>::infinity();
    }
    return 0;
  }
  return value;
}

SketchResult<std::vector<SketchToken>> tokenizeSketch(std::string_view text) {
  std::vector<SketchToken> tokens;
  int line = 1;
  int col = 1;
  size_t i = 0;
  const size_t n = text.size();
  // Advances over text[from, to) keeping line and column.
  auto advance = [&](size_t to) {
    for (; i < to; ++i) {
      const char c = text[i];
      if (c == '\n') {
        ++line;
        col = 1;
      } else if (!isContinuationByte(c)) {
        ++col;
      }
    }
  };
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      advance(i + 1);
      continue;
    }
    SketchToken token;
    token.line = line;
    token.col = col;
    if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
      size_t end = scanNumberBody(text, i);
      while (end < n && isSuffix(text[end])) ++end;
      token.type = SketchTokenType::Number;
      token.value = std::string(text.substr(i, end - i));
      advance(end);
    } else if (isIdentStart(c)) {
      size_t end = i + 1;
      while (end < n && isIdentChar(text[end])) ++end;
      token.type = SketchTokenType::Identifier;
      token.value = std::string(text.substr(i, end - i));
      advance(end);
    } else if (c == '"' || c == '\'') {
      token.type = SketchTokenType::Text;
      size_t k = i + 1;
      while (k < n && text[k] != c) {
        if (text[k] == '\\') {
          if (k + 1 < n) token.value.push_back(text[k + 1]);
          k += 2;
        } else {
          token.value.push_back(text[k]);
          ++k;
        }
      }
      if (k > n) k = n;
      advance(k < n ? k + 1 : n);
    } else {
      size_t length = 0;
      if (i + 1 < n) {
        for (std::string_view p : TWO_CHAR_PUNCTUATORS) {
          if (text[i] == p[0] && text[i + 1] == p[1]) length = 2;
        }
      }
      if (length == 0 && ONE_CHAR_PUNCTUATORS.find(c) != std::string_view::npos) length = 1;
      if (length == 0) {
        size_t end = i + 1;
        while (end < n && isContinuationByte(text[end])) ++end;
        return makeSketchError(line, col, "unexpected character '" + std::string(text.substr(i, end - i)) + "'");
      }
      token.type = SketchTokenType::Punctuator;
      token.value = std::string(text.substr(i, length));
      advance(i + length);
    }
    tokens.push_back(std::move(token));
  }
  SketchToken eof;
  eof.line = line;
  eof.col = col;
  tokens.push_back(std::move(eof));
  return tokens;
}

}  // namespace vw
