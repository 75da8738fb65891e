// The sparse eliminations agree with the dense reference elimination on every kind of circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "analysis/dc_solver.h"
#include "analysis/elimination_plan.h"
#include "analysis/linear_solve.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// A random learner-style circuit: sources, resistors, LEDs, diodes, switches and
// grounds wired between a handful of junctions, so some nodes float and some
// parts short others. linkShare is the share of further parts that are
// jumpers: links of 10^6 siemens beside resistors of about 10^-3.
// Adds random parts of the given types between junctions of their own.
void addRandomParts(CircuitBuilder& b, size_t& count, std::mt19937& rng, const std::vector<const char*>& types,
                    int parts, int junctions, double linkShare) {
  std::uniform_int_distribution<size_t> type(0, types.size() - 1);
  std::uniform_int_distribution<int> junction(0, junctions - 1);
  std::uniform_real_distribution<double> ohms(50, 5000), share(0, 1);
  std::vector<std::pair<size_t, size_t>> firstAt(static_cast<size_t>(junctions), {SIZE_MAX, 0});
  for (int i = 0; i < parts; ++i, ++count) {
    const std::string t = share(rng) < linkShare ? "jumper" : types[type(rng)];
    b.add(t);
    if (t == "resistor") b.set("resistance", ohms(rng));
    for (size_t term = 0; term < 2; ++term) {
      auto& first = firstAt[static_cast<size_t>(junction(rng))];
      if (first.first == SIZE_MAX) {
        first = {count, term};
      } else {
        b.wire(first.first, first.second, count, term);
      }
    }
  }
}

const std::vector<const char*> ALL_TYPES = {"battery", "resistor",   "resistor", "resistor",      "led",
                                            "diode",   "switch",     "pushbutton", "currentsource", "ground",
                                            "voltmeter", "ammeter"};

// A random learner-style circuit: sources, resistors, LEDs, diodes, switches and
// grounds wired between a handful of junctions, so some nodes float and some
// parts short others. linkShare is the share of further parts that are
// jumpers: links of 10^6 siemens beside resistors of about 10^-3.
Circuit randomCircuit(std::mt19937& rng, int parts, int junctions, double linkShare = 0) {
  CircuitBuilder b;
  size_t count = 0;
  addRandomParts(b, count, rng, ALL_TYPES, parts, junctions, linkShare);
  return b.build();
}

// k x k junctions joined by 100-ohm resistors, a battery across two corners.
// More parts can be added and wired to junctions (eight spare ones follow the
// grid's) before building.
struct Grid {
  CircuitBuilder b;
  std::vector<std::pair<size_t, size_t>> first;  // the first terminal at each junction
  size_t parts = 0;

  explicit Grid(int k) : first(static_cast<size_t>(k * k + 8), {SIZE_MAX, 0}) {
    add("battery");
    join(0, 0, 1);
    join(k * k - 1, 0, 0);
    for (int r = 0; r < k; ++r) {
      for (int c = 0; c < k; ++c) {
        if (c + 1 < k) between(r * k + c, r * k + c + 1, "resistor").set("resistance", 100.0);
        if (r + 1 < k) between(r * k + c, (r + 1) * k + c, "resistor").set("resistance", 100.0);
      }
    }
  }
  CircuitBuilder& add(const std::string& type) {
    ++parts;
    return b.add(type);
  }
  void join(int junction, size_t part, size_t terminal) {
    auto& at = first[static_cast<size_t>(junction)];
    if (at.first == SIZE_MAX) {
      at = {part, terminal};
    } else {
      b.wire(at.first, at.second, part, terminal);
    }
  }
  // A two-terminal part from junction j0 (terminal 0) to j1 (terminal 1).
  CircuitBuilder& between(int j0, int j1, const std::string& type) {
    CircuitBuilder& added = add(type);
    join(j0, parts - 1, 0);
    join(j1, parts - 1, 1);
    return added;
  }
};

