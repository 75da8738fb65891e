// A container of one immutable state record with synchronous subscribers.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vw {

// Holds one subscription and undoes it when destroyed or replaced. It moves but
// does not copy; unsubscribing twice, or after the container is gone, does nothing.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      unsubscribe();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { unsubscribe(); }

  void unsubscribe() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }

 private:
  std::function<void()> cancel_;
};

// Holds the current record. change builds a new record from the current one
// and then calls every subscriber, in the order in which they subscribed, with
// the new and the previous record. Records hold their lists behind shared
// pointers to immutable values, so a copy costs a few pointers and "replaced"
// is a pointer comparison.
template <class State>
class StateContainer {
 public:
  using Subscriber = std::function<void(const State& next, const State& previous)>;

  StateContainer() : core_(std::make_shared<Core>()) {}
  explicit StateContainer(State initial) : core_(std::make_shared<Core>()) { core_->state = std::move(initial); }

  const State& read() const { return core_->state; }

  // Replaces the named fields: the function receives a copy of the current
  // record and sets the fields that change.
  template <class Edit>
  void change(Edit&& edit) {
    State next = core_->state;
    edit(next);
    State previous = std::exchange(core_->state, std::move(next));
    // A subscriber that unsubscribes another one during this round stops it from running.
    const auto entries = core_->subscribers;
    for (const auto& entry : entries) {
      if (!entry->active) continue;
      try {
        entry->callback(core_->state, previous);
      } catch (...) {
        // A subscriber's failure stays with it; the change has happened.
      }
    }
  }

  // Replaces the whole record.
  void set(State next) {
    change([&](State& s) { s = std::move(next); });
  }

  Subscription subscribe(Subscriber subscriber) {
    auto entry = std::make_shared<Entry>(Entry{std::move(subscriber), true});
    core_->subscribers.push_back(entry);
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<Entry> weakEntry = entry;
    return Subscription([weakCore, weakEntry] {
      auto c = weakCore.lock();
      auto e = weakEntry.lock();
      if (!c || !e) return;
      e->active = false;
      std::erase(c->subscribers, e);
    });
  }

 private:
  struct Entry {
    Subscriber callback;
    bool active = true;
  };
  struct Core {
    State state;
    std::vector<std::shared_ptr<Entry>> subscribers;
  };
  std::shared_ptr<Core> core_;
};

}  // namespace vw
