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

// A minimum-degree elimination order for the symmetric pattern of the system
// (the pattern of A + A^T).
std::vector<int> minimumDegreeOrder(const SparseRows& pattern);

// The same order, remembered for the last few patterns seen on this thread:
// every tick solves the same circuits again, and the order depends on the
// pattern alone.
std::shared_ptr<const std::vector<int>> rememberedMinimumDegreeOrder(const SparseRows& pattern);

}  // namespace vw
