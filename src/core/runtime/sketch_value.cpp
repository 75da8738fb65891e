// Sketch values: a tagged union of number, boolean, text, unset, null, function and object, with shared immutable texts.
#include "runtime/sketch_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace vw {
namespace {

// Creates and frees the counted payloads behind SketchValue, and converts values to a truth value,
// a number, a 32-bit integer or a loose equality. A text or stub starts with one reference, which
// the returned value takes over; when SketchValue::release brings the count to zero, freeText or
// freeStub runs. Creation adds the payload's bytes to its heap's liveBytes and freeing takes off
// the same sum, so a payload must keep its size and its heap must outlive it. Bad numerals give
// not-a-number, not an error.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// [digits][.digits] with at least one digit, then an optional exponent.
double decimalValue(std::string_view s) {
  size_t i = 0;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return NOT_A_NUMBER;
  bool negativeExponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return NOT_A_NUMBER;
  }
  if (i != s.size()) return NOT_A_NUMBER;
  // The scan above comes first because from_chars also accepts spellings such as inf and nan,
  // which must give not-a-number here. A leading dot gets a zero: .5 is handed on as 0.5.
  std::string normal;
  if (s[0] == '.') normal.push_back('0');
  normal.append(s);
  double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // from_chars stores no value when out of range, so the exponent's sign picks the result: 1e999
  // gives infinity, 1e-999 gives 0.
  if (result.ec == std::errc::result_out_of_range) {
    return negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) return NOT_A_NUMBER;
  return value;
}

}  // namespace

void SketchValue::freeText(SketchText* text) {
  // Must precede the free: heap and size lie in the same block as the characters.
  text->heap->liveBytes -= sizeof(SketchText) + text->size;
  std::free(text);
}

void SketchValue::freeStub(SketchStub* stub) {
  stub->heap->liveBytes -= sizeof(SketchStub) + stub->label.size();
  delete stub;
}

SketchValue makeSketchText(SketchHeap& heap, std::string_view first, std::string_view second) {
  const size_t size = first.size() + second.size();
  void* memory = std::malloc(sizeof(SketchText) + size);
  if (!memory) throw std::bad_alloc();
  // Header and characters share one malloc block, hence placement new here and std::free in
  // freeText. The count of 1 belongs to the value adoptText returns, which does not retain again.
  auto* text = new (memory) SketchText{1, static_cast<std::uint32_t>(size), &heap};
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!first.empty()) std::memcpy(text->data(), first.data(), first.size());
  if (!second.empty()) std::memcpy(text->data() + first.size(), second.data(), second.size());
  heap.liveBytes += sizeof(SketchText) + size;
  return SketchValue::adoptText(text);
}

SketchValue makeSketchText(SketchHeap& heap, std::string_view text) { return makeSketchText(heap, text, {}); }

SketchValue makeSketchStub(SketchHeap& heap, std::string label) {
  auto* stub = new SketchStub{1, &heap, std::move(label)};
  // label has been moved from, so its size is read from the stub.
  heap.liveBytes += sizeof(SketchStub) + stub->label.size();
  return SketchValue::adoptStub(stub);
}

bool sketchTruthy(const SketchValue& value) {
  switch (value.type()) {
    case SketchValueType::Boolean: return value.asBoolean();
    case SketchValueType::Number: return value.asNumber() != 0 && !std::isnan(value.asNumber());
    case SketchValueType::Text: return value.asText()->size != 0;
    case SketchValueType::Unset:
    case SketchValueType::Null:
    case SketchValueType::Hole: return false;
    default: return true;
  }
}

double sketchToNumber(const SketchValue& value) {
  switch (value.type()) {
    case SketchValueType::Number: return value.asNumber();
    case SketchValueType::Boolean: return value.asBoolean() ? 1 : 0;
    case SketchValueType::Null: return 0;
    case SketchValueType::Text: return sketchTextToNumber(value.textView());
    default: return NOT_A_NUMBER;
  }
}

double sketchTextToNumber(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  // Tested before a sign is taken off: 0x1F gives 1 * 16 + 15 = 31, while -0x1F reaches
  // decimalValue and gives not-a-number.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    double value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      const int digit = hexDigit(text[i]);
      if (digit < 0) return NOT_A_NUMBER;
      value = value * 16 + digit;
    }
    return value;
  }
  double sign = 1;
  if (text[0] == '+' || text[0] == '-') {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text == "Infinity") return sign * std::numeric_limits<double>::infinity();
  return sign * decimalValue(text);
}

std::int32_t sketchToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  // Reduced first because casting an out-of-range double to an unsigned integer is undefined. For
  // -1, adding 2^32 gives 4294967295, which the casts turn back into -1.
  double m = std::fmod(std::trunc(value), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

bool sketchLooseEquals(const SketchValue& a, const SketchValue& b) {
  using T = SketchValueType;
  const T ta = a.type();
  const T tb = b.type();
  if (ta == tb) {
    switch (ta) {
      case T::Number: return a.asNumber() == b.asNumber();
      case T::Boolean: return a.asBoolean() == b.asBoolean();
      case T::Text: return a.asText() == b.asText() || a.textView() == b.textView();
      case T::Unset:
      case T::Null: return true;
      case T::Function:
      case T::Native: return a.asIndex() == b.asIndex();
      case T::Object: return a.asObject() == b.asObject();
      case T::Stub: return a.asStub() == b.asStub();
      case T::Hole: return false;
    }
  }
  const bool aNullish = ta == T::Unset || ta == T::Null;
  const bool bNullish = tb == T::Unset || tb == T::Null;
  // Settled before the numeric comparison: null equals unset but not 0, although sketchToNumber
  // gives 0 for null.
  if (aNullish || bNullish) return aNullish && bNullish;
  const auto primitive = [](T t) { return t == T::Number || t == T::Text || t == T::Boolean; };
  if (primitive(ta) && primitive(tb)) return sketchToNumber(a) == sketchToNumber(b);
  return false;
}

}  // namespace vw
