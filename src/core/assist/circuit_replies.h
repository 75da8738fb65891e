// What becomes of a reply about the circuit that comes back after the circuit changed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/circuit.h"
#include "state/state_container.h"

namespace vw {

// Whether two circuits have the same components and wires: the same lists, or lists of the same records.
// A new solve, a selection or the scope's traces change neither.
bool sameComponentsAndWires(const Circuit& a, const Circuit& b);

// The rule for replies about the circuit. A request is made for the components and wires that stand when
// it is sent; a reply that comes back when they are other ones answers a circuit no longer shown, and is
// dropped. The request is then made again, once, about the circuit as it stands, and only while the view
// that shows its answer is open. A solve that changed alone does not count: a running sketch solves the
// circuit anew on every tick.
class CircuitReplies {
 public:
  CircuitReplies() = default;
  CircuitReplies(const CircuitReplies&) = delete;
  CircuitReplies& operator=(const CircuitReplies&) = delete;

  // Where the circuit in the editor is read. Without a source every reply answers the circuit shown.
  void setCircuitSource(std::function<Circuit()> circuitNow) { circuitNow_ = std::move(circuitNow); }

  // The view that shows the answers of a topic is open while the handle is held; askAgain makes its
  // request again about the circuit as it stands. A later opening of the same topic takes over from an
  // earlier one until it closes.
  Subscription openView(const std::string& topic, std::function<void()> askAgain);
  bool viewOpen(const std::string& topic) const { return views_.contains(topic); }

  // What a request is made for, taken when it is sent.
  struct Asked {
    std::string topic;
    std::optional<Circuit> circuit;  // none without a source
    bool again = false;              // the one repeat of a dropped request
  };
  Asked asking(const std::string& topic) const;

  enum class Fate {
    Show,      // the reply answers the circuit shown
    Drop,      // it answers another circuit: dropped
    AskAgain,  // dropped, and the request is to be made again (askAgain)
  };
  Fate fateOf(const Asked& asked) const;
  // Makes the request of a reply whose fate was AskAgain once more, through its open view.
  void askAgain(const Asked& asked);

 private:
  struct View {
    unsigned id = 0;
    std::function<void()> askAgain;
  };
  std::function<Circuit()> circuitNow_;
  std::map<std::string, View> views_;
  unsigned nextViewId_ = 0;
  std::optional<std::string> askingAgain_;  // the topic being asked again, while its view asks
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vw
