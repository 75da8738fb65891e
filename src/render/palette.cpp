// The colours of the themes and of the LED symbols.
#include "palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <QLatin1StringView>

namespace vw {

namespace {

// One row per theme of THEMES, the base (light) theme first.
constexpr std::array<std::pair<std::string_view, ThemePalette>, 4> THEME_PALETTES = {{
    {"light",
     {"#ffffff", "#171717", "#f9fafb", "#d1d5db", "#ffffff", "#e5e7eb", "#1f2937", "#6b7280", "#374151", false}},
    {"dark",
     {"#0a0a0a", "#ededed", "#171717", "#374151", "#111111", "#262626", "#e5e7eb", "#9ca3af", "#6b7280", true}},
    {"midnight",
     {"#05060d", "#cbd5f5", "#0a0e1f", "#1e2a4a", "#070a16", "#131a33", "#cbd5f5", "#94a3b8", "#64748b", true}},
    {"cyber",
     {"#000000", "#39ff14", "#0a0a0a", "#ff00ff", "#050505", "#1a1a1a", "#39ff14", "#9ca3af", "#6b7280", true}},
}};

// Names match exactly, case included. The size is written out, so a row removed without lowering
// it would leave an empty entry that matches an empty name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> LED_SYMBOL_COLORS = {{
    {"red", "#ef4444"},
    {"yellow", "#eab308"},
    {"green", "#22c55e"},
    {"blue", "#3b82f6"},
    {"white", "#e5e7eb"},
    {"rgb", "#a855f7"},
    {"infrared", "#7f1d1d"},
}};

// Trace colours that read on the light canvas, and brighter ones for the dark themes.
constexpr std::array<std::string_view, 4> SCOPE_TRACES_LIGHT = {"#2563eb", "#ea580c", "#16a34a", "#9333ea"};
constexpr std::array<std::string_view, 4> SCOPE_TRACES_DARK = {"#60a5fa", "#fb923c", "#4ade80", "#c084fc"};

// Compares addresses, not colours, so themePalette must return a reference into the table. An
// unknown name falls back to the first row and therefore counts as light.
bool lightTheme(std::string_view theme) { return &themePalette(theme) == &THEME_PALETTES.front().second; }

// A white LED glows a cool blue-white and keeps a grey rim, so that it shows on a white canvas.
const QColor WHITE_LED_GLOW(0x93, 0xc5, 0xfd);
const QColor WHITE_LED_RIM(0x9c, 0xa3, 0xaf);

// Relative luminance from 0 (black) to 1 (white). Each sRGB channel is made linear before
// weighting, so a channel at 0.5 counts as about 0.214. Alpha is ignored.
double luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

const ThemePalette& themePalette(std::string_view theme) {
  for (const auto& [name, palette] : THEME_PALETTES) {
    if (name == theme) return palette;
  }
  return THEME_PALETTES.front().second;
}

// An unknown name gives no colour rather than a default, so the caller has to choose one.
std::optional<QColor> ledSymbolColor(std::string_view colorName) {
  for (const auto& [name, hex] : LED_SYMBOL_COLORS) {
    if (name == colorName) return colorFromHex(hex);
  }
  return std::nullopt;
}

QColor ledGlowColor(std::string_view colorName, const QColor& symbolColor) {
  return colorName == "white" ? WHITE_LED_GLOW : symbolColor;
}

std::optional<QColor> ledRimColor(std::string_view colorName) {
  if (colorName == "white") return WHITE_LED_RIM;
  return std::nullopt;
}

QColor scopeTraceColor(std::string_view theme, size_t index) {
  // Both tables need the same length, as the conditional binds a reference to one array type. The
  // index wraps round: trace 5 gets the colour of trace 1.
  const auto& colours = lightTheme(theme) ? SCOPE_TRACES_LIGHT : SCOPE_TRACES_DARK;
  return colorFromHex(colours[index % colours.size()]);
}

QColor scopeCursorColor(std::string_view theme) { return colorFromHex(lightTheme(theme) ? "#b45309" : "#fbbf24"); }

QColor scopeGridColor(std::string_view theme) { return colorFromHex(themePalette(theme).gridLine); }

// The view is passed with its length, so the text needs no terminating null. Text that Qt cannot
// read as a colour gives an invalid QColor.
QColor colorFromHex(std::string_view hex) {
  return QColor::fromString(QLatin1StringView(hex.data(), static_cast<qsizetype>(hex.size())));
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black and white: 1.05 / 0.05.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace vw
