// The elimination plan: an approximate minimum-degree order over the quotient graph, and the fill it leaves.
#include "analysis/elimination_plan.h"

#include <algorithm>
#include <cstdint>

namespace vw {

namespace {

// No unknown, element or step: the mark of an entry not yet set.
constexpr std::size_t NONE = SIZE_MAX;

// The eliminated unknowns' cliques, turned into each pivot row's later
// positions (upper) and the earlier pivot rows that reach each row (lower).
void addFill(const std::vector<std::vector<std::size_t>>& members, EliminationPlan& plan) {
  const std::size_t n = plan.order.size();
  plan.position.assign(n, 0);
  for (std::size_t k = 0; k < n; ++k) plan.position[plan.order[k]] = k;
  plan.upper.resize(n);
  plan.lower.resize(n);
  std::vector<std::size_t> lowerCount(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    auto& up = plan.upper[k];
    for (std::size_t u : members[plan.order[k]]) up.push_back(plan.position[u]);
    std::sort(up.begin(), up.end());
    for (std::size_t q : up) ++lowerCount[q];
  }
  for (std::size_t k = 0; k < n; ++k) plan.lower[k].reserve(lowerCount[k]);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t q : plan.upper[k]) plan.lower[q].push_back(k);
  }
}

}  // namespace

