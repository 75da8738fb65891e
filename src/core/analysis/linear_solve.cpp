// Linear solves for the DC solver: the reference elimination, and the ordered ones with iterative refinement.
#include "analysis/linear_solve.h"

#include <algorithm>
#include <cmath>

#include "analysis/elimination_plan.h"

namespace vw {

using Row = std::vector<std::pair<int, double>>;

bool solveDense(std::vector<double> m, std::vector<double> rhs, int n, std::vector<double>& x) {
  const auto at = [&](int r, int c) -> double& { return m[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)]; };
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    double best = std::fabs(at(k, k));
    for (int r = k + 1; r < n; ++r) {
      if (std::fabs(at(r, k)) > best) {
        best = std::fabs(at(r, k));
        pivot = r;
      }
    }
    if (best < SINGULAR_PIVOT) return false;
    if (pivot != k) {
      for (int c = 0; c < n; ++c) std::swap(at(pivot, c), at(k, c));
      std::swap(rhs[static_cast<size_t>(pivot)], rhs[static_cast<size_t>(k)]);
    }
    for (int r = k + 1; r < n; ++r) {
      const double f = at(r, k) / at(k, k);
      if (f == 0) continue;
      for (int c = k; c < n; ++c) at(r, c) -= f * at(k, c);
      rhs[static_cast<size_t>(r)] -= f * rhs[static_cast<size_t>(k)];
    }
  }
  x.assign(static_cast<size_t>(n), 0);
  for (int k = n - 1; k >= 0; --k) {
    double sum = 0;
    for (int j = k + 1; j < n; ++j) sum += at(k, j) * x[static_cast<size_t>(j)];
    x[static_cast<size_t>(k)] = (rhs[static_cast<size_t>(k)] - sum) / at(k, k);
  }
  return true;
}

bool allFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

namespace {

// target := target - f * source, both sorted by column; source holds columns
// after the pivot only. New columns of target are reported to onFill. The
// arithmetic matches the dense loop: an absent entry counts as 0, so it
// becomes 0 - f * v.
template <class OnFill>
void subtractScaled(Row& target, const Row& source, size_t sourceFrom, double f, Row& scratch, OnFill onFill) {
  scratch.clear();
  scratch.reserve(target.size() + source.size() - sourceFrom);
  size_t i = 0, j = sourceFrom;
  while (i < target.size() || j < source.size()) {
    if (j == source.size() || (i < target.size() && target[i].first < source[j].first)) {
      scratch.push_back(target[i++]);
    } else if (i == target.size() || source[j].first < target[i].first) {
      scratch.emplace_back(source[j].first, 0.0 - f * source[j].second);
      onFill(source[j].first);
      ++j;
    } else {
      scratch.emplace_back(target[i].first, target[i].second - f * source[j].second);
      ++i;
      ++j;
    }
  }
  target.assign(scratch.begin(), scratch.end());
}

// Eliminates column k from every row that is still below the pivot (isBelow):
// each such row starting at column k loses that entry and takes away its
// multiple of the pivot row, and its right-hand side likewise.
template <class IsBelow>
void eliminateColumn(int k, const Row& pivotRow, double pivotRhs, std::vector<Row>& rows,
                     std::vector<std::vector<int>>& colRows, std::vector<double>& rhs, Row& scratch, IsBelow isBelow) {
  const double pivot = pivotRow.front().second;
  for (int r : colRows[static_cast<size_t>(k)]) {
    if (!isBelow(r)) continue;
    Row& row = rows[static_cast<size_t>(r)];
    if (row.empty() || row.front().first != k) continue;
    const double f = row.front().second / pivot;
    row.erase(row.begin());
    if (f == 0) continue;
    subtractScaled(row, pivotRow, 1, f, scratch, [&](int c) { colRows[static_cast<size_t>(c)].push_back(r); });
    rhs[static_cast<size_t>(r)] -= f * pivotRhs;
  }
}

// Back substitution over eliminated rows: rowAt[k] holds the pivot of column
// k as its first entry, then entries of later columns only.
void backSubstitute(const std::vector<Row>& rows, const std::vector<int>& rowAt, const std::vector<double>& rhs,
                    std::vector<double>& x) {
  const size_t n = rowAt.size();
  x.assign(n, 0);
  for (size_t k = n; k-- > 0;) {
    const size_t r = static_cast<size_t>(rowAt[k]);
    const Row& row = rows[r];
    double sum = 0;
    for (size_t i = 1; i < row.size(); ++i) sum += row[i].second * x[static_cast<size_t>(row[i].first)];
    x[k] = (rhs[r] - sum) / row.front().second;
  }
}

std::vector<std::vector<int>> rowsByColumn(const SparseRows& s) {
  std::vector<std::vector<int>> cols(static_cast<size_t>(s.size));
  for (int r = 0; r < s.size; ++r) {
    for (const auto& [c, v] : s.rows[static_cast<size_t>(r)]) cols[static_cast<size_t>(c)].push_back(r);
  }
  return cols;
}

}  // namespace

