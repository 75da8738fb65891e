// Number text: the shortest round-trip form of a double, and the two-decimal form shown to users.
#pragma once

#include <string>

namespace vw {

// The shortest decimal text that reads back to the same double, laid out the
// way JavaScript's Number#toString does: plain digits from 1e-6 up to below
// 1e21 ("200", "0.1", "0.30000000000000004"), exponent form outside that
// range ("1e+21", "1.5e-7"), and "NaN", "Infinity", "-Infinity". -0 prints as "0".
std::string formatNumber(double value);
// formatNumber's text appended to out, without a string of its own.
void appendNumber(std::string& out, double value);

// Rounds to two decimals on the exact binary value, an exact half going away
// from zero, then prints the rounded value in shortest form: 0.125 -> "0.13",
// 4.7 -> "4.7", 220 -> "220", -0.001 -> "0".
std::string formatRounded2(double value);

}  // namespace vw
