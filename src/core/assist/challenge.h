// Challenge verification: the circuit's own solver decides whether a challenge's checks are met.
#pragma once

#include <optional>
#include <vector>

#include "assist/challenge_record.h"
#include "model/circuit.h"
#include "model/json_text.h"

namespace vw {

struct ExpectationResult {
  Expectation expectation;
  std::optional<double> actual;  // nothing when the reference did not resolve or the circuit could not be solved
  bool passed = false;
};

struct CheckResult {
  ChallengeCheck check;
  bool resolvedAllRefs = true;
  std::vector<ExpectationResult> expectationResults;
  bool passed = false;
};

struct VerificationResult {
  bool passed = true;
  std::vector<CheckResult> checkResults;
};

// The component at position occurrence - 1 among those of the reference's
// type, in list order; nothing when there is no such whole-numbered position.
ComponentPtr resolveComponentRef(const ComponentList& components, const ComponentRef& ref);

// Whether actual compares with threshold: ">" and "<" strictly, ">=" and "<="
// inclusively; any other comparator fails.
bool compareWithThreshold(double actual, const std::string& comparator, double threshold);

// Solves a copy of the circuit per check, with the check's switch settings and
// without board pin drives, and measures each expectation. When that copy
// cannot be solved because a source is shorted or its diodes do not settle,
// each of the check's expectations fails with no actual value; floating parts
// still read as 0. The circuit is not changed.
VerificationResult verifyChallenge(const Challenge& challenge, const Circuit& circuit);

// {"passed", "checkResults": [{"check", "resolvedAllRefs", "expectationResults":
// [{"expectation", "actual" (null when none), "passed"}], "passed"}]}.
Json toJson(const VerificationResult& result);

}  // namespace vw
