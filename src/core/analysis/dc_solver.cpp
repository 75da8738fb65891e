// The DC solver: modified nodal analysis with on/off diodes and pin drives.
#include "analysis/dc_solver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "analysis/elimination_plan.h"
#include "analysis/id_table.h"
#include "analysis/linear_solve.h"
#include "analysis/netlist.h"
#include "analysis/ratings.h"
#include "analysis/solve_plan.h"
#include "model/catalogue.h"

namespace vw {

std::optional<double> SolveResult::voltage(std::string_view nodeName) const {
  if (nodeName.size() < 2 || nodeName[0] != 'n') return std::nullopt;
  size_t index = 0;
  auto [ptr, ec] = std::from_chars(nodeName.data() + 1, nodeName.data() + nodeName.size(), index);
  if (ec != std::errc() || ptr != nodeName.data() + nodeName.size() || index >= nodeVoltages.size()) {
    return std::nullopt;
  }
  if (nodeName.size() > 2 && nodeName[1] == '0') return std::nullopt;  // "n01" names no node
  return nodeVoltages[index];
}

std::optional<double> SolveResult::branchCurrent(std::string_view componentId) const {
  for (const auto& [id, amps] : branchCurrents) {
    if (id == componentId) return amps;
  }
  return std::nullopt;
}

bool SolveResult::isBroken(std::string_view componentId) const {
  return std::find(brokenComponentIds.begin(), brokenComponentIds.end(), componentId) != brokenComponentIds.end();
}

namespace {

constexpr int MAX_PASSES = 10;
// Systems up to this size are solved densely: at learner sizes a dense
// elimination beats any bookkeeping. Larger ones are solved in a fill-reducing order.
constexpr int DENSE_MAX_SIZE = 64;
// Pivots the ordered eliminations do not trust hand the system to the
// reference, which decides whether it is singular.
constexpr PivotDoubt ORDERED_PIVOT_DOUBT{1e-9, 1e-12};
// The retry from all diodes on turns a diode off below this current.
constexpr double RETRY_OFF_CURRENT = 1e-9;

std::optional<double> ledForwardVoltage(const Component& c) {
  const std::string* color = c.properties.text("color");
  if (!color && c.properties.find("color")) return std::nullopt;  // a colour that is not a text
  return ledForwardVolts(color ? std::string_view(*color) : std::string_view("red"));
}

class Solver {
 public:
  Solver(const Circuit& circuit, const SolveOptions& options, LinearMethod method, const LinearSolveHook* hook)
      : graph_(buildGraph(circuit)), options_(options), method_(method), hook_(hook) {}

  SolveResult run();

 private:
  void collectElements();
  void chooseNodes();
  // Lays out the system of the nodes that a source can reach through the
  // elements conducting in this pass; true when the layout changed.
  bool layOut(const std::vector<char>& diodeOn);
  // Solves one pass's system; false when it is singular or its solution is not finite.
  bool solveLinear(const std::vector<char>& diodeOn, std::vector<double>& x);
  bool solveSystem(const std::vector<char>& diodeOn, std::vector<double>& x);
  std::vector<std::optional<double>> voltagesFrom(const std::vector<double>& x) const;
  double v(const std::vector<std::optional<double>>& volts, int node) const {
    return node >= 0 && volts[static_cast<size_t>(node)] ? *volts[static_cast<size_t>(node)] : 0.0;
  }
  // Runs the diode passes from the given states until they settle, a pass is
  // singular (singularWithDiodeOff: while some diode with a forward voltage
  // was off) or MAX_PASSES have run.
  enum class PassOutcome { Converged, Singular, Oscillating };
  // offDiodeFloats tells whether a diode that could conduct was left off in the
  // last pass (singular or stable) because a node of it floated or lay in a group with no source.
  PassOutcome iterate(std::vector<char>& diodeOn, double offBelow, std::vector<std::optional<double>>& volts,
                      std::vector<double>& x, bool& offDiodeFloats);
  void fillCurrents(SolveResult& result, const std::vector<std::optional<double>>& volts,
                    const std::vector<double>& x, const std::vector<char>& diodeOn) const;

