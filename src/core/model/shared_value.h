// Shared immutable values and the ordered id-keyed maps that the application state holds.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vw {

// A value that is never changed once made; copies share it.
template <class T>
using Shared = std::shared_ptr<const T>;

// One shared empty value per type, so that fresh records compare equal by identity.
template <class T>
const Shared<T>& emptyValue() {
  static const Shared<T> empty = std::make_shared<const T>();
  return empty;
}

// A small map from ids to values that keeps its entries in the order they were first set.
template <class T>
class IdMap {
 public:
  using Entry = std::pair<std::string, T>;

  const T* find(std::string_view id) const {
    for (const auto& [key, value] : entries_) {
      if (key == id) return &value;
    }
    return nullptr;
  }
  bool contains(std::string_view id) const { return find(id) != nullptr; }

  // A copy with the id set; a new id goes last, an existing one keeps its place.
  IdMap with(std::string_view id, T value) const {
    IdMap copy = *this;
    copy.set(id, std::move(value));
    return copy;
  }
  IdMap without(std::string_view id) const {
    IdMap copy = *this;
    std::erase_if(copy.entries_, [&](const Entry& e) { return e.first == id; });
    return copy;
  }
  void set(std::string_view id, T value) {
    for (auto& [key, existing] : entries_) {
      if (key == id) {
        existing = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::string(id), std::move(value));
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  bool operator==(const IdMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace vw
