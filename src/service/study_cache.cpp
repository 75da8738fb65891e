// The studies of the last few circuit summaries: the window sends the same summary with request after request.
#include "study_cache.h"

namespace vw::service {

std::shared_ptr<const CircuitStudy> StudyCache::study(const std::string& summary) {
  if (summary.size() > LARGEST_KEPT || capacity_ == 0) return std::make_shared<const CircuitStudy>(studyCircuit(summary));
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == summary) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().second;
      }
    }
  }
  // Studied outside the lock, so that a slow solve holds no one else up.
  auto made = std::make_shared<const CircuitStudy>(studyCircuit(summary));
  std::lock_guard lock(mutex_);
  entries_.emplace_front(summary, made);
  if (entries_.size() > capacity_) entries_.pop_back();
  return made;
}

}  // namespace vw::service