Circuit resistorGrid(int k) { return Grid(k).b.build(); }

// The grid with a ground on the battery's negative corner and a closed switch
// inside: links of 10^6 siemens beside the resistors' 10^-2.
Circuit groundedGrid(int k) {
  Grid g(k);
  g.add("ground");
  g.join(k * k - 1, g.parts - 1, 0);
  g.between(k + 1, 2 * k + 2, "switch");
  return g.b.build();
}

// Dense elimination with partial pivoting in quadruple precision: the
// yardstick for the accuracy of the double-precision eliminations.
bool solvePrecisely(const SparseRows& s, const std::vector<double>& rhs, std::vector<double>& x) {
  using Quad = __float128;
  const size_t n = static_cast<size_t>(s.size);
  std::vector<Quad> m(n * n, 0), b(rhs.begin(), rhs.end());
  for (size_t r = 0; r < n; ++r) {
    for (const auto& [c, v] : s.rows[r]) m[r * n + static_cast<size_t>(c)] = v;
  }
  const auto magnitude = [](Quad v) { return v < 0 ? -v : v; };
  for (size_t k = 0; k < n; ++k) {
    size_t pivot = k;
    for (size_t r = k + 1; r < n; ++r) {
      if (magnitude(m[r * n + k]) > magnitude(m[pivot * n + k])) pivot = r;
    }
    if (magnitude(m[pivot * n + k]) < SINGULAR_PIVOT) return false;
    for (size_t c = 0; c < n; ++c) std::swap(m[pivot * n + c], m[k * n + c]);
    std::swap(b[pivot], b[k]);
    for (size_t r = k + 1; r < n; ++r) {
      const Quad f = m[r * n + k] / m[k * n + k];
      for (size_t c = k; c < n; ++c) m[r * n + c] -= f * m[k * n + c];
      b[r] -= f * b[k];
    }
  }
  std::vector<Quad> q(n);
  for (size_t k = n; k-- > 0;) {
    Quad sum = b[k];
    for (size_t j = k + 1; j < n; ++j) sum -= m[k * n + j] * q[j];
    q[k] = sum / m[k * n + k];
  }
  x.assign(q.begin(), q.end());
  return true;
}

void expectSameResult(const SolveResult& a, const SolveResult& b, double relTol, const std::string& what) {
  ASSERT_EQ(a.converged, b.converged) << what;
  ASSERT_EQ(a.error, b.error) << what;
  ASSERT_EQ(a.nodeVoltages.size(), b.nodeVoltages.size()) << what;
  for (size_t i = 0; i < a.nodeVoltages.size(); ++i) {
    ASSERT_EQ(a.nodeVoltages[i].has_value(), b.nodeVoltages[i].has_value()) << what;
    if (!a.nodeVoltages[i]) continue;
    const double x = *a.nodeVoltages[i], y = *b.nodeVoltages[i];
    if (relTol == 0) {
      EXPECT_EQ(x, y) << what << " node " << i;
    } else {
      EXPECT_LE(std::fabs(x - y), relTol * std::max({1.0, std::fabs(x), std::fabs(y)})) << what << " node " << i;
    }
  }
}

TEST(LinearMethods, SparseReferenceIsBitIdenticalToDense) {
  std::mt19937 rng(7);
  int converged = 0, failed = 0;
  for (int i = 0; i < 400; ++i) {
    const Circuit c = randomCircuit(rng, 4 + i % 25, 3 + i % 9);
    const auto dense = solveCircuitWith(c, {}, LinearMethod::Dense);
    expectSameResult(dense, solveCircuitWith(c, {}, LinearMethod::Reference), 0, "circuit " + std::to_string(i));
    (dense.converged ? converged : failed)++;
  }
  // The generator must exercise both outcomes for this to mean anything.
  EXPECT_GT(converged, 50);
  EXPECT_GT(failed, 50);
}

