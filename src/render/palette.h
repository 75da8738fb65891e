// The colours of the themes and of the LED symbols: what the canvas and the window's theme sheet paint with.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <QColor>

namespace vw {

// One theme's colours, as "#rrggbb".
struct ThemePalette {
  std::string_view background;
  std::string_view foreground;
  std::string_view panelBackground;
  std::string_view panelBorder;
  std::string_view canvasBackground;
  std::string_view gridLine;
  std::string_view symbolInk;   // symbol strokes, fills and letters; reads on the canvas background
  std::string_view labelInk;    // value labels and readings under the parts
  std::string_view wire;
  bool themedScrollBars;        // scroll bars drawn in the panel colours rather than the platform's own
};

// The colours of a theme by name; a name outside THEMES gives the light (base) colours.
const ThemePalette& themePalette(std::string_view theme);

// The symbol colour of an LED colour name ("red"), or nothing for an unknown colour.
std::optional<QColor> ledSymbolColor(std::string_view colorName);
// The glow of a lit LED of that colour, and the rim drawn around its lit body where the body alone
// would not show on a light canvas (a white LED); the symbol colour and no rim for the others.
QColor ledGlowColor(std::string_view colorName, const QColor& symbolColor);
std::optional<QColor> ledRimColor(std::string_view colorName);

// The scope's colours in a theme: one per trace (index modulo SCOPE_TRACE_LIMIT), the time travel
// cursor, and the faint lines between lanes and at the time marks.
QColor scopeTraceColor(std::string_view theme, size_t index);
QColor scopeCursorColor(std::string_view theme);
QColor scopeGridColor(std::string_view theme);

// A colour from "#rrggbb".
QColor colorFromHex(std::string_view hex);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white), by relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace vw