  CircuitGraph graph_;
  const SolveOptions& options_;
  LinearMethod method_;
  const LinearSolveHook* hook_;
  std::vector<bool> broken_;
  std::vector<SolverFamily> family_;
  std::vector<Element> elements_;
  std::vector<int> diodeElements_;
  std::vector<char> inSystem_;
  int reference_ = -1;
  std::vector<char> powered_;  // per node, in this pass: a source is reachable through conducting elements
  std::vector<int> rowOf_;  // node -> unknown index, -1 for the reference and nodes outside
  std::vector<int> nodeOrder_;
  int sources_ = 0;
  std::vector<std::pair<int, int>> driveNodes_;  // (driven, ground) node of each drive, -1 for none
  std::vector<int> referenceCandidates_;
  std::vector<int> nodesByName_;
  bool laidOut_ = false;
  std::vector<std::pair<int, int>> driveRows_;  // (driven row, ground row)
  SolvePlan solvePlan_;                          // where every entry goes, made once
  std::vector<double> driveVolts_;
  StampedSystem pass_;                           // the values of the pass being solved
  std::shared_ptr<const EliminationPlan> plan_;  // fill-reducing plan, made on first use
};

void Solver::collectElements() {
  const ComponentList& comps = *graph_.components;
  family_.resize(comps.size());
  for (size_t ci = 0; ci < comps.size(); ++ci) {
    const Component& c = *comps[ci];
    const std::string_view type = c.type;
    const SolverFamily family = family_[ci] = solverFamilyOf(type);
    if (family == SolverFamily::None) continue;
    for (int node : graph_.nodesOf(ci)) inSystem_[static_cast<size_t>(node)] = 1;
    // A stored part with fewer than two terminals has nothing to connect.
    if (broken_[ci] || c.terminals.size() < 2) continue;
    Element e{ElementKind::Resistor, static_cast<int>(ci), graph_.node(ci, 0), graph_.node(ci, 1)};
    const auto& p = c.properties;
    if (family == SolverFamily::Resistance) {
      e.kind = ElementKind::Resistor;
      e.value = p.number("resistance").value_or(0);
    } else if (family == SolverFamily::VoltageSource) {
      e.kind = ElementKind::VoltageSource;
      e.value = p.number("voltage").value_or(0);
      e.sourceIndex = sources_++;
    } else if (family == SolverFamily::SwitchLike) {
      e.kind = ElementKind::Switch;
      e.closed = isClosedBased(type) ? p.boolean("closed").value_or(true) : true;
    } else if (family == SolverFamily::Diode) {
      e.kind = ElementKind::Diode;
      if (type == "led") {
        e.ron = 10;
        const auto vf = ledForwardVoltage(c);
        e.hasVf = vf.has_value();
        e.vf = vf.value_or(0);
      } else {
        e.ron = 1;
        e.hasVf = true;
        e.vf = p.number("voltage").value_or(0.7);
      }
      diodeElements_.push_back(static_cast<int>(elements_.size()));
    } else {
      e.kind = ElementKind::CurrentSource;
      e.value = p.number("current").value_or(0);
    }
    elements_.push_back(e);
  }
}

void Solver::chooseNodes() {
  const ComponentList& comps = *graph_.components;
  const auto terminal0 = [&](size_t ci) { return graph_.terminalCount(ci) == 0 ? -1 : graph_.node(ci, 0); };

  // Drive terminals: the first terminal with each id.
  std::unordered_map<std::string_view, int> nodeOfTerminal;
  if (!options_.pinDrives.empty() || !options_.pinPulls.empty()) {
    for (size_t ci = 0; ci < comps.size(); ++ci) {
      for (size_t ti = 0; ti < comps[ci]->terminals.size(); ++ti) {
        nodeOfTerminal.try_emplace(comps[ci]->terminals[ti].id, graph_.node(ci, ti));
      }
    }
  }
  const auto driveNode = [&](const std::string& id) {
    auto it = nodeOfTerminal.find(id);
    return it == nodeOfTerminal.end() ? -1 : it->second;
  };
  for (const auto& d : options_.pinDrives) {
    driveNodes_.emplace_back(driveNode(d.terminalId), driveNode(d.groundTerminalId));
    for (int node : {driveNodes_.back().first, driveNodes_.back().second}) {
      if (node >= 0) inSystem_[static_cast<size_t>(node)] = 1;
    }
    driveVolts_.push_back(d.volts);
  }
  // A pull is its Norton equivalent: its resistance, and a current of volts / ohms into the terminal.
  std::vector<int> pullGrounds;
  for (const auto& pull : options_.pinPulls) {
    const int pin = driveNode(pull.terminalId), ground = driveNode(pull.groundTerminalId);
    if (pin < 0 || ground < 0 || pin == ground || !(pull.ohms > 0) || !std::isfinite(pull.volts)) continue;
    inSystem_[static_cast<size_t>(pin)] = 1;
    inSystem_[static_cast<size_t>(ground)] = 1;
    Element resistance{ElementKind::Resistor, -1, pin, ground};
    resistance.value = pull.ohms;
    Element current{ElementKind::CurrentSource, -1, ground, pin};
    current.value = pull.volts / pull.ohms;
    elements_.push_back(resistance);
    elements_.push_back(current);
    pullGrounds.push_back(ground);
  }

  // Candidates for the reference of each group of connected nodes, best first:
  // grounds, voltage sources, drive grounds, the solved parts, any part. A group
  // takes the first that lies in it, as the whole circuit's reference below.
  const auto addWhere = [&](auto pred) {
    for (size_t ci = 0; ci < comps.size(); ++ci) {
      if (pred(ci, *comps[ci]) && terminal0(ci) >= 0) referenceCandidates_.push_back(terminal0(ci));
    }
  };
  addWhere([](size_t, const Component& c) { return c.type == "ground"; });
  addWhere([&](size_t ci, const Component&) { return family_[ci] == SolverFamily::VoltageSource; });
  for (const auto& [driven, ground] : driveNodes_) {
    if (ground >= 0) referenceCandidates_.push_back(ground);
  }
  referenceCandidates_.insert(referenceCandidates_.end(), pullGrounds.begin(), pullGrounds.end());
  addWhere([&](size_t ci, const Component&) { return family_[ci] != SolverFamily::None; });
  addWhere([](size_t, const Component&) { return true; });
  const auto firstWhere = [&](auto pred) {
    for (size_t ci = 0; ci < comps.size(); ++ci) {
      if (pred(ci, *comps[ci]) && terminal0(ci) >= 0) return terminal0(ci);
    }
    return -1;
  };
  reference_ = firstWhere([](size_t, const Component& c) { return c.type == "ground"; });
  if (reference_ < 0) {
    reference_ = firstWhere([&](size_t ci, const Component&) { return family_[ci] == SolverFamily::VoltageSource; });
  }
  if (reference_ < 0 && !driveNodes_.empty()) reference_ = driveNodes_.front().second;
  if (reference_ < 0) {
    reference_ = firstWhere([&](size_t ci, const Component&) { return family_[ci] != SolverFamily::None; });
  }
  if (reference_ < 0) reference_ = firstWhere([](size_t, const Component&) { return true; });
  nodesByName_ = nodesInNameOrder(graph_.nodeCount);
}

bool Solver::layOut(const std::vector<char>& diodeOn) {
  // Group the nodes by the elements that conduct in this pass. A group with no
  // source in it carries no current: its nodes stay out of the system and read 0.
  const size_t count = static_cast<size_t>(graph_.nodeCount);
  std::vector<int> parent(count);
  for (size_t i = 0; i < count; ++i) parent[i] = static_cast<int>(i);
  const auto find = [&](int node) {
    while (parent[static_cast<size_t>(node)] != node) {
      parent[static_cast<size_t>(node)] = parent[static_cast<size_t>(parent[static_cast<size_t>(node)])];
      node = parent[static_cast<size_t>(node)];
    }
    return node;
  };
  std::vector<char> powered(count, 0);
  const auto join = [&](int a, int b, bool source) {
    if (a < 0 && b < 0) return;
    if (a < 0 || b < 0) {
      if (source) powered[static_cast<size_t>(find(a < 0 ? b : a))] = 1;
      return;
    }
    const int ra = find(a), rb = find(b);
    if (ra != rb) {
      parent[static_cast<size_t>(ra)] = rb;
      powered[static_cast<size_t>(rb)] = powered[static_cast<size_t>(rb)] || powered[static_cast<size_t>(ra)];
    }
    if (source) powered[static_cast<size_t>(rb)] = 1;
  };
  size_t diode = 0;
  for (const Element& e : elements_) {
    switch (e.kind) {
      case ElementKind::Resistor:
        if (e.value > 0) join(e.node0, e.node1, false);
        break;
      case ElementKind::Switch:
        if (e.closed) join(e.node0, e.node1, false);
        break;
      case ElementKind::Diode:
        // A conducting diode with a negative forward voltage drives current itself.
        if (diodeOn[diode++]) join(e.node0, e.node1, e.vf < 0);
        break;
      case ElementKind::VoltageSource:
      case ElementKind::CurrentSource:
        join(e.node0, e.node1, true);
        break;
    }
  }
  for (const auto& [driven, ground] : driveNodes_) join(driven, ground, true);

  std::vector<char> isReference(count, 0);
  std::vector<char> grouped(count, 0);  // the group already has its reference
  for (const int candidate : referenceCandidates_) {
    const size_t root = static_cast<size_t>(find(candidate));
    if (!powered[root] || grouped[root]) continue;
    grouped[root] = 1;
    isReference[static_cast<size_t>(candidate)] = 1;
  }
  powered_.resize(count);
  for (size_t node = 0; node < count; ++node) powered_[node] = powered[static_cast<size_t>(find(static_cast<int>(node)))];
  std::vector<int> order;
  for (const int node : nodesByName_) {
    const size_t n = static_cast<size_t>(node);
    if (inSystem_[n] && powered[static_cast<size_t>(find(node))] && !isReference[n]) order.push_back(node);
  }
  if (laidOut_ && order == nodeOrder_) return false;
  laidOut_ = true;
  nodeOrder_ = std::move(order);
  rowOf_.assign(count, -1);
  for (size_t i = 0; i < nodeOrder_.size(); ++i) rowOf_[static_cast<size_t>(nodeOrder_[i])] = static_cast<int>(i);
  driveRows_.clear();
  for (const auto& [p, g] : driveNodes_) {
    driveRows_.emplace_back(p >= 0 ? rowOf_[static_cast<size_t>(p)] : -1, g >= 0 ? rowOf_[static_cast<size_t>(g)] : -1);
  }
  solvePlan_ = makeSolvePlan(elements_, rowOf_, static_cast<int>(nodeOrder_.size()), sources_, driveRows_);
  plan_.reset();
  return true;
}

bool Solver::solveLinear(const std::vector<char>& diodeOn, std::vector<double>& x) {
  // A solution that overflowed (sources of huge voltages) is no solution.
  return solveSystem(diodeOn, x) && allFinite(x);
}

bool Solver::solveSystem(const std::vector<char>& diodeOn, std::vector<double>& x) {
  layOut(diodeOn);
  stampPass(solvePlan_, elements_, diodeOn, driveVolts_, pass_);
  const MatrixPattern& pattern = solvePlan_.pattern;
  if (hook_) return (*hook_)(stampedRows(solvePlan_, pass_), pass_.rhs, x);
  LinearMethod method = method_;
  if (method == LinearMethod::Automatic) {
    method = pattern.size <= DENSE_MAX_SIZE ? LinearMethod::Dense : LinearMethod::Ordered;
  }
  switch (method) {
    case LinearMethod::Dense: {
      const size_t n = static_cast<size_t>(pattern.size);
      std::vector<double> dense(n * n, 0);
      for (size_t r = 0; r < n; ++r) {
        for (int e = pattern.rowStart[r]; e < pattern.rowStart[r + 1]; ++e) {
          dense[r * n + static_cast<size_t>(pattern.columns[static_cast<size_t>(e)])] = pass_.values[static_cast<size_t>(e)];
        }
      }
      return solveDense(std::move(dense), pass_.rhs, pattern.size, x);
    }
    case LinearMethod::Ordered:
    case LinearMethod::PlanOnly: {
      // One plan serves every pass: the pattern is that of every diode conducting.
      if (!plan_) plan_ = rememberedPlan(pattern, static_cast<size_t>(solvePlan_.nodeUnknowns));
      // Diagonal pivots along the plan first; where they will not do, threshold
      // pivoting in the plan's order; where a pivot is doubtful, the reference.
      if (solveWithPlan(pattern, pass_.values, *plan_, pass_.rhs, x, ORDERED_PIVOT_DOUBT) == FastSolveOutcome::Solved) {
        return true;
      }
      if (method == LinearMethod::PlanOnly) return false;
      if (solveSparseOrdered(pattern, pass_.values, plan_->order, pass_.rhs, x, ORDERED_PIVOT_DOUBT) ==
          FastSolveOutcome::Solved) {
        return true;
      }
      break;
    }
    case LinearMethod::Automatic:
    case LinearMethod::Reference:
      break;
  }
  return solveSparseReference(stampedRows(solvePlan_, pass_), pass_.rhs, x);
}

std::vector<std::optional<double>> Solver::voltagesFrom(const std::vector<double>& x) const {
  std::vector<std::optional<double>> volts(static_cast<size_t>(graph_.nodeCount));
  // References and the nodes of groups without a source read 0.
  for (size_t node = 0; node < volts.size(); ++node) {
    if (inSystem_[node]) volts[node] = 0.0;
  }
  if (reference_ >= 0) volts[static_cast<size_t>(reference_)] = 0.0;
  for (size_t i = 0; i < nodeOrder_.size(); ++i) volts[static_cast<size_t>(nodeOrder_[i])] = x[i];
  return volts;
}

Solver::PassOutcome Solver::iterate(std::vector<char>& diodeOn, double offBelow,
                                    std::vector<std::optional<double>>& volts, std::vector<double>& x,
                                    bool& offDiodeFloats) {
  for (int pass = 0; pass < MAX_PASSES; ++pass) {
    if (!solveLinear(diodeOn, x)) {
      offDiodeFloats = false;
      for (size_t d = 0; d < diodeElements_.size(); ++d) {
        if (!diodeOn[d] && elements_[static_cast<size_t>(diodeElements_[d])].hasVf) offDiodeFloats = true;
      }
      return PassOutcome::Singular;
    }
    volts = voltagesFrom(x);
    bool changed = false;
    offDiodeFloats = false;
    std::vector<char> next = diodeOn;
    for (size_t d = 0; d < diodeElements_.size(); ++d) {
      const Element& e = elements_[static_cast<size_t>(diodeElements_[d])];
      if (!e.hasVf) continue;  // no forward voltage: never conducts
      const double vd = v(volts, e.node0) - v(volts, e.node1);
      if (diodeOn[d] && (vd - e.vf) / e.ron < offBelow) next[d] = 0;
      if (!diodeOn[d]) {
        // A side with no source behind it has no voltage to judge by: the diode
        // stays off here, and the retry from every diode on settles it.
        if (!powered_[static_cast<size_t>(e.node0)] || !powered_[static_cast<size_t>(e.node1)]) {
          offDiodeFloats = true;
        } else if (vd > e.vf) {
          next[d] = 1;
        }
      }
      changed = changed || next[d] != diodeOn[d];
    }
    if (!changed) return PassOutcome::Converged;
    diodeOn = std::move(next);
  }
  return PassOutcome::Oscillating;
}

void Solver::fillCurrents(SolveResult& result, const std::vector<std::optional<double>>& volts,
                          const std::vector<double>& x, const std::vector<char>& diodeOn) const {
  const ComponentList& comps = *graph_.components;
  std::vector<double> currentOf(comps.size(), 0);
  size_t diode = 0;
  const int n = static_cast<int>(nodeOrder_.size());
  for (const Element& e : elements_) {
    const double v0 = v(volts, e.node0), v1 = v(volts, e.node1);
    double amps = 0;
    switch (e.kind) {
      case ElementKind::Resistor:
        amps = e.value > 0 ? (v0 - v1) / e.value : 0;
        break;
      case ElementKind::VoltageSource:
        amps = -x[static_cast<size_t>(n + e.sourceIndex)];
        break;
      case ElementKind::Switch:
        amps = e.closed ? (v0 - v1) / SWITCH_RESISTANCE : 0;
        break;
      case ElementKind::Diode:
        amps = diodeOn[diode++] ? (v0 - v1 - e.vf) / e.ron : 0;
        break;
      case ElementKind::CurrentSource:
        amps = e.value;
        break;
    }
    if (e.component >= 0) currentOf[static_cast<size_t>(e.component)] = amps;  // a pin's pull belongs to no part
  }
  // A repeated id keeps its first place and takes the later value.
  IdTable position(comps.size());
  for (size_t ci = 0; ci < comps.size(); ++ci) {
    if (family_[ci] == SolverFamily::None) continue;
    const double amps = broken_[ci] ? 0 : currentOf[ci];
    const int next = static_cast<int>(result.branchCurrents.size());
    const int at = position.insert(comps[ci]->id, next);
    if (at == next) {
      result.branchCurrents.emplace_back(SharedText(comps[ci], comps[ci]->id), amps);
    } else {
      result.branchCurrents[static_cast<size_t>(at)].second = amps;
    }
  }
}

SolveResult Solver::run() {
  SolveResult result;
  const ComponentList& comps = *graph_.components;
  broken_ = brokenFlags(graph_);
  IdTable listed(8);
  for (size_t i = 0; i < comps.size(); ++i) {
    if (broken_[i] && listed.insert(comps[i]->id, static_cast<int>(i)) == static_cast<int>(i)) {
      result.brokenComponentIds.push_back(SharedText(comps[i], comps[i]->id));
    }
  }
  inSystem_.assign(static_cast<size_t>(graph_.nodeCount), 0);
  collectElements();
  chooseNodes();

  std::vector<char> diodeOn(diodeElements_.size(), 0);
  std::vector<std::optional<double>> volts;
  std::vector<double> x;
  bool offDiodeFloats = false;
  PassOutcome outcome = iterate(diodeOn, 0.0, volts, x, offDiodeFloats);

  if (outcome != PassOutcome::Oscillating && offDiodeFloats) {
    // Every pass starts with the diodes off, so a node held only by diodes
    // (two LEDs in series, a current source into an LED) looks floating. Try
    // once more from every diode conducting; a diode that would carry no real
    // current turns off, so parts no source reaches still carry nothing and
    // circuits with no answer still fail as before.
    std::vector<char> retryOn(diodeElements_.size(), 0);
    for (size_t d = 0; d < diodeElements_.size(); ++d) {
      retryOn[d] = elements_[static_cast<size_t>(diodeElements_[d])].hasVf ? 1 : 0;
    }
    std::vector<std::optional<double>> retryVolts;
    std::vector<double> retryX;
    bool unused = false;
    if (iterate(retryOn, RETRY_OFF_CURRENT, retryVolts, retryX, unused) == PassOutcome::Converged) {
      diodeOn = std::move(retryOn);
      volts = std::move(retryVolts);
      x = std::move(retryX);
      outcome = PassOutcome::Converged;
    } else if (outcome == PassOutcome::Converged) {
      layOut(diodeOn);  // back to the layout of the stable pass, which the currents read
    }
  }

  if (outcome != PassOutcome::Converged) {
    result.converged = false;
    result.error = outcome == PassOutcome::Singular ? SINGULAR_MATRIX_MESSAGE : DIODE_OSCILLATION_MESSAGE;
    return result;
  }
  result.nodeVoltages = std::move(volts);
  fillCurrents(result, result.nodeVoltages, x, diodeOn);
  const bool currentsFinite = std::all_of(result.branchCurrents.begin(), result.branchCurrents.end(),
                                          [](const auto& entry) { return std::isfinite(entry.second); });
  if (!currentsFinite) {
    // Finite voltages can still give infinite currents (volts across a closed switch).
    result.converged = false;
    result.error = SINGULAR_MATRIX_MESSAGE;
    result.nodeVoltages.clear();
    result.branchCurrents.clear();
  }
  return result;
}

}  // namespace

namespace {

SolveResult withDrivenTerminals(SolveResult result, const SolveOptions& options) {
  result.drivenTerminalIds.reserve(options.pinDrives.size());
  for (const PinDrive& drive : options.pinDrives) result.drivenTerminalIds.push_back(drive.terminalId);
  return result;
}

// The options with every board's supply pins held above its GND. A supply pin that the options
// already drive keeps that drive (a solve repeated with the drives of an earlier one).
SolveOptions withBoardSupplies(const Circuit& circuit, const SolveOptions& options) {
  SolveOptions all = options;
  for (const ComponentPtr& part : *circuit.components) {
    if (part->type != "esp32") continue;
    const auto gnd = std::find_if(part->terminals.begin(), part->terminals.end(),
                                  [](const Terminal& t) { return t.label && *t.label == "GND"; });
    if (gnd == part->terminals.end()) continue;
    for (const BoardSupplyPin& supply : BOARD_SUPPLY_PINS) {
      const auto pin = std::find_if(part->terminals.begin(), part->terminals.end(),
                                    [&](const Terminal& t) { return t.label && *t.label == supply.label; });
      if (pin == part->terminals.end()) continue;
      const bool driven = std::any_of(options.pinDrives.begin(), options.pinDrives.end(),
                                      [&](const PinDrive& d) { return d.terminalId == pin->id; });
      if (!driven) all.pinDrives.push_back({SharedText(part, pin->id), SharedText(part, gnd->id), supply.volts});
    }
  }
  return all;
}

}  // namespace

std::optional<double> boardSupplyVolts(std::string_view label) {
  for (const BoardSupplyPin& supply : BOARD_SUPPLY_PINS)
    if (supply.label == label) return supply.volts;
  return std::nullopt;
}

SolveResult solveCircuitWith(const Circuit& circuit, const SolveOptions& options, LinearMethod method) {
  if (circuit.components->empty()) return SolveResult{};
  const SolveOptions all = withBoardSupplies(circuit, options);
  return withDrivenTerminals(Solver(circuit, all, method, nullptr).run(), all);
}

SolveResult solveCircuitWithSolve(const Circuit& circuit, const SolveOptions& options, const LinearSolveHook& solve) {
  if (circuit.components->empty()) return SolveResult{};
  const SolveOptions all = withBoardSupplies(circuit, options);
  return withDrivenTerminals(Solver(circuit, all, LinearMethod::Reference, &solve).run(), all);
}

SolveResult solveCircuit(const Circuit& circuit, const SolveOptions& options) {
  return solveCircuitWith(circuit, options, LinearMethod::Automatic);
}

}  // namespace vw