EliminationPlan planElimination(const MatrixPattern& pattern, std::size_t firstConstraint) {
  // Minimum degree over the quotient graph: an eliminated unknown becomes an
  // element that stands for the clique of its neighbours, so fill is never
  // written out edge by edge, and an element is absorbed into the next one
  // made from any of its members. A live unknown's neighbours are its
  // remaining original neighbours and the members of its elements. Degrees
  // are the approximate ones of approximate minimum degree orderings: an
  // upper bound that costs only a walk over each touched element.
  const std::size_t n = static_cast<std::size_t>(pattern.size);
  std::vector<std::vector<std::size_t>> neighbours(n);  // original neighbours, pruned as they are covered
  for (std::size_t r = 0; r < n; ++r) {
    const auto rowEnd = static_cast<std::size_t>(pattern.rowStart[r + 1]);
    for (auto e = static_cast<std::size_t>(pattern.rowStart[r]); e < rowEnd; ++e) {
      const auto c = static_cast<std::size_t>(pattern.columns[e]);
      if (c == r) continue;
      neighbours[r].push_back(c);
      neighbours[c].push_back(r);
    }
  }
  std::vector<std::size_t> degree(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto& a = neighbours[i];
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    degree[i] = a.size();
  }
  // Elements are named by the unknown whose elimination made them.
  std::vector<std::vector<std::size_t>> elementsOf(n);  // the live elements each unknown belongs to
  std::vector<std::vector<std::size_t>> members(n);     // per eliminated unknown: its clique, as it was made
  std::vector<char> eliminated(n, 0), absorbed(n, 0);
  std::vector<std::size_t> mark(n, NONE);     // per unknown: the step that last put it in a clique
  std::vector<std::size_t> outside(n, NONE);  // per element, during one step: its members outside the new clique

  // Buckets by degree with lazy deletion: an unknown is listed again whenever
  // its degree changes, and stale listings are skipped when popped. A
  // constraint is listed only once one of its nodes is gone.
  std::vector<std::vector<std::size_t>> buckets(n + 1);
  for (std::size_t i = std::min(n, firstConstraint); i-- > 0;) buckets[degree[i]].push_back(i);
  EliminationPlan plan;
  plan.order.reserve(n);
  std::size_t lowest = 0;
  std::vector<std::size_t> touched;
  while (plan.order.size() < n) {
    while (lowest <= n && buckets[lowest].empty()) ++lowest;
    if (lowest > n) {
      // Only constraints that touch no node are left: they go last, in index order.
      for (std::size_t v = 0; v < n; ++v) {
        if (!eliminated[v]) {
          eliminated[v] = 1;
          plan.order.push_back(v);
        }
      }
      break;
    }
    const std::size_t p = buckets[lowest].back();
    buckets[lowest].pop_back();
    if (eliminated[p] || degree[p] != lowest) continue;
    eliminated[p] = 1;
    plan.order.push_back(p);

    // The clique of p: its live neighbours and the members of its elements,
    // which it absorbs.
    const std::size_t stamp = p;
    mark[p] = stamp;
    std::vector<std::size_t>& clique = members[p];
    for (std::size_t j : neighbours[p]) {
      if (!eliminated[j] && mark[j] != stamp) {
        mark[j] = stamp;
        clique.push_back(j);
      }
    }
    for (std::size_t e : elementsOf[p]) {
      if (absorbed[e]) continue;
      for (std::size_t j : members[e]) {
        if (mark[j] != stamp) {
          mark[j] = stamp;
          clique.push_back(j);
        }
      }
      absorbed[e] = 1;
    }
    std::vector<std::size_t>().swap(neighbours[p]);
    std::vector<std::size_t>().swap(elementsOf[p]);

    // |Le \ clique| for every other element of the clique's members.
    touched.clear();
    for (std::size_t i : clique) {
      for (std::size_t e : elementsOf[i]) {
        if (absorbed[e]) continue;
        if (outside[e] == NONE) {
          outside[e] = members[e].size();
          touched.push_back(e);
        }
        --outside[e];
      }
    }
    // New neighbourhoods and degrees of the clique's members. Every member is
    // live (an element is absorbed when one of its members goes), so neither
    // the unknowns remaining nor the clique's size is below 1.
    const std::size_t remaining = n - plan.order.size();
    const std::size_t cliqueSize = clique.size();
    for (std::size_t i : clique) {
      std::size_t external = 0;
      auto& elements = elementsOf[i];
      std::size_t kept = 0;
      for (std::size_t e : elements) {
        if (absorbed[e]) continue;
        if (outside[e] == 0) {
          absorbed[e] = 1;  // wholly inside the new clique: the new element covers it
          continue;
        }
        external += outside[e];
        elements[kept++] = e;
      }
      elements.resize(kept);
      elements.push_back(p);
      auto& own = neighbours[i];
      kept = 0;
      for (std::size_t j : own) {
        // A neighbour in the clique is now reached through the new element.
        if (eliminated[j] || mark[j] == stamp) continue;
        own[kept++] = j;
      }
      own.resize(kept);
      degree[i] = std::min({remaining - 1, degree[i] + cliqueSize - 1, own.size() + cliqueSize - 1 + external});
      buckets[degree[i]].push_back(i);
      lowest = std::min(lowest, degree[i]);
    }
    for (std::size_t e : touched) outside[e] = NONE;
  }
  addFill(members, plan);
  return plan;
}

namespace {

struct RememberedPlan {
  MatrixPattern pattern;
  std::size_t firstConstraint;
  std::shared_ptr<const EliminationPlan> plan;

  bool isFor(const MatrixPattern& p, std::size_t constraintStart) const {
    return firstConstraint == constraintStart && pattern.size == p.size && pattern.rowStart == p.rowStart &&
           pattern.columns == p.columns;
  }
};

}  // namespace

std::shared_ptr<const EliminationPlan> rememberedPlan(const MatrixPattern& pattern, std::size_t firstConstraint) {
  constexpr std::size_t REMEMBERED = 16;
  thread_local std::vector<RememberedPlan> remembered;  // most recently used first
  for (std::size_t i = 0; i < remembered.size(); ++i) {
    if (remembered[i].isFor(pattern, firstConstraint)) {
      std::rotate(remembered.begin(), remembered.begin() + static_cast<std::ptrdiff_t>(i),
                  remembered.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return remembered.front().plan;
    }
  }
  auto plan = std::make_shared<const EliminationPlan>(planElimination(pattern, firstConstraint));
  if (remembered.size() == REMEMBERED) remembered.pop_back();
  remembered.insert(remembered.begin(), {pattern, firstConstraint, plan});
  return plan;
}

}  // namespace vw
