// Photo import: lays a reconstruction's recognised parts out on the grid and wires them as the service described.
#pragma once

#include <string>
#include <vector>

#include "assist/reconstruction_record.h"
#include "model/circuit.h"
#include "state/id_source.h"

namespace vw {

// Parts go four to a row, 3 × GRID_SIZE apart, from (480, 320).
inline constexpr double PLACEMENT_ORIGIN_X = 480;
inline constexpr double PLACEMENT_ORIGIN_Y = 320;
inline constexpr double PLACEMENT_STEP = 120;
inline constexpr size_t PLACEMENT_COLUMNS = 4;

struct PlacementResult {
  ComponentList components;
  WireList wires;
  std::vector<std::string> skippedNotes;
};

// New components and wires for importCircuit, with fresh ids from ids; nowMs
// goes into the new terminal ids. Unusable entries are skipped one by one,
// each with a note; a skipped part leaves its grid slot empty.
PlacementResult placeReconstruction(const Reconstruction& reconstruction, IdSource& ids, double nowMs);

}  // namespace vw
