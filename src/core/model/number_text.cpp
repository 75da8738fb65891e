// Number text: the shortest round-trip form of a double, and the two-decimal form shown to users.
#include "model/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vw {

void appendNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  if (value == 0) {
    out.push_back('0');
    return;
  }

  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  const size_t ePos = sci.find('e');
  char digits[32];
  int k = 0;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') digits[k++] = c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  const int n = exponent + 1;  // position of the decimal point relative to the digits
  const std::string_view all(digits, static_cast<size_t>(k));

  if (value < 0) out.push_back('-');
  if (k <= n && n <= 21) {
    out += all;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += all.substr(0, static_cast<size_t>(n));
    out.push_back('.');
    out += all.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += all;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += all.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
}

std::string formatNumber(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

std::string formatRounded2(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e21) return formatNumber(value);

  // An exact half at the second decimal needs value * 8 to be an odd integer:
  // (2k + 1) / 200 is a binary fraction only when it reduces to odd / 8.
  // Scaling by 8 is exact, so this test sees the exact binary value.
  const double eighths = value * 8;
  const bool exactHalf = std::floor(eighths) == eighths && std::fmod(std::fabs(eighths), 2.0) == 1.0;

  char buf[400];
  std::to_chars_result res{};
  if (exactHalf) {
    // value * 100 = odd * 12.5 is exact here; step away from zero.
    const double hundredths = std::trunc(value * 100) + (value < 0 ? -1 : 1);
    res = std::to_chars(buf, buf + sizeof buf, hundredths / 100, std::chars_format::fixed, 2);
  } else {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  }
  std::string text(buf, res.ptr);
  // Trim to the shortest form: trailing zeros, then a bare point.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace vw
