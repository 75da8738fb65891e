// What becomes of a reply about the circuit that comes back after the circuit changed.
#include "assist/circuit_replies.h"

#include <algorithm>

namespace vw {

namespace {

template <class List>
bool sameRecords(const std::shared_ptr<const List>& a, const std::shared_ptr<const List>& b) {
  if (a == b) return true;
  if (!a || !b || a->size() != b->size()) return false;
  return std::equal(a->begin(), a->end(), b->begin());  // the same records, by pointer
}

}  // namespace

bool sameComponentsAndWires(const Circuit& a, const Circuit& b) {
  return sameRecords(a.components, b.components) && sameRecords(a.wires, b.wires);
}

Subscription CircuitReplies::openView(const std::string& topic, std::function<void()> askAgain) {
  const unsigned id = ++nextViewId_;
  views_[topic] = View{id, std::move(askAgain)};
  return Subscription([this, alive = std::weak_ptr<bool>(alive_), topic, id] {
    if (!alive.lock()) return;
    const auto it = views_.find(topic);
    if (it != views_.end() && it->second.id == id) views_.erase(it);
  });
}

CircuitReplies::Asked CircuitReplies::asking(const std::string& topic) const {
  Asked asked{topic, std::nullopt, askingAgain_ == topic};
  if (circuitNow_) asked.circuit = circuitNow_();
  return asked;
}

CircuitReplies::Fate CircuitReplies::fateOf(const Asked& asked) const {
  if (!circuitNow_ || !asked.circuit || sameComponentsAndWires(*asked.circuit, circuitNow_())) return Fate::Show;
  return !asked.again && viewOpen(asked.topic) ? Fate::AskAgain : Fate::Drop;
}

void CircuitReplies::askAgain(const Asked& asked) {
  const auto it = views_.find(asked.topic);
  if (it == views_.end() || asked.again) return;
  const auto ask = it->second.askAgain;  // the view may close while it asks
  askingAgain_ = asked.topic;
  try {
    if (ask) ask();
  } catch (...) {
    askingAgain_.reset();
    throw;
  }
  askingAgain_.reset();
}

}  // namespace vw