// The ordered elimination decides singular and not singular as the reference
// does. Where the reference is accurate (a well-conditioned system) the two
// agree to 1e-9; where they differ more, the ordered result must be at least
// as close as the reference's to the solve in quadruple precision. Returns
// how many nodes the ordered elimination got closer.
int expectAsGoodAsReference(const Circuit& c, LinearMethod method, const std::string& what) {
  const SolveResult reference = solveCircuitWith(c, {}, LinearMethod::Reference);
  const SolveResult ours = solveCircuitWith(c, {}, method);
  EXPECT_EQ(reference.converged, ours.converged) << what;
  EXPECT_EQ(reference.error, ours.error) << what;
  if (!reference.converged || !ours.converged) return 0;
  const SolveResult precise = solveCircuitWithSolve(c, {}, solvePrecisely);
  int closer = 0;
  for (size_t i = 0; i < reference.nodeVoltages.size(); ++i) {
    EXPECT_EQ(reference.nodeVoltages[i].has_value(), ours.nodeVoltages[i].has_value()) << what;
    if (!reference.nodeVoltages[i] || !ours.nodeVoltages[i]) continue;
    const double r = *reference.nodeVoltages[i], o = *ours.nodeVoltages[i];
    if (std::fabs(r - o) <= 1e-9 * std::max({1.0, std::fabs(r), std::fabs(o)})) continue;
    EXPECT_TRUE(precise.converged) << what << " node " << i << ": " << o << " against " << r;
    if (!precise.converged) continue;
    const double p = *precise.nodeVoltages[i];
    EXPECT_LE(std::fabs(o - p), std::fabs(r - p)) << what << " node " << i << ": " << o << " against " << r
                                                  << ", precisely " << p;
    ++closer;
  }
  return closer;
}

// A random circuit followed by an island of parts with no source, wired among
// themselves: the island carries nothing, reads 0 V, and changes nothing else.
TEST(LinearMethods, UnpoweredIslandsChangeNothing) {
  static const std::vector<const char*> PASSIVE = {"resistor", "led", "diode", "switch", "pushbutton",
                                                   "ground",   "buzzer", "voltmeter", "ammeter"};
  std::mt19937 rng(23);
  int converged = 0;
  for (int i = 0; i < 300; ++i) {
    const int parts = 4 + i % 40, junctions = 3 + i % 12;
    const std::string what = "circuit " + std::to_string(i);
    std::mt19937 mainRng(rng()), islandRng(rng());
    CircuitBuilder alone, island;
    size_t aloneCount = 0, islandCount = 0;
    std::mt19937 copy = mainRng;
    addRandomParts(alone, aloneCount, copy, ALL_TYPES, parts, junctions, 0);
    addRandomParts(island, islandCount, mainRng, ALL_TYPES, parts, junctions, 0);
    addRandomParts(island, islandCount, islandRng, PASSIVE, 2 + i % 12, 2 + i % 5, 0.1);
    const Circuit base = alone.build(), withIsland = island.build();

    const SolveResult a = solveCircuit(base), b = solveCircuit(withIsland);
    ASSERT_EQ(a.converged, b.converged) << what;
    ASSERT_EQ(a.error, b.error) << what;
    if (!b.converged) continue;
    ++converged;
    for (size_t n = 0; n < a.nodeVoltages.size(); ++n) EXPECT_EQ(a.nodeVoltages[n], b.nodeVoltages[n]) << what;
    for (size_t n = a.nodeVoltages.size(); n < b.nodeVoltages.size(); ++n) {
      EXPECT_EQ(b.nodeVoltages[n].value_or(0), 0.0) << what << " node " << n;
    }
    for (size_t k = 0; k < b.branchCurrents.size(); ++k) {
      const double expected = k < a.branchCurrents.size() ? a.branchCurrents[k].second : 0.0;
      EXPECT_EQ(b.branchCurrents[k].second, expected) << what << " " << b.branchCurrents[k].first;
    }
    // Every elimination agrees on the circuit with its island.
    expectSameResult(solveCircuitWith(withIsland, {}, LinearMethod::Dense),
                     solveCircuitWith(withIsland, {}, LinearMethod::Reference), 0, what);
    expectAsGoodAsReference(withIsland, LinearMethod::Ordered, what);
  }
  EXPECT_GT(converged, 100);
}

