// The elimination plan of the ordered solves: a fill-reducing order of the unknowns and the pattern of every pivot
// row once fill is added, worked out from a system's pattern alone.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/linear_solve.h"

namespace vw {

// How to eliminate a pattern: a minimum-degree order for the symmetric
// pattern of the system (that of A + A^T) in which no constraint unknown
// (index >= firstConstraint: the current of a source or drive, whose diagonal
// starts at zero) comes before one of its nodes, so that every pivot can stay
// on the diagonal; and, from the same elimination, the pattern of every pivot
// row once fill is added.
struct EliminationPlan {
  std::vector<std::size_t> order;               // position -> unknown
  std::vector<std::size_t> position;            // unknown -> position
  std::vector<std::vector<std::size_t>> upper;  // per position: the later positions in its row, ascending
  std::vector<std::vector<std::size_t>> lower;  // per position: the earlier positions that reach its row, ascending
};
EliminationPlan planElimination(const MatrixPattern& pattern, std::size_t firstConstraint);

// The plan, remembered for the last few patterns seen on this thread: every
// tick solves the same circuits again, and the plan depends on the pattern alone.
std::shared_ptr<const EliminationPlan> rememberedPlan(const MatrixPattern& pattern, std::size_t firstConstraint);

}  // namespace vw
