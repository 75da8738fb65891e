// The application store's settings actions (reading the stored record at start and writing every change),
// and the writes of the learner's other records.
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

void AppStore::loadCourseProgress() {
  auto progress = std::make_shared<const CourseProgress>(vw::loadCourseProgress(storage_));
  if (*progress == *state().courseProgress) return;
  container_.change([&](AppState& s) { s.courseProgress = std::move(progress); });
}

void AppStore::setLessonComplete(std::string_view levelId, std::string_view lessonId, bool complete) {
  auto progress = std::make_shared<const CourseProgress>(withLessonComplete(*state().courseProgress, levelId, lessonId, complete));
  writeKey(COURSE_PROGRESS_KEY, courseProgressToText(*progress));
  const bool changed = *progress != *state().courseProgress;
  if (!changed && state().storage == storageStatus()) return;
  container_.change([&](AppState& s) {
    if (changed) s.courseProgress = std::move(progress);
    s.storage = storageStatus();
  });
}

}  // namespace vw
