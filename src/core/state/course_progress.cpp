// The learner's lesson progress: the record of completed lessons and its stored text.
#include "state/course_progress.h"

#include <algorithm>

#include "model/json_text.h"

namespace vw {

std::string lessonKey(std::string_view levelId, std::string_view lessonId) {
  std::string key(levelId);
  key += ':';
  key += lessonId;
  return key;
}

CourseProgress courseProgressFromText(std::string_view text) {
  const auto json = parseJson(text);
  if (!json || !json->is_object()) return {};
  const auto it = json->find("completedLessons");
  if (it == json->end() || !it->is_array()) return {};
  CourseProgress progress;
  for (const auto& entry : *it) {
    if (entry.is_string()) progress.completedLessons.push_back(entry.get<std::string>());
  }
  return progress;
}

std::string courseProgressToText(const CourseProgress& progress) {
  Json list = Json::array();
  for (const auto& key : progress.completedLessons) list.push_back(key);
  return dumpJson(Json{{"completedLessons", list}});
}

CourseProgress loadCourseProgress(KeyValueStore& storage) {
  const auto text = storage.get(COURSE_PROGRESS_KEY);
  return text ? courseProgressFromText(*text) : CourseProgress{};
}

bool isLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId) {
  const std::string key = lessonKey(levelId, lessonId);
  return std::find(progress.completedLessons.begin(), progress.completedLessons.end(), key) !=
         progress.completedLessons.end();
}

CourseProgress withLessonComplete(const CourseProgress& progress, std::string_view levelId, std::string_view lessonId,
                                  bool complete) {
  CourseProgress next = progress;
  if (complete != isLessonComplete(progress, levelId, lessonId)) {
    const std::string key = lessonKey(levelId, lessonId);
    if (complete) {
      next.completedLessons.push_back(key);
    } else {
      std::erase(next.completedLessons, key);
    }
  }
  return next;
}

}  // namespace vw
