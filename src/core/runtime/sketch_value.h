// Sketch values: a tagged union of number, boolean, text, unset, null, function and object, with shared immutable texts.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace vw {

// Memory a compiled sketch holds: its texts, stub objects and value stacks.
struct SketchHeap {
  std::size_t liveBytes = 0;
};

// An immutable text shared by reference count; its characters follow the header.
struct SketchText {
  std::uint32_t refs;
  std::uint32_t size;
  SketchHeap* heap;
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
  std::string_view view() const { return {data(), size}; }
};

// Stands for something the board does not simulate: callable, every member is itself.
struct SketchStub {
  std::uint32_t refs;
  SketchHeap* heap;
  std::string label;
};

struct SketchObject;  // a predefined object (Serial, display), owned by the compiled sketch

// The types from Text on are reference counted; they alone have COUNTED_BIT set.
inline constexpr unsigned COUNTED_BIT = 8;

enum class SketchValueType : std::uint8_t {
  Unset,
  Null,
  Boolean,
  Number,
  Function,  // a sketch function, by index
  Native,    // a predefined function, by id (negative ids are the language's own delay functions)
  Object,    // a predefined object
  Hole,      // a top-level variable whose declaration has not run yet; never seen by sketch code
  Text,      // reference counted from here on
  Stub,
};
static_assert(static_cast<unsigned>(SketchValueType::Hole) < COUNTED_BIT &&
              static_cast<unsigned>(SketchValueType::Text) == COUNTED_BIT &&
              static_cast<unsigned>(SketchValueType::Stub) == (COUNTED_BIT | 1));

class SketchValue {
 public:
  SketchValue() noexcept { u_.number = 0; }
  SketchValue(const SketchValue& other) noexcept : type_(other.type_), u_(other.u_) { retain(); }
  SketchValue(SketchValue&& other) noexcept : type_(other.type_), u_(other.u_) { other.type_ = SketchValueType::Unset; }
  SketchValue& operator=(const SketchValue& other) noexcept {
    if (!eitherCounted(*this, other)) {  // the common case: two plain values
      type_ = other.type_;
      u_ = other.u_;
      return *this;
    }
    other.retain();
    release();
    type_ = other.type_;
    u_ = other.u_;
    return *this;
  }
  SketchValue& operator=(SketchValue&& other) noexcept {
    if (this != &other) {
      release();
      type_ = other.type_;
      u_ = other.u_;
      other.type_ = SketchValueType::Unset;
    }
    return *this;
  }
  ~SketchValue() { release(); }

  static SketchValue number(double value) { return SketchValue(SketchValueType::Number, Payload{.number = value}); }
  static SketchValue boolean(bool value) { return SketchValue(SketchValueType::Boolean, Payload{.boolean = value}); }
  static SketchValue null() { return SketchValue(SketchValueType::Null, Payload{.number = 0}); }
  static SketchValue hole() { return SketchValue(SketchValueType::Hole, Payload{.number = 0}); }
  static SketchValue function(int index) { return SketchValue(SketchValueType::Function, Payload{.index = index}); }
  static SketchValue native(int id) { return SketchValue(SketchValueType::Native, Payload{.index = id}); }
  static SketchValue object(SketchObject* object) { return SketchValue(SketchValueType::Object, Payload{.object = object}); }
  // Adopt a new reference (refs already counts this value).
  static SketchValue adoptText(SketchText* text) { return SketchValue(SketchValueType::Text, Payload{.text = text}); }
  static SketchValue adoptStub(SketchStub* stub) { return SketchValue(SketchValueType::Stub, Payload{.stub = stub}); }

  SketchValueType type() const { return type_; }
  // Whether either value holds a reference count, in one test.
  static bool eitherCounted(const SketchValue& a, const SketchValue& b) {
    return ((static_cast<unsigned>(a.type_) | static_cast<unsigned>(b.type_)) & COUNTED_BIT) != 0;
  }
  bool isNumber() const { return type_ == SketchValueType::Number; }
  bool isText() const { return type_ == SketchValueType::Text; }
  bool isCounted() const { return (static_cast<unsigned>(type_) & COUNTED_BIT) != 0; }

  double asNumber() const { return u_.number; }
  bool asBoolean() const { return u_.boolean; }
  int asIndex() const { return u_.index; }
  SketchObject* asObject() const { return u_.object; }
  SketchText* asText() const { return u_.text; }
  SketchStub* asStub() const { return u_.stub; }
  std::string_view textView() const { return u_.text->view(); }

