// A flat hash table from id text to a small integer, for the per-solve lookups of terminal and component ids.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace vw {

// Open addressing with linear probing. The keys are views: the texts they
// point into must outlive the table.
class IdTable {
 public:
  explicit IdTable(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2 + 1) capacity *= 2;
    keys_.resize(capacity);
    values_.assign(capacity, -1);
  }

  // The value stored under key, or -1.
  int find(std::string_view key) const {
    for (size_t i = slot(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (values_[i] < 0) return -1;
      if (keys_[i] == key) return values_[i];
    }
  }

  // Stores value under key unless the key is present; returns the value now stored.
  int insert(std::string_view key, int value) {
    if ((count_ + 1) * 2 > keys_.size()) grow();
    for (size_t i = slot(key);; i = (i + 1) & (keys_.size() - 1)) {
      if (values_[i] < 0) {
        keys_[i] = key;
        values_[i] = value;
        ++count_;
        return value;
      }
      if (keys_[i] == key) return values_[i];
    }
  }

 private:
  size_t slot(std::string_view key) const { return std::hash<std::string_view>{}(key) & (keys_.size() - 1); }
  void grow() {
    IdTable bigger(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (values_[i] >= 0) bigger.insert(keys_[i], values_[i]);
    }
    *this = std::move(bigger);
  }

  std::vector<std::string_view> keys_;
  std::vector<int> values_;
  size_t count_ = 0;
};

}  // namespace vw
