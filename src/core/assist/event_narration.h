// Narration of a batch of live events with the times they were seen: a part that keeps toggling is told as
// blinking, with how long it stays on and off, and a part in danger is told before anything else.
#pragma once

#include <string>
#include <vector>

#include "assist/circuit_study.h"

namespace vw {

// A part toggling at least this often in one batch is told as blinking.
inline constexpr size_t BLINK_MIN_TOGGLES = 3;

// How long a blinking part stays on and off, from the times (milliseconds, any origin) of its toggles in
// order: the median of the whole on and off spells between two toggles in the batch. The batch's own
// edges cut spells short, so they never count. Nothing when the batch holds no whole on spell and no
// whole off spell.
struct BlinkSpells {
  double onSeconds = 0;
  double offSeconds = 0;
};
struct Toggle {
  double atMs = 0;
  bool on = false;
};
std::optional<BlinkSpells> blinkSpells(const std::vector<Toggle>& toggles);

// "on about 1 s, off about 1 s".
std::string blinkSpellWords(const BlinkSpells& spells);

// The text with the solver's own failure texts replaced by what they mean for the learner.
std::string inLearnerWords(std::string text);

// The narration of the events (oldest first). timesMs holds when each event was seen; when it does not
// match the events one to one, blinking parts are told without a rate. Safety comes first wherever a
// part is in danger, then the blinking parts, then each part that went dark with why (it was taken out, the
// part beside it broke, the circuit stopped solving, a switch is open, the supply is gone), then what broke
// (with the range it must lie in) and why the circuit stopped solving, then the other events as the
// rule-based narration tells them. The solver's own failure texts are never quoted.
// before is the circuit as it stood before the first event, when known: a cause is then told as the change
// it was (the switch opened, the battery was taken out).
std::string narrateTimedEvents(const std::vector<std::string>& events, const std::vector<double>& timesMs,
                               const CircuitStudy& study, const CircuitStudy* before = nullptr);

}  // namespace vw