TEST(LinearMethods, OrderedEliminationAgreesWithReference) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const Circuit c = randomCircuit(rng, 10 + i % 60, 4 + i % 20);
    expectAsGoodAsReference(c, LinearMethod::Ordered, "circuit " + std::to_string(i));
  }
  for (int k : {3, 8, 15}) {
    const Circuit grid = resistorGrid(k);
    const SolveResult dense = solveCircuitWith(grid, {}, LinearMethod::Dense);
    ASSERT_TRUE(dense.converged) << "grid " << k;
    expectSameResult(dense, solveCircuit(grid), 1e-9, "grid " + std::to_string(k));
    // The plan alone must solve it: agreeing through the fallbacks would hide a plan that always gives up.
    expectSameResult(dense, solveCircuitWith(grid, {}, LinearMethod::PlanOnly), 1e-9, "planned grid " + std::to_string(k));
  }
}

TEST(LinearMethods, LinksOfAMillionSiemensKeepTheDecisionAndTheAccuracy) {
  // Jumpers everywhere: merged junctions, shorted sources, sources in loops and floating islands.
  std::mt19937 rng(13);
  int converged = 0, failed = 0;
  for (int i = 0; i < 300; ++i) {
    const Circuit c = randomCircuit(rng, 10 + i % 70, 4 + i % 25, 0.25);
    const std::string what = "linked circuit " + std::to_string(i);
    expectAsGoodAsReference(c, LinearMethod::Ordered, what);
    // Small systems take the dense reference; they must decide alike too.
    EXPECT_EQ(solveCircuit(c).converged, solveCircuitWith(c, {}, LinearMethod::Reference).converged) << what;
    (solveCircuit(c).converged ? converged : failed)++;
  }
  EXPECT_GT(converged, 50);
  EXPECT_GT(failed, 50);

  // A ground and a closed switch in a grid stay on the plan's diagonal pivots.
  for (int k : {4, 12, 20}) {
    const Circuit grid = groundedGrid(k);
    const std::string what = "grounded grid " + std::to_string(k);
    ASSERT_TRUE(solveCircuitWith(grid, {}, LinearMethod::PlanOnly).converged) << what;
    expectAsGoodAsReference(grid, LinearMethod::PlanOnly, what);
    expectAsGoodAsReference(grid, LinearMethod::Automatic, what);
  }
}