  // Overwrites with a number; cheap when the value already is one.
  void setNumber(double value) {
    if (isCounted()) release();
    type_ = SketchValueType::Number;
    u_.number = value;
  }
  void setBoolean(bool value) {
    if (isCounted()) release();
    type_ = SketchValueType::Boolean;
    u_.boolean = value;
  }
  // Drops what the value holds and makes it unset.
  void clear() {
    release();
    type_ = SketchValueType::Unset;
  }

 private:
  union Payload {
    double number;
    bool boolean;
    int index;
    SketchObject* object;
    SketchText* text;
    SketchStub* stub;
  };
  SketchValue(SketchValueType type, Payload payload) : type_(type), u_(payload) {}

  void retain() const {
    if (!isCounted()) return;
    if (type_ == SketchValueType::Text) ++u_.text->refs;
    else ++u_.stub->refs;
  }
  void release() {
    if (!isCounted()) return;
    if (type_ == SketchValueType::Text) {
      if (--u_.text->refs == 0) freeText(u_.text);
    } else {
      if (--u_.stub->refs == 0) freeStub(u_.stub);
    }
  }
  static void freeText(SketchText* text);
  static void freeStub(SketchStub* stub);

  SketchValueType type_ = SketchValueType::Unset;
  Payload u_;
};

// New values on a heap (counted in heap.liveBytes).
SketchValue makeSketchText(SketchHeap& heap, std::string_view text);
SketchValue makeSketchText(SketchHeap& heap, std::string_view first, std::string_view second);
SketchValue makeSketchStub(SketchHeap& heap, std::string label);

// Conversions shared by the operators.
bool sketchTruthy(const SketchValue& value);
double sketchToNumber(const SketchValue& value);
// A text as a number: a decimal numeral (sign, fraction and exponent allowed,
// also Infinity) or 0x-hexadecimal, whitespace around ignored, the empty text
// 0, anything else not-a-number.
double sketchTextToNumber(std::string_view text);
// A number as a 32-bit two's-complement integer: fraction dropped toward zero,
// taken modulo 2^32; not-a-number and the infinities give 0.
std::int32_t sketchToInt32(double value);
// x % y: the remainder of the truncated division, with the sign of x, exactly as std::fmod gives it.
inline double sketchRemainder(double x, double y);
// ==, with the operands already known not to be stubs converted to text.
bool sketchLooseEquals(const SketchValue& a, const SketchValue& b);

namespace sketch_detail {

// a * b as hi + lo exactly (Dekker's product, with Veltkamp's splitting; no fused multiply-add needed).
inline void exactProduct(double a, double b, double& hi, double& lo) {
  constexpr double SPLIT = 134217729.0;  // 2^27 + 1
  const double ca = SPLIT * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = SPLIT * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  hi = a * b;
  lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

}  // namespace sketch_detail

// fmod walks the quotient bit by bit; this takes the quotient in one division
// and the remainder exactly from it. Whole operands use integer division.
// x - q*y is exact by Sterbenz's lemma once q*y is split into hi + lo, and a q
// one too large (x / y rounded up to the next whole number) is mended by one
// exact addition. Operands out of the safe range go to std::fmod.
inline double sketchRemainder(double x, double y) {
  constexpr double WHOLE_LIMIT = 9007199254740992.0;  // 2^53
  constexpr double HIGH = 0x1p500;
  constexpr double LOW = 0x1p-500;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax < WHOLE_LIMIT && ay < WHOLE_LIMIT && x == static_cast<double>(static_cast<std::int64_t>(x)) &&
      y == static_cast<double>(static_cast<std::int64_t>(y)) && y != 0) {
    const auto r = static_cast<double>(static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y));
    return r == 0 ? std::copysign(0.0, x) : r;
  }
  if (!(ax < HIGH && ay < HIGH && ay > LOW)) return std::fmod(x, y);  // also not-a-number and the infinities
  const double q = std::trunc(x / y);
  if (!(std::fabs(q) < WHOLE_LIMIT)) return std::fmod(x, y);
  double hi;
  double lo;
  sketch_detail::exactProduct(q, y, hi, lo);
  double r = (x - hi) - lo;
  if (r != 0 && std::signbit(r) != std::signbit(x)) r += std::copysign(y, x);
  return r == 0 ? std::copysign(0.0, x) : r;
}

}  // namespace vw
