// The application store's settings actions: reading the stored record at start and writing every change.
#include "state/app_store.h"

namespace vw {

void AppStore::initSettings() {
  Settings settings;
  if (auto stored = storage_.get(SETTINGS_KEY)) {
    if (auto read = settingsFromText(*stored)) settings = std::move(*read);
  }
  const std::string theme = settings.theme;
  container_.change([&](AppState& s) { s.settings = std::move(settings); });
  if (applyTheme_) applyTheme_(theme);
}

void AppStore::updateSettings(const SettingsPatch& patch) {
  Settings settings = withPatch(state().settings, patch);
  writeKey(SETTINGS_KEY, dumpJson(settingsToJson(settings)));
  container_.change([&](AppState& s) {
    s.settings = std::move(settings);
    s.storage = storageStatus();
  });
  if (patch.theme && !patch.theme->empty() && applyTheme_) applyTheme_(*patch.theme);
}

}  // namespace vw
