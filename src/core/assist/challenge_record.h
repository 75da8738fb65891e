// The challenge record: checks on a circuit that its own solver decides, as the assistant service writes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/expected.h"
#include "model/json_text.h"

namespace vw {

// The occurrence-th component (counted from 1) of the type, in circuit order.
struct ComponentRef {
  std::string type;
  double occurrence = 1;
};

struct SwitchSetting {
  ComponentRef ref;
  bool closed = false;
};

struct Expectation {
  ComponentRef ref;
  std::string metric;      // "current" for the branch current, anything else for the voltage across the part
  std::string comparator;  // ">", "<", ">=" or "<="; anything else never passes
  double thresholdAbs = 0;
  std::string description;
};

// Optional member "parts": at least `count` parts of the type wired into the
// circuit (every terminal joined to another part), of the colour and with the
// voltage when these are given.
struct PartRequirement {
  std::string type;
  double count = 1;
  std::optional<std::string> color;
  std::optional<double> voltage;  // within 1 %
  std::string description;
};

// Optional member "arrangement": the parts in one series chain ("series"), or in
// separate chains between the same two nodes ("parallel").
struct Arrangement {
  std::string kind;
  std::vector<ComponentRef> refs;
  std::string description;
};

struct ChallengeCheck {
  std::string description;
  std::vector<SwitchSetting> switchSettings;
  std::vector<Expectation> expectations;
  std::vector<PartRequirement> parts = {};       // written only when not empty
  std::optional<Arrangement> arrangement = {};   // written only when present
};

struct Challenge {
  std::string title;
  std::string goal;
  std::vector<ChallengeCheck> checks;
};

// Reads a challenge record. Missing texts read as empty and missing lists as
// empty; a member of the wrong type is an error that names it.
Expected<Challenge> challengeFromJson(const Json& json);
Json toJson(const ComponentRef& ref);
Json toJson(const Expectation& expectation);
Json toJson(const ChallengeCheck& check);
Json toJson(const Challenge& challenge);

}  // namespace vw