TEST(LinearMethods, LargeCircuitsFailAsTheReferenceDoes) {
  // The failures the solver documents, each in a grounded grid large enough
  // for the ordered elimination, where links make every pivot small beside
  // its row: all must still be singular.
  const auto failing = [](const std::function<void(Grid&)>& fault) {
    Grid g(10);
    g.add("ground");
    g.join(99, g.parts - 1, 0);
    g.between(11, 22, "switch");
    fault(g);
    return g.b.build();
  };
  const struct {
    const char* name;
    Circuit circuit;
  } cases[] = {
      {"a battery shorted by a wire", failing([](Grid& g) { g.between(33, 33, "battery"); })},
      {"two batteries across the same nodes",
       failing([](Grid& g) {
         g.between(40, 44, "battery");
         g.between(40, 44, "battery").set("voltage", 9.0);
       })},
      {"a loop of three batteries",
       failing([](Grid& g) {
         g.between(50, 60, "battery");
         g.between(60, 70, "battery");
         g.between(70, 50, "battery");
       })},
  };
  for (const auto& c : cases) {
    for (LinearMethod method : {LinearMethod::Automatic, LinearMethod::Ordered, LinearMethod::Reference}) {
      const SolveResult r = solveCircuitWith(c.circuit, {}, method);
      EXPECT_FALSE(r.converged) << c.name;
      EXPECT_EQ(r.error, SINGULAR_MATRIX_MESSAGE) << c.name;
    }
  }
  // The grid alone solves, and so does the grid beside parts no source reaches:
  // those carry nothing, whichever elimination runs.
  EXPECT_TRUE(solveCircuit(failing([](Grid&) {})).converged);
  const Circuit unpowered[] = {
      failing([](Grid& g) {  // a node held only by an open switch
        g.between(5, 100, "switch").set("closed", false);
        g.between(100, 101, "resistor");
        g.between(101, 100, "jumper");
      }),
      failing([](Grid& g) {  // an island of jumpers and resistors with no path home
        g.between(100, 101, "jumper");
        g.between(101, 102, "resistor");
        g.between(102, 100, "jumper");
        g.between(101, 102, "jumper");
      }),
  };
  for (const Circuit& c : unpowered) {
    const SolveResult reference = solveCircuitWith(c, {}, LinearMethod::Reference);
    ASSERT_TRUE(reference.converged);
    for (size_t k = c.components->size() - 3; k < c.components->size(); ++k) {
      EXPECT_EQ(reference.branchCurrents[k].second, 0.0);
    }
    for (LinearMethod method : {LinearMethod::Automatic, LinearMethod::Ordered}) {
      expectAsGoodAsReference(c, method, "beside an island");
    }
  }
}

TEST(LinearMethods, DenseEliminationPicksTheFirstOfEqualPivots) {
  // Rows 1 and 2 tie in column 0; the first must win, which fixes the result's rounding path.
  std::vector<double> x;
  ASSERT_TRUE(solveDense({0, 1, 1, 2, 1, 0, -2, 0, 3}, {1, 2, 3}, 3, x));
  std::vector<double> y;
  SparseRows s{3, {{{1, 1}, {2, 1}}, {{0, 2}, {1, 1}}, {{0, -2}, {2, 3}}}};
  ASSERT_TRUE(solveSparseReference(s, {1, 2, 3}, y));
  EXPECT_EQ(x, y);
  EXPECT_FALSE(solveDense({1, 1, 1, 1}, {1, 2}, 2, x));
  EXPECT_TRUE(solveDense({}, {}, 0, x));
  EXPECT_TRUE(x.empty());
}

TEST(LinearMethods, PlanKeepsDiagonalPivotsForSourceCurrents) {
  // Nodes 0..2 in a triangle of 1-siemens conductances, each also 1 siemens to
  // the reference, and a source holding node 0 at 5 V: unknown 3 is its
  // current, with a zero diagonal and the fewest neighbours.
  SparseRows s{4,
               {{{0, 3}, {1, -1}, {2, -1}, {3, 1}},
                {{0, -1}, {1, 3}, {2, -1}},
                {{0, -1}, {1, -1}, {2, 3}},
                {{0, 1}}}};
  const std::vector<double> rhs = {0, 0, 0, 5};
  const auto [pattern, values] = flatten(s);
  const EliminationPlan plan = planElimination(pattern, 3);
  EXPECT_LT(plan.position[0], plan.position[3]);  // the source's node before its current
  std::vector<double> fast, reference;
  ASSERT_EQ(solveWithPlan(pattern, values, plan, rhs, fast, {}), FastSolveOutcome::Solved);
  ASSERT_TRUE(solveSparseReference(s, rhs, reference));
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(fast[i], reference[i], 1e-12);
  // Without deferring the current, it would come first and find a zero pivot.
  std::vector<double> unused;
  EXPECT_EQ(solveWithPlan(pattern, values, planElimination(pattern, 4), rhs, unused, {}), FastSolveOutcome::Unsure);
}

}  // namespace
}  // namespace vw
