// Linear solves for the DC solver: Gaussian elimination with partial pivoting, dense and over sparse rows.
#include "analysis/linear_solve.h"

#include <algorithm>
#include <cmath>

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
  x.assign(static_cast<size_t>(n), 0);
  for (int k = n - 1; k >= 0; --k) {
    const int r = at[static_cast<size_t>(k)];
    const Row& row = rows[static_cast<size_t>(r)];
    double sum = 0;
    for (size_t i = 1; i < row.size(); ++i) sum += row[i].second * x[static_cast<size_t>(row[i].first)];
    x[static_cast<size_t>(k)] = (rhs[static_cast<size_t>(r)] - sum) / row.front().second;
  }
  return true;
}

FastSolveOutcome solveSparseOrdered(const SparseRows& s, const std::vector<int>& order, std::vector<double> rhs,
                                    std::vector<double>& x, double doubtfulPivot, double maxPivotRatio) {
  const int n = s.size;
  std::vector<int> inverse(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) inverse[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;

  // Renumber rows and columns so that unknown order[i] becomes i.
  SparseRows p;
  p.size = n;
  p.rows.resize(static_cast<size_t>(n));
  std::vector<double> prhs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int src = order[static_cast<size_t>(i)];
    Row& row = p.rows[static_cast<size_t>(i)];
    row.reserve(s.rows[static_cast<size_t>(src)].size());
    for (const auto& [c, v] : s.rows[static_cast<size_t>(src)]) row.emplace_back(inverse[static_cast<size_t>(c)], v);
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    prhs[static_cast<size_t>(i)] = rhs[static_cast<size_t>(src)];
  }
  auto& rows = p.rows;
  auto colRows = rowsByColumn(p);
  std::vector<char> used(static_cast<size_t>(n), 0);
  std::vector<int> pivotRowOf(static_cast<size_t>(n));
  const auto valueAtColumn = [&](int r, int k) {
    const Row& row = rows[static_cast<size_t>(r)];
    return !row.empty() && row.front().first == k ? row.front().second : 0.0;
  };
  Row scratch;
  double smallestPivot = INFINITY, largestPivot = 0;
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
    if (!(largest >= doubtfulPivot) || !std::isfinite(largest)) return FastSolveOutcome::Unsure;
    int pivotRowIndex = largestRow;
    if (!used[static_cast<size_t>(k)] && std::fabs(valueAtColumn(k, k)) >= 0.1 * largest) pivotRowIndex = k;
    used[static_cast<size_t>(pivotRowIndex)] = 1;
    pivotRowOf[static_cast<size_t>(k)] = pivotRowIndex;
    const Row& pivotRow = rows[static_cast<size_t>(pivotRowIndex)];
    const double pivot = pivotRow.front().second;
    if (!(std::fabs(pivot) >= doubtfulPivot)) return FastSolveOutcome::Unsure;
    smallestPivot = std::min(smallestPivot, std::fabs(pivot));
    largestPivot = std::max(largestPivot, std::fabs(pivot));
    if (largestPivot > maxPivotRatio * smallestPivot) return FastSolveOutcome::Unsure;
    eliminateColumn(k, pivotRow, prhs[static_cast<size_t>(pivotRowIndex)], rows, colRows, prhs, scratch,
                    [&](int r) { return !used[static_cast<size_t>(r)]; });
  }
  std::vector<double> px(static_cast<size_t>(n), 0);
  for (int k = n - 1; k >= 0; --k) {
    const int r = pivotRowOf[static_cast<size_t>(k)];
    const Row& row = rows[static_cast<size_t>(r)];
    double sum = 0;
    for (size_t i = 1; i < row.size(); ++i) sum += row[i].second * px[static_cast<size_t>(row[i].first)];
    px[static_cast<size_t>(k)] = (prhs[static_cast<size_t>(r)] - sum) / row.front().second;
  }
  x.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(order[static_cast<size_t>(i)])] = px[static_cast<size_t>(i)];
  for (double v : x) {
    if (!std::isfinite(v)) return FastSolveOutcome::Unsure;
  }
  return FastSolveOutcome::Solved;
}

