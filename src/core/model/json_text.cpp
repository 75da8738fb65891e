// JSON text: parsing without exceptions, and writing with the shortest round-trip number form.
#include "model/json_text.h"

#include <cmath>

#include "model/json_writer.h"
#include "model/number_text.h"

namespace vw {

namespace {

// Follows the nesting of a text without building anything, so that too deep a
// text is refused before a value is built. The depth of a value is the number
// of lists and objects around it.
class DepthCheck : public nlohmann::json_sax<Json> {
 public:
  bool tooDeep = false;
  std::string parseError;

  bool null() override { return fits(); }
  bool boolean(bool) override { return fits(); }
  bool number_integer(number_integer_t) override { return fits(); }
  bool number_unsigned(number_unsigned_t) override { return fits(); }
  bool number_float(number_float_t, const string_t&) override { return fits(); }
  bool string(string_t&) override { return fits(); }
  bool binary(binary_t&) override { return fits(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t&) override { return fits(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    parseError = e.what();
    return false;
  }

 private:
  // Reading goes on past too deep a value, so that a syntax error further on is the one reported.
  bool fits() {
    tooDeep = tooDeep || depth_ > JSON_MAX_DEPTH;
    return true;
  }
  bool open() {
    fits();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

// Whether a value or key of the text lies deeper than JSON_MAX_DEPTH, judged
// from the brackets outside strings: one quick pass over the bytes.
bool mayBeTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case ' ': case '\t': case '\n': case '\r': case ',': case ':':
        break;
      case ']': case '}':
        --depth;
        break;
      default:
        if (depth > JSON_MAX_DEPTH) return true;
        if (c == '[' || c == '{') ++depth;
        if (c == '"') inString = true;
    }
  }
  return false;
}

}  // namespace

Expected<Json> parseJson(std::string_view text) {
  try {
    // The depth is checked before anything is built, and the text is then
    // parsed without a callback: nlohmann's callback parser looks through the
    // enclosing list after every value, which makes a long list quadratic.
    if (mayBeTooDeep(text)) {
      // A syntax error is reported in preference to the depth, wherever it lies.
      DepthCheck check;
      if (!Json::sax_parse(text.begin(), text.end(), &check)) return Error{"not JSON: " + check.parseError};
      if (check.tooDeep) return Error{"not JSON: nested more than " + std::to_string(JSON_MAX_DEPTH) + " levels deep"};
    }
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Error{std::string("not JSON: ") + e.what()};
  } catch (const std::exception& e) {
    return Error{std::string("not JSON: ") + e.what()};
  }
}

namespace {

void newline(std::string& out, int indent, int depth) {
  if (indent <= 0) return;
  out.push_back('\n');
  out.append(static_cast<size_t>(indent * depth), ' ');
}

void write(std::string& out, const Json& v, int indent, int depth) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<std::int64_t>());
      return;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<std::uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isfinite(d)) {
        appendNumber(out, d);
      } else {
        out += "null";
      }
      return;
    }
    case Json::value_t::string:
      appendJsonString(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::binary:
      out += "null";
      return;
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& item : v) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        write(out, item, indent, depth + 1);
      }
      newline(out, indent, depth);
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        newline(out, indent, depth + 1);
        appendJsonString(out, it.key());
        out += indent > 0 ? ": " : ":";
        write(out, it.value(), indent, depth + 1);
      }
      newline(out, indent, depth);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string dumpJson(const Json& value, int indent) {
  std::string out;
  write(out, value, indent, 0);
  return out;
}

const Json* jsonMember(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> jsonTextMember(const Json& object, const char* key) {
  const Json* v = jsonMember(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<double> jsonNumber(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

ExtraKeys unknownKeys(const Json& object, std::initializer_list<std::string_view> known) {
  ExtraKeys extra;
  if (!object.is_object()) return extra;
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool isKnown = false;
    for (auto k : known) isKnown = isKnown || it.key() == k;
    if (!isKnown) extra.emplace_back(it.key(), std::make_shared<const Json>(it.value()));
  }
  return extra;
}

void appendExtraKeys(Json& object, const ExtraKeys& extra) {
  for (const auto& [key, value] : extra) {
    if (value && !object.contains(key)) object[key] = *value;
  }
}

Json numberToJson(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < JSON_EXACT_INTEGER_LIMIT) {
    return Json(static_cast<std::int64_t>(value));
  }
  return Json(value);
}

}  // namespace vw
