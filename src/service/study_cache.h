// The studies of the last few circuit summaries: the window sends the same summary with request after request.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "assist/circuit_study.h"

namespace vw::service {

class StudyCache {
 public:
  explicit StudyCache(size_t capacity = 32) : capacity_(capacity) {}

  // The study of the summary, remembered or made now. Safe from several threads.
  std::shared_ptr<const CircuitStudy> study(const std::string& summary);

 private:
  // Longer summaries are studied every time rather than kept.
  static constexpr size_t LARGEST_KEPT = 64 * 1024;

  size_t capacity_;
  std::mutex mutex_;
  std::list<std::pair<std::string, std::shared_ptr<const CircuitStudy>>> entries_;  // most recently used first
};

}  // namespace vw::service
