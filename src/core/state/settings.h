// User settings and the four colour themes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/circuit.h"
#include "model/json_text.h"

namespace vw {

inline constexpr const char* SETTINGS_KEY = "circuit-simulator:settings";
inline constexpr const char* THEME_KEY = "circuit-simulator:theme";

struct Settings {
  std::string theme = "light";
  bool gridVisible = true;
  std::string simSpeed = "normal";
  bool confirmBeforeDelete = false;
  bool autoSaveEnabled = true;
  // Stored keys this version does not know, carried along in their stored order.
  ExtraKeys extra;
  // Stored values of the five fields that were of the wrong kind: read by
  // their truth value (flags) or as no name (theme, simSpeed), and written back
  // as they were until the field is set.
  ExtraKeys keptValues;
};

// A partial settings record: the fields to change.
struct SettingsPatch {
  std::optional<std::string> theme;
  std::optional<bool> gridVisible;
  std::optional<std::string> simSpeed;
  std::optional<bool> confirmBeforeDelete;
  std::optional<bool> autoSaveEnabled;
};

// The defaults overlaid with the fields of a stored object; nothing when the
// text is not JSON or not an object.
std::optional<Settings> settingsFromText(std::string_view text);
Settings withPatch(const Settings& settings, const SettingsPatch& patch);
// The whole record: the five fields in their fixed order, then the carried keys.
Json settingsToJson(const Settings& settings);

// Milliseconds between ticks for a speed name, or nothing for an unknown name.
std::optional<double> tickPeriodMs(std::string_view simSpeed);

inline constexpr std::array<std::string_view, 4> THEMES = {"light", "dark", "midnight", "cyber"};
inline constexpr std::array<std::string_view, 4> THEME_LABELS = {"Light", "Dark", "Midnight", "Cyber"};

struct ThemeColors {
  std::string_view background;   // --background
  std::string_view foreground;   // --foreground
  std::string_view panelBg;      // --panel-bg
  std::string_view panelBorder;  // --panel-border
  std::string_view canvasBg;     // --canvas-bg
  std::string_view gridLine;     // --grid-line
};

// The colours of each theme, in THEMES order.
extern const std::array<ThemeColors, 4> THEME_COLORS;

bool isThemeName(std::string_view name);
// The colours of a theme; a name outside THEMES gives the light (base) colours.
const ThemeColors& themeColors(std::string_view name);

}  // namespace vw
