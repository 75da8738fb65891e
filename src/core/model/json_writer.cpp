// A JSON writer that streams compact text member by member, for results too large to build as values first.
#include "model/json_writer.h"

#include <charconv>
#include <cmath>

#include "model/number_text.h"

namespace vw {

void appendJsonString(std::string& out, std::string_view s) {
  // Plain printable ASCII, the usual case for ids and names, needs no escaping;
  // anything else goes through the library's escaping and UTF-8 checks.
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
      out += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
  }
  out.push_back('"');
  out += s;
  out.push_back('"');
}

void JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_.push_back(':');
  needComma_ = false;
}

void JsonWriter::string(std::string_view text) {
  separate();
  appendJsonString(out_, text);
  needComma_ = true;
}

void JsonWriter::number(double value) {
  separate();
  if (std::isfinite(value)) {
    appendNumber(out_, value);
  } else {
    out_ += "null";
  }
  needComma_ = true;
}

void JsonWriter::integer(long long value) {
  separate();
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
  needComma_ = true;
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  needComma_ = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
  needComma_ = true;
}

}  // namespace vw