EliminationPlan planElimination(const SparseRows& pattern, int firstConstraint) {
  const int n = pattern.size;
  std::vector<std::vector<int>> adj(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    for (const auto& [c, v] : pattern.rows[static_cast<size_t>(r)]) {
      if (c == r) continue;
      adj[static_cast<size_t>(r)].push_back(c);
      adj[static_cast<size_t>(c)].push_back(r);
    }
  }
  for (auto& a : adj) {
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
  }
  // Buckets by degree with lazy deletion: a node is listed again whenever its
  // degree changes, and stale listings are skipped when popped. A constraint
  // is listed only once one of its neighbours is gone.
  std::vector<std::vector<int>> buckets(static_cast<size_t>(n) + 1);
  std::vector<char> eligible(static_cast<size_t>(n), 0);
  for (int i = n - 1; i >= 0; --i) {
    if (i < firstConstraint) {
      eligible[static_cast<size_t>(i)] = 1;
      buckets[adj[static_cast<size_t>(i)].size()].push_back(i);
    }
  }
  std::vector<char> eliminated(static_cast<size_t>(n), 0);
  EliminationPlan plan;
  plan.order.reserve(static_cast<size_t>(n));
  std::vector<std::vector<int>> cliques;  // neighbours of each unknown when it was eliminated
  cliques.reserve(static_cast<size_t>(n));
  std::vector<int> merged;
  size_t lowest = 0;
  while (static_cast<int>(plan.order.size()) < n) {
    while (lowest <= static_cast<size_t>(n) && buckets[lowest].empty()) ++lowest;
    if (lowest > static_cast<size_t>(n)) {
      // Only constraints that touch no node are left: they go last, in index order.
      for (int v = 0; v < n; ++v) {
        if (!eliminated[static_cast<size_t>(v)]) {
          eliminated[static_cast<size_t>(v)] = 1;
          plan.order.push_back(v);
          cliques.push_back(std::move(adj[static_cast<size_t>(v)]));
        }
      }
      break;
    }
    const int v = buckets[lowest].back();
    buckets[lowest].pop_back();
    if (eliminated[static_cast<size_t>(v)] || adj[static_cast<size_t>(v)].size() != lowest) continue;
    eliminated[static_cast<size_t>(v)] = 1;
    plan.order.push_back(v);
    std::vector<int> clique = std::move(adj[static_cast<size_t>(v)]);
    adj[static_cast<size_t>(v)].clear();
    // Eliminating v joins all its neighbours to each other.
    for (int u : clique) {
      auto& au = adj[static_cast<size_t>(u)];
      merged.clear();
      std::set_union(au.begin(), au.end(), clique.begin(), clique.end(), std::back_inserter(merged));
      au.clear();
      for (int w : merged) {
        if (w != u && w != v && !eliminated[static_cast<size_t>(w)]) au.push_back(w);
      }
      eligible[static_cast<size_t>(u)] = 1;
      buckets[au.size()].push_back(u);
      lowest = std::min(lowest, au.size());
    }
    cliques.push_back(std::move(clique));
  }

  plan.position.assign(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) plan.position[static_cast<size_t>(plan.order[static_cast<size_t>(k)])] = k;
  plan.upper.resize(static_cast<size_t>(n));
  plan.lower.resize(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    auto& up = plan.upper[static_cast<size_t>(k)];
    for (int u : cliques[static_cast<size_t>(k)]) {
      const int p = plan.position[static_cast<size_t>(u)];
      if (p > k) up.push_back(p);
    }
    std::sort(up.begin(), up.end());
    for (int p : up) plan.lower[static_cast<size_t>(p)].push_back(k);
  }
  return plan;
}

