// The sparse eliminations agree with the dense reference elimination on every kind of circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/dc_solver.h"
#include "analysis/linear_solve.h"
#include "circuit_fixture.h"

namespace vw {
namespace {

using test::CircuitBuilder;

// A random learner-style circuit: sources, resistors, LEDs, diodes, switches and
// grounds wired between a handful of junctions, so some nodes float and some
// parts short others.
Circuit randomCircuit(std::mt19937& rng, int parts, int junctions) {
  static const char* TYPES[] = {"battery", "resistor", "resistor", "resistor", "led",    "diode",
                                "switch",  "pushbutton", "currentsource", "ground", "voltmeter", "ammeter"};
  CircuitBuilder b;
  std::uniform_int_distribution<int> type(0, std::size(TYPES) - 1), junction(0, junctions - 1);
  std::uniform_real_distribution<double> ohms(50, 5000);
  std::vector<std::pair<size_t, size_t>> firstAt(static_cast<size_t>(junctions), {SIZE_MAX, 0});
  for (int i = 0; i < parts; ++i) {
    const std::string t = TYPES[type(rng)];
    b.add(t);
    if (t == "resistor") b.set("resistance", ohms(rng));
    for (size_t term = 0; term < 2; ++term) {
      auto& first = firstAt[static_cast<size_t>(junction(rng))];
      if (first.first == SIZE_MAX) {
        first = {static_cast<size_t>(i), term};
      } else {
        b.wire(first.first, first.second, static_cast<size_t>(i), term);
      }
    }
  }
  return b.build();
}

Circuit resistorGrid(int k) {
  // k x k junctions joined by 100-ohm resistors, a battery across two corners.
  CircuitBuilder b;
  b.add("battery");
  std::vector<std::pair<size_t, size_t>> at(static_cast<size_t>(k * k), {SIZE_MAX, 0});
  const auto join = [&](int node, size_t comp, size_t term) {
    auto& first = at[static_cast<size_t>(node)];
    if (first.first == SIZE_MAX) {
      first = {comp, term};
    } else {
      b.wire(first.first, first.second, comp, term);
    }
  };
  size_t n = 1;
  join(0, 0, 1);
  join(k * k - 1, 0, 0);
  for (int r = 0; r < k; ++r) {
    for (int c = 0; c < k; ++c) {
      if (c + 1 < k) {
        b.add("resistor").set("resistance", 100.0);
        join(r * k + c, n, 0);
        join(r * k + c + 1, n++, 1);
      }
      if (r + 1 < k) {
        b.add("resistor").set("resistance", 100.0);
        join(r * k + c, n, 0);
        join((r + 1) * k + c, n++, 1);
      }
    }
  }
  return b.build();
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

TEST(LinearMethods, OrderedEliminationAgreesWithReference) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const Circuit c = randomCircuit(rng, 10 + i % 60, 4 + i % 20);
    expectSameResult(solveCircuitWith(c, {}, LinearMethod::Reference), solveCircuitWith(c, {}, LinearMethod::Ordered),
                     1e-9, "circuit " + std::to_string(i));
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
  const EliminationPlan plan = planElimination(s, 3);
  EXPECT_LT(plan.position[0], plan.position[3]);  // the source's node before its current
  std::vector<double> fast, reference;
  ASSERT_EQ(solveWithPlan(s, plan, rhs, fast, 1e-9, 1e5), FastSolveOutcome::Solved);
  ASSERT_TRUE(solveSparseReference(s, rhs, reference));
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(fast[i], reference[i], 1e-12);
  // Without deferring the current, it would come first and find a zero pivot.
  std::vector<double> unused;
  EXPECT_EQ(solveWithPlan(s, planElimination(s, 4), rhs, unused, 1e-9, 1e5), FastSolveOutcome::Unsure);
}

}  // namespace
}  // namespace vw
