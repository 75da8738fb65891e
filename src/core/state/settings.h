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
  // The address of the assistant service the learner typed in Settings, as typed; empty: the service
  // that comes with the program. Stored only when set, after the five fields above.
  std::string assistantService;
  // Stored keys this version does not know, carried along in their stored order.
  ExtraKeys extra;
  // Stored values of the fields that were of the wrong kind: read by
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
  std::optional<std::string> assistantService;
};

// The defaults overlaid with the fields of a stored object; nothing when the
// text is not JSON or not an object.
std::optional<Settings> settingsFromText(std::string_view text);
Settings withPatch(const Settings& settings, const SettingsPatch& patch);
// The whole record: the five fields in their fixed order, the service address when set, then the
// carried keys.
Json settingsToJson(const Settings& settings);

// Milliseconds between ticks for a speed name, or nothing for an unknown name.
std::optional<double> tickPeriodMs(std::string_view simSpeed);

struct ThemeDefinition {
  std::string_view name;
  std::string_view label;
};

// Every theme, one row each, in the order the settings list them. The first is the base theme.
inline constexpr std::array<ThemeDefinition, 4> THEME_DEFINITIONS = {{
    {"light", "Light"},
    {"dark", "Dark"},
    {"midnight", "Midnight"},
    {"cyber", "Cyber"},
}};

// The theme names and display names, in THEME_DEFINITIONS order.
inline constexpr auto THEMES = [] {
  std::array<std::string_view, THEME_DEFINITIONS.size()> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = THEME_DEFINITIONS[i].name;
  return names;
}();
inline constexpr auto THEME_LABELS = [] {
  std::array<std::string_view, THEME_DEFINITIONS.size()> labels{};
  for (size_t i = 0; i < labels.size(); ++i) labels[i] = THEME_DEFINITIONS[i].label;
  return labels;
}();

bool isThemeName(std::string_view name);

}  // namespace vw
