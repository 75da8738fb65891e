// Linear solves for the DC solver: the reference elimination with partial pivoting (dense and over sparse
// rows), and faster eliminations in a fill-reducing order that give up on doubtful systems.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vw {

// A square system whose rows hold (column, value) entries sorted by column.
struct SparseRows {
  int size = 0;
  std::vector<std::vector<std::pair<int, double>>> rows;
};

// The same kind of system with its entries in one flat layout: the columns
// of row r are columns[rowStart[r] .. rowStart[r+1]), ascending, and the index
// of an entry in that layout is its slot. The values sit in an array of their
// own, so that systems of one pattern can share it.
struct MatrixPattern {
  int size = 0;
  std::vector<int> rowStart{0};
  std::vector<int> columns;
};

// The pattern and the values of sparse rows.
std::pair<MatrixPattern, std::vector<double>> flatten(const SparseRows& system);

// When a pivot of an elimination that does not search for the largest one is
// too small to trust: below `absolute`, or below `relative` times the largest
// entry of its row in the matrix. A singular system shows itself by such a
// pivot, a residue of cancellation near the size of its row's entries times
// the rounding error, where a sound pivot keeps a fair share of its row.
struct PivotDoubt {
  double absolute = 1e-9;
  double relative = 1e-12;
};

// Whether every value is finite.
bool allFinite(const std::vector<double>& values);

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

// Elimination in the given order of the unknowns (a fill-reducing one: that
// of an EliminationPlan) with threshold pivoting (the diagonal is kept while
// it is not much smaller than its column's largest), followed by iterative
// refinement with residuals summed in double-double. It gives up (returns
// Unsure) on a doubtful pivot or when refinement does not settle, so that a
// caller can decide those systems with the reference.
enum class FastSolveOutcome { Solved, Unsure };
FastSolveOutcome solveSparseOrdered(const MatrixPattern& pattern, const std::vector<double>& values,
                                    const std::vector<std::size_t>& order, const std::vector<double>& rhs,
                                    std::vector<double>& x, const PivotDoubt& doubt);

// The order and fill of an elimination (analysis/elimination_plan.h).
struct EliminationPlan;

// Elimination along a plan with every pivot on the diagonal, over the plan's
// fixed structure, followed by iterative refinement as solveSparseOrdered's.
// Gives up (Unsure) on a doubtful pivot or when refinement does not settle, as
// solveSparseOrdered does.
FastSolveOutcome solveWithPlan(const MatrixPattern& pattern, const std::vector<double>& values,
                               const EliminationPlan& plan, const std::vector<double>& rhs, std::vector<double>& x,
                               const PivotDoubt& doubt);

}  // namespace vw
