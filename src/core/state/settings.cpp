// User settings and the four colour themes.
#include "state/settings.h"

#include <algorithm>

namespace vw {

namespace {

constexpr std::array<std::string_view, 6> FIELD_NAMES = {"theme",           "gridVisible",     "simSpeed",
                                                         "confirmBeforeDelete", "autoSaveEnabled", "assistantService"};

// How a script would read the value as a condition.
bool truthOf(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) {
    const double d = v.get<double>();
    // NaN is the one number unequal to itself, so it counts as false, as zero does.
    return d == d && d != 0;
  }
  // Only the length matters: the text "false" reads as true.
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  // Arrays and objects count as true, even empty ones.
  return !v.is_null();
}

// Without this, settingsToJson would write the old stored value over a newly set field.
void dropKept(ExtraKeys& kept, std::string_view name) {
  std::erase_if(kept, [&](const auto& e) { return e.first == name; });
}

void readText(const Json& v, std::string_view name, std::string& field, ExtraKeys& kept) {
  if (v.is_string()) {
    field = v.get<std::string>();
  } else {
    // Clearing replaces the default: a stored simSpeed of 3 becomes an empty name, for which
    // tickPeriodMs returns nothing.
    field.clear();
    kept.emplace_back(std::string(name), std::make_shared<const Json>(v));
  }
}

void readFlag(const Json& v, std::string_view name, bool& field, ExtraKeys& kept) {
  field = truthOf(v);
  // A stored 1 sets the flag to true and is still written back as 1.
  if (!v.is_boolean()) kept.emplace_back(std::string(name), std::make_shared<const Json>(v));
}

}  // namespace

std::optional<Settings> settingsFromText(std::string_view text) {
  auto json = parseJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  Settings s;
  for (const auto& [key, value] : json->items()) {
    if (key == "theme") readText(value, key, s.theme, s.keptValues);
    else if (key == "gridVisible") readFlag(value, key, s.gridVisible, s.keptValues);
    else if (key == "simSpeed") readText(value, key, s.simSpeed, s.keptValues);
    else if (key == "confirmBeforeDelete") readFlag(value, key, s.confirmBeforeDelete, s.keptValues);
    else if (key == "autoSaveEnabled") readFlag(value, key, s.autoSaveEnabled, s.keptValues);
    else if (key == "assistantService") readText(value, key, s.assistantService, s.keptValues);
    else s.extra.emplace_back(key, std::make_shared<const Json>(value));
  }
  return s;
}

Settings withPatch(const Settings& settings, const SettingsPatch& patch) {
  Settings s = settings;
  if (patch.theme) s.theme = *patch.theme, dropKept(s.keptValues, "theme");
  if (patch.gridVisible) s.gridVisible = *patch.gridVisible, dropKept(s.keptValues, "gridVisible");
  if (patch.simSpeed) s.simSpeed = *patch.simSpeed, dropKept(s.keptValues, "simSpeed");
  if (patch.confirmBeforeDelete) {
    s.confirmBeforeDelete = *patch.confirmBeforeDelete;
    dropKept(s.keptValues, "confirmBeforeDelete");
  }
  if (patch.autoSaveEnabled) s.autoSaveEnabled = *patch.autoSaveEnabled, dropKept(s.keptValues, "autoSaveEnabled");
  if (patch.assistantService) {
    s.assistantService = *patch.assistantService;
    dropKept(s.keptValues, "assistantService");
  }
  return s;
}

Json settingsToJson(const Settings& s) {
  Json j = Json::object();
  j["theme"] = s.theme;
  j["gridVisible"] = s.gridVisible;
  j["simSpeed"] = s.simSpeed;
  j["confirmBeforeDelete"] = s.confirmBeforeDelete;
  j["autoSaveEnabled"] = s.autoSaveEnabled;
  if (!s.assistantService.empty()) j["assistantService"] = s.assistantService;
  for (const auto& [key, value] : s.keptValues) {
    if (value) j[key] = *value;
  }
  for (const auto& [key, value] : s.extra) {
    if (value && std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), key) == FIELD_NAMES.end()) j[key] = *value;
  }
  return j;
}

std::optional<double> tickPeriodMs(std::string_view simSpeed) {
  if (simSpeed == "slow") return 200.0;
  if (simSpeed == "normal") return 100.0;
  if (simSpeed == "fast") return 50.0;
  return std::nullopt;
}

bool isThemeName(std::string_view name) { return std::find(THEMES.begin(), THEMES.end(), name) != THEMES.end(); }

}  // namespace vw
