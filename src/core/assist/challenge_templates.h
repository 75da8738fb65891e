// The library of challenge templates the assistant service fills in from a learner's goal and circuit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assist/circuit_study.h"
#include "assist/service_records.h"
#include "model/circuit.h"

namespace vw {

struct FilledChallenge {
  std::string templateName;
  Challenge challenge;
  Circuit solution;  // a circuit that meets every check
  bool substituted = false;  // no template fits the goal: the challenge says which it chose instead
};

// "led-resistor", "voltage-divider", "switch-led", "sensor-divider", "dim-led", "motor-running", "buzzer".
// The LED, switch, motor and buzzer templates build the challenge from what the goal names: its parts
// with their counts, colours and batteries, series or parallel, a current asked for, and its meters.
const std::vector<std::string_view>& challengeTemplateNames();

// The template filled in for the goal's words and the studied circuit: its
// supply voltage, the switch or sensor it already has, a voltage the goal names.
// An unknown name gives the first template.
FilledChallenge fillChallengeTemplate(std::string_view name, std::string_view goal, const CircuitStudy& study);

// The template that best matches the goal's whole words and the parts of the circuit, filled in.
// A goal no template can check gets the nearest one, with a first sentence saying why.
FilledChallenge generateChallenge(std::string_view goal, const CircuitStudy& study);

}  // namespace vw