bool solveSparseReference(SparseRows s, std::vector<double> rhs, std::vector<double>& x) {
  const int n = s.size;
  auto& rows = s.rows;
  auto colRows = rowsByColumn(s);
  // at[p]: the row now at position p; pos[r]: the position of row r.
  std::vector<int> at(static_cast<size_t>(n)), pos(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) at[static_cast<size_t>(i)] = pos[static_cast<size_t>(i)] = i;
  // Every row still below the pivot has lost its columns before k, so its
  // entry in column k, if any, is its first.
  const auto valueAtColumn = [&](int r, int k) {
    const Row& row = rows[static_cast<size_t>(r)];
    return !row.empty() && row.front().first == k ? row.front().second : 0.0;
  };
  Row scratch;
  for (int k = 0; k < n; ++k) {
    int bestRow = at[static_cast<size_t>(k)];
    int bestPos = k;
    double best = std::fabs(valueAtColumn(bestRow, k));
    for (int r : colRows[static_cast<size_t>(k)]) {
      const int p = pos[static_cast<size_t>(r)];
      if (p <= k) continue;
      const double v = std::fabs(valueAtColumn(r, k));
      if (v > best || (v == best && p < bestPos && bestPos != k)) {
        best = v;
        bestRow = r;
        bestPos = p;
      }
    }
    if (best < SINGULAR_PIVOT) return false;
    if (bestPos != k) {
      const int displaced = at[static_cast<size_t>(k)];
      at[static_cast<size_t>(k)] = bestRow;
      pos[static_cast<size_t>(bestRow)] = k;
      at[static_cast<size_t>(bestPos)] = displaced;
      pos[static_cast<size_t>(displaced)] = bestPos;
    }
    eliminateColumn(k, rows[static_cast<size_t>(bestRow)], rhs[static_cast<size_t>(bestRow)], rows, colRows, rhs,
                    scratch, [&](int r) { return pos[static_cast<size_t>(r)] > k; });
  }
  backSubstitute(rows, at, rhs, x);
  return true;
}

