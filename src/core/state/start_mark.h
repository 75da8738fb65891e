// Whether the last window start got going: a start that never did must not be repeated as it was.
#pragma once

#include <string_view>

#include "state/key_value_store.h"

namespace vw {

// Each window start marks itself in the store as under way, and clears the mark once the window
// has shown the circuit simulated (or closes normally). A start that finds the mark still there
// knows that the last one ended before that (it crashed, or was killed), and opens a fresh project
// instead of the one that was open, so that whatever brought it down is not loaded again; every
// project stays in the list.
inline constexpr std::string_view START_MARK_KEY = "circuit-simulator:startUnderWay";

// What a start opens.
enum class StartOpening {
  ActiveProject,  // the project that was open last (or the first)
  FreshProject,   // a fresh project, added to the list
};

// Reads the mark left by the last start and sets it for this one; tells what this start opens.
StartOpening beginStart(KeyValueStore& storage);

// This start got going, or the window closes normally: the mark goes.
void finishStart(KeyValueStore& storage);

}  // namespace vw
