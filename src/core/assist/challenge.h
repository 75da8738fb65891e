// Challenge verification: the circuit's own solver decides whether a challenge's checks are met.
#pragma once

#include <optional>
#include <vector>

#include "assist/service_records.h"
#include "model/circuit.h"
#include "model/json_text.h"

namespace vw {

struct ExpectationResult {
  Expectation expectation;
  std::optional<double> actual;  // nothing when the reference did not resolve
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
// without board pin drives, and measures each expectation. The circuit is not changed.
VerificationResult verifyChallenge(const Challenge& challenge, const Circuit& circuit);

// {"passed", "checkResults": [{"check", "resolvedAllRefs", "expectationResults":
// [{"expectation", "actual" (null when none), "passed"}], "passed"}]}.
Json toJson(const VerificationResult& result);

}  // namespace vw
