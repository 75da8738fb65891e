// How one solve lays out its systems: the circuit's elements, the matrix slot of every entry each of them
// writes (worked out once per solve), and the writing of one pass's values into those slots.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "analysis/linear_solve.h"

namespace vw {

inline constexpr double SWITCH_RESISTANCE = 0.000001;

enum class ElementKind { Resistor, VoltageSource, Switch, Diode, CurrentSource };

struct Element {
  ElementKind kind;
  int component;
  int node0;
  int node1;
  double value = 0;  // ohms, volts or amperes
  bool closed = true;
  bool hasVf = false;
  double vf = 0;
  double ron = 1;
  int sourceIndex = -1;
};

// Every pass of a solve has the same pattern, that of the system with every
// diode conducting: a diode's state changes only its entries' values (an off
// diode writes nothing), never where they sit. So the slots are worked out
// once, and a pass only writes values.
struct SolvePlan {
  MatrixPattern pattern;
  int nodeUnknowns = 0;  // unknowns 0 .. nodeUnknowns-1 are node voltages, the rest currents
  // Per element: its rows a and b (-1 on the reference), and the slots of its
  // four matrix entries in stamping order (-1 where an entry falls on the reference).
  std::vector<std::array<int, 2>> elementRows;
  std::vector<std::array<int, 4>> elementSlots;
  std::vector<std::array<int, 4>> driveSlots;  // per pin drive, likewise
};

// Lays out the system of the elements and pin drives. rowOf maps a node to its
// unknown (-1 for the reference and nodes outside the system); the k-th voltage
// source's current is unknown nodeUnknowns + k, and the j-th drive's follows
// all sources; driveRows holds each drive's (driven, ground) rows.
SolvePlan makeSolvePlan(const std::vector<Element>& elements, const std::vector<int>& rowOf, int nodeUnknowns,
                        int sources, const std::vector<std::pair<int, int>>& driveRows);

// One pass's system over the plan's pattern. `stamped` marks the entries that
// some element wrote in this pass; the others hold 0.
struct StampedSystem {
  std::vector<double> values;
  std::vector<char> stamped;
  std::vector<double> rhs;
};

// Writes the values of one pass: diodeOn holds the state of each diode in
// element order. Entries shared by several elements are summed in element
// order, drives last, as a dense matrix filled element by element would.
void stampPass(const SolvePlan& plan, const std::vector<Element>& elements, const std::vector<char>& diodeOn,
               const std::vector<double>& driveVolts, StampedSystem& out);

// The stamped entries alone, row by row: the system the reference elimination takes.
SparseRows stampedRows(const SolvePlan& plan, const StampedSystem& system);

}  // namespace vw
