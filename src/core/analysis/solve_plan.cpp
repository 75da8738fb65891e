// How one solve lays out its systems: element slots worked out once, values written on every pass.
#include "analysis/solve_plan.h"

#include <algorithm>

namespace vw {

namespace {

// The four entries of an element in stamping order, as (row, column); -1 drops an entry.
std::array<std::pair<int, int>, 4> conductanceEntries(int a, int b) { return {{{a, a}, {b, b}, {a, b}, {b, a}}}; }
// Open switches, resistors of no resistance and current sources write no entry.
constexpr std::array<std::pair<int, int>, 4> NO_ENTRIES{{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
std::array<std::pair<int, int>, 4> constraintEntries(int plus, int minus, int c) {
  return {{{plus, c}, {c, plus}, {minus, c}, {c, minus}}};
}

}  // namespace

// Works in three steps: list four (row, column) pairs per element, bucket them by row with a
// counting sort, then sort each row by column and number the distinct columns. Two resistors, one
// between rows 0 and 1 and one from row 1 to the reference, give columns 0,1,0,1 and rowStart
// 0,2,4. Their slots are {0,3,1,2} and {3,-1,-1,-1}, so both add into slot 3.
SolvePlan makeSolvePlan(const std::vector<Element>& elements, const std::vector<int>& rowOf, int nodeUnknowns,
                        int sources, const std::vector<std::pair<int, int>>& driveRows) {
  SolvePlan plan;
  plan.nodeUnknowns = nodeUnknowns;
  const int size = nodeUnknowns + sources + static_cast<int>(driveRows.size());
  plan.pattern.size = size;

  // Every entry that some element writes when it conducts, in stamping order.
  std::vector<std::array<std::pair<int, int>, 4>> entries;
  entries.reserve(elements.size() + driveRows.size());
  plan.elementRows.reserve(elements.size());
  for (const Element& e : elements) {
    const int a = rowOf[static_cast<size_t>(e.node0)], b = rowOf[static_cast<size_t>(e.node1)];
    plan.elementRows.push_back({a, b});
    switch (e.kind) {
      case ElementKind::Resistor:
        // Each element pushes exactly one group of four, even when it writes nothing, because
        // entry numbers i * 4 + k are later turned back into element i. The value > 0 test must
        // match the one in stampPass, which divides by the value.
        entries.push_back(e.value > 0 ? conductanceEntries(a, b) : NO_ENTRIES);
        break;
      case ElementKind::Switch:
        // The switch state is fixed here. A switch that is open now gets slots of -1, so closing
        // it afterwards needs a new plan: stampPass would drop its conductance without a sign.
        entries.push_back(e.closed ? conductanceEntries(a, b) : NO_ENTRIES);
        break;
      case ElementKind::Diode:
        entries.push_back(conductanceEntries(a, b));
        break;
      case ElementKind::VoltageSource:
        // node1 is passed as the plus side, so the constraint row reads V(node1) - V(node0) =
        // value.
        entries.push_back(constraintEntries(b, a, nodeUnknowns + e.sourceIndex));
        break;
      case ElementKind::CurrentSource:
        entries.push_back(NO_ENTRIES);
        break;
    }
  }
  for (size_t j = 0; j < driveRows.size(); ++j) {
    const int c = nodeUnknowns + sources + static_cast<int>(j);
    entries.push_back(constraintEntries(driveRows[j].first, driveRows[j].second, c));
  }

  // Count the entries of each row, then place every (column, entry) pair row by row.
  const auto kept = [](const std::pair<int, int>& rc) { return rc.first >= 0 && rc.second >= 0; };
  // Counts go one place to the right, so that the running sum below turns rowFill[r] into the
  // start of row r and rowFill[r + 1] into its end. Row counts 2, 0, 3 become 0, 2, 2, 5.
  std::vector<int> rowFill(static_cast<size_t>(size) + 1, 0);
  for (const auto& four : entries) {
    for (const auto& rc : four) {
      if (kept(rc)) ++rowFill[static_cast<size_t>(rc.first) + 1];
    }
  }
  for (int r = 0; r < size; ++r) rowFill[static_cast<size_t>(r) + 1] += rowFill[static_cast<size_t>(r)];
  std::vector<std::pair<int, int>> byRow(static_cast<size_t>(rowFill[static_cast<size_t>(size)]));  // (column, entry)
  // A separate write cursor per row: rowFill itself must stay intact, as it bounds the rows again
  // when they are sorted.
  std::vector<int> next(rowFill.begin(), rowFill.end() - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      const auto& rc = entries[i][static_cast<size_t>(k)];
      if (kept(rc)) byRow[static_cast<size_t>(next[static_cast<size_t>(rc.first)]++)] = {rc.second, static_cast<int>(i * 4) + k};
    }
  }

  // Sort each row by column; repeated columns share one slot.
  std::vector<int> slotOf(entries.size() * 4, -1);
  auto& pattern = plan.pattern;
  pattern.rowStart.assign(static_cast<size_t>(size) + 1, 0);
  pattern.columns.clear();
  pattern.columns.reserve(byRow.size());
  for (int r = 0; r < size; ++r) {
    const auto begin = byRow.begin() + rowFill[static_cast<size_t>(r)];
    const auto end = byRow.begin() + rowFill[static_cast<size_t>(r) + 1];
    std::sort(begin, end);
    for (auto it = begin; it != end; ++it) {
      if (it == begin || it->first != (it - 1)->first) pattern.columns.push_back(it->first);
      // Runs for repeated columns too, and so points them at the column pushed last. That works
      // only because the sort has put equal columns next to each other.
      slotOf[static_cast<size_t>(it->second)] = static_cast<int>(pattern.columns.size()) - 1;
    }
    pattern.rowStart[static_cast<size_t>(r) + 1] = static_cast<int>(pattern.columns.size());
  }

  const auto slotsOf = [&](size_t i) {
    return std::array<int, 4>{slotOf[i * 4], slotOf[i * 4 + 1], slotOf[i * 4 + 2], slotOf[i * 4 + 3]};
  };
  plan.elementSlots.reserve(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) plan.elementSlots.push_back(slotsOf(i));
  // Drive groups were appended after all element groups, hence the offset by elements.size().
  for (size_t j = 0; j < driveRows.size(); ++j) plan.driveSlots.push_back(slotsOf(elements.size() + j));
  return plan;
}

void stampPass(const SolvePlan& plan, const std::vector<Element>& elements, const std::vector<char>& diodeOn,
               const std::vector<double>& driveVolts, StampedSystem& out) {
  const size_t entryCount = plan.pattern.columns.size();
  const size_t size = static_cast<size_t>(plan.pattern.size);
  out.values.assign(entryCount, 0);
  // Kept apart from the values because a written entry may well sum to 0; stampedRows has to tell
  // that from an entry nobody wrote.
  out.stamped.assign(entryCount, 0);
  out.rhs.assign(size, 0);
  const auto add = [&](int slot, double value) {
    if (slot < 0) return;
    out.values[static_cast<size_t>(slot)] += value;
    out.stamped[static_cast<size_t>(slot)] = 1;
  };
  const auto conductance = [&](const std::array<int, 4>& slots, double g) {
    add(slots[0], g);
    add(slots[1], g);
    add(slots[2], -g);
    add(slots[3], -g);
  };
  const auto constraint = [&](const std::array<int, 4>& slots) {
    add(slots[0], 1);
    add(slots[1], 1);
    add(slots[2], -1);
    add(slots[3], -1);
  };
  size_t diode = 0;
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    const auto& slots = plan.elementSlots[i];
    const auto [a, b] = plan.elementRows[i];
    switch (e.kind) {
      case ElementKind::Resistor:
        if (e.value > 0) conductance(slots, 1 / e.value);
        break;
      case ElementKind::VoltageSource:
        constraint(slots);
        // Assigned rather than added: the row belongs to this one source, while node rows collect
        // currents from several elements.
        out.rhs[static_cast<size_t>(plan.nodeUnknowns + e.sourceIndex)] = e.value;
        break;
      case ElementKind::Switch:
        if (e.closed) conductance(slots, 1 / SWITCH_RESISTANCE);
        break;
      case ElementKind::Diode:
        // diodeOn is indexed by the count of diodes met so far, not by element index, so the
        // counter below advances for off diodes as well.
        if (diodeOn[diode]) {
          // An on diode carries (Va - Vb - vf) / ron. The part with the voltages goes into the
          // matrix and the constant vf / ron to the right-hand side: with vf 2 and ron 1, the
          // conductance is 1, row a gets +2 and row b gets -2.
          conductance(slots, 1 / e.ron);
          if (a >= 0) out.rhs[static_cast<size_t>(a)] += e.vf / e.ron;
          if (b >= 0) out.rhs[static_cast<size_t>(b)] -= e.vf / e.ron;
        }
        ++diode;
        break;
      case ElementKind::CurrentSource:
        // The current leaves node0 and enters node1; a side on the reference has no row and is
        // skipped.
        if (b >= 0) out.rhs[static_cast<size_t>(b)] += e.value;
        if (a >= 0) out.rhs[static_cast<size_t>(a)] -= e.value;
        break;
    }
  }
  // Drives own the last rows of the system, so their first row follows from the total size without
  // the source count.
  const size_t firstDrive = size - plan.driveSlots.size();
  for (size_t j = 0; j < plan.driveSlots.size(); ++j) {
    constraint(plan.driveSlots[j]);
    out.rhs[firstDrive + j] = driveVolts[j];
  }
}

SparseRows stampedRows(const SolvePlan& plan, const StampedSystem& system) {
  const MatrixPattern& p = plan.pattern;
  SparseRows rows;
  rows.size = p.size;
  rows.rows.resize(static_cast<size_t>(p.size));
  for (int r = 0; r < p.size; ++r) {
    auto& row = rows.rows[static_cast<size_t>(r)];
    for (int s = p.rowStart[static_cast<size_t>(r)]; s < p.rowStart[static_cast<size_t>(r) + 1]; ++s) {
      if (system.stamped[static_cast<size_t>(s)]) row.emplace_back(p.columns[static_cast<size_t>(s)], system.values[static_cast<size_t>(s)]);
    }
  }
  return rows;
}

}  // namespace vw