namespace {

// The largest entry of every row, for judging pivots.
std::vector<double> rowScales(const MatrixPattern& p, const std::vector<double>& values) {
  std::vector<double> scale(static_cast<size_t>(p.size), 0);
  for (int r = 0; r < p.size; ++r) {
    double largest = 0;
    for (int s = p.rowStart[static_cast<size_t>(r)]; s < p.rowStart[static_cast<size_t>(r) + 1]; ++s) {
      largest = std::max(largest, std::fabs(values[static_cast<size_t>(s)]));
    }
    scale[static_cast<size_t>(r)] = largest;
  }
  return scale;
}

bool doubtful(double pivot, double rowScale, const PivotDoubt& doubt) {
  const double magnitude = std::fabs(pivot);
  return !(magnitude >= doubt.absolute) || !(magnitude >= doubt.relative * rowScale) || !std::isfinite(magnitude);
}

// The exact product a * b as the sum of two doubles (Dekker's product, by
// Veltkamp's splitting; no fused multiply-add needed).
inline void exactProduct(double a, double b, double& product, double& error) {
  constexpr double SPLIT = 134217729.0;  // 2^27 + 1
  product = a * b;
  double t = SPLIT * a;
  const double aHigh = t - (t - a), aLow = a - aHigh;
  t = SPLIT * b;
  const double bHigh = t - (t - b), bLow = b - bHigh;
  error = ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// rhs - A x for one row, summed in double-double: near exact, however much
// the row's terms cancel (a node joined by a 10^6 siemens link).
inline double exactResidual(const MatrixPattern& p, const std::vector<double>& values, double rhs,
                            const std::vector<double>& x, size_t r) {
  double sum = rhs, carry = 0;
  for (int s = p.rowStart[r]; s < p.rowStart[r + 1]; ++s) {
    double product = 0, productError = 0;
    exactProduct(values[static_cast<size_t>(s)], x[static_cast<size_t>(p.columns[static_cast<size_t>(s)])], product,
                 productError);
    // Knuth's two-sum of sum and -product.
    const double next = sum - product;
    const double back = next - sum;
    const double sumError = (sum - (next - back)) + (-product - back);
    sum = next;
    carry += sumError - productError;
  }
  return sum + carry;
}

// Improves x, the solution of A x = rhs from an inexact factorization, by
// solving for its error with the same factors. The residual is summed in
// double-double: its extra precision is what lets refinement get past the
// rounding of the factorization, however far apart the entries' sizes are.
// Stops when a correction is down to the solution's last digits, or when the
// corrections stop shrinking. Returns false when what is left is not small (a system
// too ill-conditioned for these factors, which the reference should decide).
template <class SolveWithFactors>
bool refine(const MatrixPattern& p, const std::vector<double>& values, const std::vector<double>& rhs,
            std::vector<double>& x, SolveWithFactors solveWithFactors) {
  constexpr int MAX_STEPS = 4;
  // What may be left of the corrections when they stop shrinking, relative to the solution.
  constexpr double LEFT_OVER = 1e-10;
  // Corrections below this, relative to the solution, end the refinement.
  constexpr double SETTLED = 1e-12;
  const size_t n = static_cast<size_t>(p.size);
  std::vector<double> residual(n), correction;
  double size = 0;
  for (double v : x) size = std::max(size, std::fabs(v));
  double previous = INFINITY;
  for (int step = 0; step < MAX_STEPS; ++step) {
    for (size_t r = 0; r < n; ++r) residual[r] = exactResidual(p, values, rhs[r], x, r);
    solveWithFactors(residual, correction);
    double change = 0;
    for (double c : correction) change = std::max(change, std::fabs(c));
    if (!std::isfinite(change)) return false;
    if (change > 0.5 * previous) return previous <= LEFT_OVER * size;  // this correction is noise: leave it
    size = 0;
    for (size_t i = 0; i < n; ++i) {
      x[i] += correction[i];
      size = std::max(size, std::fabs(x[i]));
    }
    // A correction this small leaves an error far smaller still.
    if (change <= SETTLED * size) return true;
    previous = change;
  }
  return previous <= LEFT_OVER * size;
}

}  // namespace

std::pair<MatrixPattern, std::vector<double>> flatten(const SparseRows& s) {
  MatrixPattern p;
  p.size = s.size;
  std::vector<double> values;
  for (const auto& row : s.rows) {
    for (const auto& [c, v] : row) {
      p.columns.push_back(c);
      values.push_back(v);
    }
    p.rowStart.push_back(static_cast<int>(p.columns.size()));
  }
  return {std::move(p), std::move(values)};
}

FastSolveOutcome solveSparseOrdered(const MatrixPattern& s, const std::vector<double>& values,
                                    const std::vector<std::size_t>& order, const std::vector<double>& rhs,
                                    std::vector<double>& x, const PivotDoubt& doubt) {
  const int n = s.size;
  std::vector<int> inverse(static_cast<size_t>(n));  // unknown -> its row and column in the renumbered system
  for (int i = 0; i < n; ++i) inverse[order[static_cast<size_t>(i)]] = i;
  const std::vector<double> scaleOf = rowScales(s, values);

  // Renumber rows and columns so that unknown order[i] becomes i.
  SparseRows p;
  p.size = n;
  p.rows.resize(static_cast<size_t>(n));
  std::vector<double> scale(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const size_t src = order[static_cast<size_t>(i)];
    Row& row = p.rows[static_cast<size_t>(i)];
    for (int e = s.rowStart[src]; e < s.rowStart[src + 1]; ++e) {
      row.emplace_back(inverse[static_cast<size_t>(s.columns[static_cast<size_t>(e)])], values[static_cast<size_t>(e)]);
    }
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    scale[static_cast<size_t>(i)] = scaleOf[src];
  }
  auto& rows = p.rows;
  auto colRows = rowsByColumn(p);
  std::vector<char> used(static_cast<size_t>(n), 0);
  std::vector<int> pivotRowOf(static_cast<size_t>(n));
  // The row operations of the elimination, in order, to replay on a right-hand side.
  struct RowOperation {
    int target;
    int source;
    double factor;
  };
  std::vector<RowOperation> operations;
  std::vector<double> replayedLater(static_cast<size_t>(n), 0);  // the right-hand side goes through `operations` instead
  const auto valueAtColumn = [&](int r, int k) {
    const Row& row = rows[static_cast<size_t>(r)];
    return !row.empty() && row.front().first == k ? row.front().second : 0.0;
  };
  Row scratch;
  for (int k = 0; k < n; ++k) {
    // Threshold pivoting that keeps the diagonal, and with it the planned
    // fill, whenever the diagonal is not much smaller than the column's largest.
    double largest = 0;
    int largestRow = -1;
    for (int r : colRows[static_cast<size_t>(k)]) {
      if (used[static_cast<size_t>(r)]) continue;
      const double v = std::fabs(valueAtColumn(r, k));
      if (v > largest) {
        largest = v;
        largestRow = r;
      }
    }
    if (largestRow < 0) return FastSolveOutcome::Unsure;
    int pivotRowIndex = largestRow;
    if (!used[static_cast<size_t>(k)] && std::fabs(valueAtColumn(k, k)) >= 0.1 * largest) pivotRowIndex = k;
    const Row& pivotRow = rows[static_cast<size_t>(pivotRowIndex)];
    const double pivot = pivotRow.front().second;
    if (doubtful(pivot, scale[static_cast<size_t>(pivotRowIndex)], doubt)) return FastSolveOutcome::Unsure;
    used[static_cast<size_t>(pivotRowIndex)] = 1;
    pivotRowOf[static_cast<size_t>(k)] = pivotRowIndex;
    for (int r : colRows[static_cast<size_t>(k)]) {
      if (used[static_cast<size_t>(r)]) continue;
      const Row& row = rows[static_cast<size_t>(r)];
      if (!row.empty() && row.front().first == k && row.front().second / pivot != 0) {
        operations.push_back({r, pivotRowIndex, row.front().second / pivot});
      }
    }
    eliminateColumn(k, pivotRow, 0, rows, colRows, replayedLater, scratch, [&](int r) { return !used[static_cast<size_t>(r)]; });
  }
  const auto solveWithFactors = [&](const std::vector<double>& b, std::vector<double>& out) {
    std::vector<double> pb(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) pb[static_cast<size_t>(i)] = b[order[static_cast<size_t>(i)]];
    for (const RowOperation& op : operations) pb[static_cast<size_t>(op.target)] -= op.factor * pb[static_cast<size_t>(op.source)];
    std::vector<double> px;
    backSubstitute(rows, pivotRowOf, pb, px);
    out.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) out[order[static_cast<size_t>(i)]] = px[static_cast<size_t>(i)];
  };
  solveWithFactors(rhs, x);
  if (!allFinite(x) || !refine(s, values, rhs, x, solveWithFactors) || !allFinite(x)) {
    return FastSolveOutcome::Unsure;
  }
  return FastSolveOutcome::Solved;
}

