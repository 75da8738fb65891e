// A JSON writer that streams compact text member by member, for results too large to build as values first.
#pragma once

#include <string>
#include <string_view>

#include "model/json_text.h"

namespace vw {

// Appends s as a JSON string to out, the way dumpJson writes strings: quotes
// and backslashes and control characters escaped, other text as it is, and
// bytes that are not UTF-8 replaced by U+FFFD.
void appendJsonString(std::string& out, std::string_view s);

// Writes compact JSON text into a string in exactly the form dumpJson(value)
// gives for the same value, without building the value: keys are written in
// the order given, so the caller keeps them unique. Commas are placed by the
// writer; the caller only opens and closes objects and lists in order.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }

  // The key of the next member of the open object.
  void key(std::string_view name);

  void string(std::string_view text);
  // A number as a JSON float is written: shortest round-trip form, null when not finite.
  void number(double value);
  void integer(long long value);
  void boolean(bool value);
  void null();

 private:
  void separate() {
    if (needComma_) out_.push_back(',');
  }
  void open(char bracket) {
    separate();
    out_.push_back(bracket);
    needComma_ = false;
  }
  void close(char bracket) {
    out_.push_back(bracket);
    needComma_ = true;
  }

  std::string& out_;
  bool needComma_ = false;
};

}  // namespace vw
