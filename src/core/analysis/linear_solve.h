// Linear solves for the DC solver: Gaussian elimination with partial pivoting, dense and over sparse rows.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace vw {

// A square system whose rows hold (column, value) entries sorted by column.
struct SparseRows {
  int size = 0;
  std::vector<std::vector<std::pair<int, double>>> rows;
};

// Pivots smaller than this mean the system is singular.
inline constexpr double SINGULAR_PIVOT = 1e-12;

// The reference elimination on a dense row-major matrix: for each column the
// pivot is the first row (from the diagonal down) with the strictly largest
// absolute value; below SINGULAR_PIVOT the system is singular. Returns false
// when singular; x receives the solution otherwise.
bool solveDense(std::vector<double> matrix, std::vector<double> rhs, int size, std::vector<double>& x);

// The very same elimination, pivot for pivot and operation for operation, run
// over sparse rows: it gives bit-identical results to solveDense while
// skipping the zeros.
bool solveSparseReference(SparseRows system, std::vector<double> rhs, std::vector<double>& x);

// Elimination in a fill-reducing column order with threshold pivoting. Its
// results differ from the reference only by rounding, and that rounding is
// small only for a well-conditioned system. So it gives up (returns Unsure)
// when any pivot falls below `doubtfulPivot` (a near-singular system) or when
// the largest and smallest pivots are more than `maxPivotRatio` apart (an
// ill-conditioned one, where two elimination orders can disagree in the
// seventh digit), so that a caller can decide those with the reference.
enum class FastSolveOutcome { Solved, Unsure };
FastSolveOutcome solveSparseOrdered(const SparseRows& system, const std::vector<int>& columnOrder,
                                    std::vector<double> rhs, std::vector<double>& x, double doubtfulPivot,
                                    double maxPivotRatio);

// How to eliminate a pattern: a minimum-degree order for the symmetric
// pattern of the system (that of A + A^T) in which no constraint unknown
// (index >= firstConstraint: the current of a source or drive, whose diagonal
// starts at zero) comes before one of its nodes, so that every pivot can stay
// on the diagonal; and, from the same elimination, the pattern of every pivot
// row once fill is added.
struct EliminationPlan {
  std::vector<int> order;                // position -> unknown
  std::vector<int> position;             // unknown -> position
  std::vector<std::vector<int>> upper;   // per position: the later positions in its row, ascending
  std::vector<std::vector<int>> lower;   // per position: the earlier positions that reach its row, ascending
};
EliminationPlan planElimination(const SparseRows& pattern, int firstConstraint);

// The plan, remembered for the last few patterns seen on this thread: every
// tick solves the same circuits again, and the plan depends on the pattern alone.
std::shared_ptr<const EliminationPlan> rememberedPlan(const SparseRows& pattern, int firstConstraint);

// Elimination along a plan with every pivot on the diagonal, over the plan's
// fixed structure. Gives up (Unsure) on a pivot below `doubtfulPivot` or
// pivots more than `maxPivotRatio` apart, as solveSparseOrdered does.
FastSolveOutcome solveWithPlan(const SparseRows& system, const EliminationPlan& plan, const std::vector<double>& rhs,
                               std::vector<double>& x, double doubtfulPivot, double maxPivotRatio);

}  // namespace vw