FastSolveOutcome solveWithPlan(const MatrixPattern& s, const std::vector<double>& values, const EliminationPlan& plan,
                               const std::vector<double>& rhs, std::vector<double>& x, const PivotDoubt& doubt) {
  const size_t n = static_cast<size_t>(s.size);
  const std::vector<double> scale = rowScales(s, values);
  // Row by row in plan order: scatter the row into a dense work row, take
  // away the earlier pivot rows that reach it, and keep what is left: the
  // multipliers in the row's lower part, the rest in its upper part.
  std::vector<double> work(n, 0), diag(n);
  std::vector<size_t> upperStart(n + 1, 0), lowerStart(n + 1, 0);
  for (size_t k = 0; k < n; ++k) {
    upperStart[k + 1] = upperStart[k] + plan.upper[k].size();
    lowerStart[k + 1] = lowerStart[k] + plan.lower[k].size();
  }
  std::vector<double> upper(upperStart[n]), lower(lowerStart[n]);
  for (size_t i = 0; i < n; ++i) {
    const size_t unknown = plan.order[i];
    for (int e = s.rowStart[unknown]; e < s.rowStart[unknown + 1]; ++e) {
      work[plan.position[static_cast<size_t>(s.columns[static_cast<size_t>(e)])]] = values[static_cast<size_t>(e)];
    }
    double* l = lower.data() + lowerStart[i];
    const auto& reaching = plan.lower[i];
    for (size_t m = 0; m < reaching.size(); ++m) {
      const size_t k = reaching[m];
      const double f = work[k] / diag[k];
      work[k] = 0;
      l[m] = f;
      if (f == 0) continue;
      const auto& cols = plan.upper[k];
      const double* u = upper.data() + upperStart[k];
      for (size_t j = 0; j < cols.size(); ++j) work[cols[j]] -= f * u[j];
    }
    const double pivot = work[i];
    work[i] = 0;
    if (doubtful(pivot, scale[unknown], doubt)) return FastSolveOutcome::Unsure;
    diag[i] = pivot;
    double* u = upper.data() + upperStart[i];
    const auto& cols = plan.upper[i];
    for (size_t j = 0; j < cols.size(); ++j) {
      u[j] = work[cols[j]];
      work[cols[j]] = 0;
    }
  }
  std::vector<double> px(n);
  const auto solveWithFactors = [&](const std::vector<double>& b, std::vector<double>& out) {
    for (size_t i = 0; i < n; ++i) {
      double bi = b[plan.order[i]];
      const auto& reaching = plan.lower[i];
      const double* l = lower.data() + lowerStart[i];
      for (size_t m = 0; m < reaching.size(); ++m) bi -= l[m] * px[reaching[m]];
      px[i] = bi;
    }
    for (size_t i = n; i-- > 0;) {
      double sum = 0;
      const auto& cols = plan.upper[i];
      const double* u = upper.data() + upperStart[i];
      for (size_t j = 0; j < cols.size(); ++j) sum += u[j] * px[cols[j]];
      px[i] = (px[i] - sum) / diag[i];
    }
    out.assign(n, 0);
    for (size_t i = 0; i < n; ++i) out[plan.order[i]] = px[i];
  };
  solveWithFactors(rhs, x);
  if (!allFinite(x) || !refine(s, values, rhs, x, solveWithFactors) || !allFinite(x)) {
    return FastSolveOutcome::Unsure;
  }
  return FastSolveOutcome::Solved;
}

}  // namespace vw