FastSolveOutcome solveWithPlan(const SparseRows& s, const EliminationPlan& plan, const std::vector<double>& rhs,
                               std::vector<double>& x, double doubtfulPivot, double maxPivotRatio) {
  const size_t n = static_cast<size_t>(s.size);
  // Row by row in plan order: scatter the row into a dense work row, take
  // away the earlier pivot rows that reach it, and keep what is left.
  std::vector<double> work(n, 0), diag(n), b(n);
  std::vector<size_t> upperStart(n + 1, 0);
  for (size_t k = 0; k < n; ++k) upperStart[k + 1] = upperStart[k] + plan.upper[k].size();
  std::vector<double> upper(upperStart[n]);
  double smallest = INFINITY, largest = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t unknown = static_cast<size_t>(plan.order[i]);
    for (const auto& [c, v] : s.rows[unknown]) work[static_cast<size_t>(plan.position[static_cast<size_t>(c)])] = v;
    double bi = rhs[unknown];
    for (int kk : plan.lower[i]) {
      const size_t k = static_cast<size_t>(kk);
      const double f = work[k] / diag[k];
      work[k] = 0;
      if (f == 0) continue;
      const auto& cols = plan.upper[k];
      const double* u = upper.data() + upperStart[k];
      for (size_t j = 0; j < cols.size(); ++j) work[static_cast<size_t>(cols[j])] -= f * u[j];
      bi -= f * b[k];
    }
    const double pivot = work[i];
    work[i] = 0;
    const double magnitude = std::fabs(pivot);
    if (!(magnitude >= doubtfulPivot) || !std::isfinite(magnitude)) return FastSolveOutcome::Unsure;
    smallest = std::min(smallest, magnitude);
    largest = std::max(largest, magnitude);
    if (largest > maxPivotRatio * smallest) return FastSolveOutcome::Unsure;
    diag[i] = pivot;
    b[i] = bi;
    double* u = upper.data() + upperStart[i];
    const auto& cols = plan.upper[i];
    for (size_t j = 0; j < cols.size(); ++j) {
      u[j] = work[static_cast<size_t>(cols[j])];
      work[static_cast<size_t>(cols[j])] = 0;
    }
  }
  std::vector<double> px(n);
  for (size_t i = n; i-- > 0;) {
    double sum = 0;
    const auto& cols = plan.upper[i];
    const double* u = upper.data() + upperStart[i];
    for (size_t j = 0; j < cols.size(); ++j) sum += u[j] * px[static_cast<size_t>(cols[j])];
    px[i] = (b[i] - sum) / diag[i];
    if (!std::isfinite(px[i])) return FastSolveOutcome::Unsure;
  }
  x.assign(n, 0);
  for (size_t i = 0; i < n; ++i) x[static_cast<size_t>(plan.order[i])] = px[i];
  return FastSolveOutcome::Solved;
}

namespace {

struct RememberedPlan {
  std::vector<int> pattern;  // size, constraint start, then row lengths and columns, row by row
  std::shared_ptr<const EliminationPlan> plan;
};

std::vector<int> patternKey(const SparseRows& s, int firstConstraint) {
  std::vector<int> key;
  key.push_back(s.size);
  key.push_back(firstConstraint);
  for (const auto& row : s.rows) {
    key.push_back(static_cast<int>(row.size()));
    for (const auto& entry : row) key.push_back(entry.first);
  }
  return key;
}

}  // namespace

std::shared_ptr<const EliminationPlan> rememberedPlan(const SparseRows& pattern, int firstConstraint) {
  constexpr size_t REMEMBERED = 16;
  thread_local std::vector<RememberedPlan> remembered;  // most recently used first
  std::vector<int> key = patternKey(pattern, firstConstraint);
  for (size_t i = 0; i < remembered.size(); ++i) {
    if (remembered[i].pattern == key) {
      std::rotate(remembered.begin(), remembered.begin() + static_cast<std::ptrdiff_t>(i),
                  remembered.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return remembered.front().plan;
    }
  }
  auto plan = std::make_shared<const EliminationPlan>(planElimination(pattern, firstConstraint));
  if (remembered.size() == REMEMBERED) remembered.pop_back();
  remembered.insert(remembered.begin(), {std::move(key), plan});
  return plan;
}

}  // namespace vw
