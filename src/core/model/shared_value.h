// Shared immutable values and the ordered id-keyed maps that the application state holds.
#pragma once

#include <memory>
#include <ostream>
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

// A text that copies share rather than duplicate. The ids that every tick's results name again
// (a part's branch current, a board's serial lines) are taken from the document's own immutable
// parts, so a result, and every moment the history keeps, costs a pointer per id, not its length.
class SharedText {
 public:
  SharedText() : text_(none()) {}
  SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  SharedText(std::string_view text) : SharedText(std::string(text)) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}
  // The text held inside an owner that never changes it (a field of a shared part), shared with it.
  template <class Owner>
  SharedText(const std::shared_ptr<Owner>& owner, const std::string& inside) : text_(owner, &inside) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }
  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.str() <=> b.str(); }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

 private:
  static const std::shared_ptr<const std::string>& none() {
    static const auto text = std::make_shared<const std::string>();
    return text;
  }
  std::shared_ptr<const std::string> text_;
};

// A small map from ids to values that keeps its entries in the order they were first set.
template <class T>
class IdMap {
 public:
  using Entry = std::pair<SharedText, T>;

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
    if (T* existing = findEntry(id)) {
      *existing = std::move(value);
    } else {
      entries_.emplace_back(SharedText(id), std::move(value));
    }
  }
  // The same with an id whose text is shared (a part's own id): the map keeps no copy of it.
  void setShared(const SharedText& id, T value) {
    if (T* existing = findEntry(id)) {
      *existing = std::move(value);
    } else {
      entries_.emplace_back(id, std::move(value));
    }
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  bool operator==(const IdMap&) const = default;

 private:
  T* findEntry(std::string_view id) {
    for (auto& [key, value] : entries_) {
      if (key == id) return &value;
    }
    return nullptr;
  }
  std::vector<Entry> entries_;
};

}  // namespace vw
