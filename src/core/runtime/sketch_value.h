// Sketch values: a tagged union of number, boolean, text, unset, null, function and object, with shared immutable texts.
#pragma once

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

class SketchValue {
 public:
  SketchValue() noexcept { u_.number = 0; }
  SketchValue(const SketchValue& other) noexcept : type_(other.type_), u_(other.u_) { retain(); }
  SketchValue(SketchValue&& other) noexcept : type_(other.type_), u_(other.u_) { other.type_ = SketchValueType::Unset; }
  SketchValue& operator=(const SketchValue& other) noexcept {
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
  bool isNumber() const { return type_ == SketchValueType::Number; }
  bool isText() const { return type_ == SketchValueType::Text; }
  bool isCounted() const { return type_ >= SketchValueType::Text; }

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
    if (type_ == SketchValueType::Text) ++u_.text->refs;
    else if (type_ == SketchValueType::Stub) ++u_.stub->refs;
  }
  void release() {
    if (type_ == SketchValueType::Text) {
      if (--u_.text->refs == 0) freeText(u_.text);
    } else if (type_ == SketchValueType::Stub) {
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
// ==, with the operands already known not to be stubs converted to text.
bool sketchLooseEquals(const SketchValue& a, const SketchValue& b);

}  // namespace vw
