// The hint ladder of an open challenge: a nudge, then the check that fails and its part, then the rule
// behind it with the circuit's numbers.
#include "assist/challenge_hints.h"

#include <algorithm>
#include <cmath>

#include "assist/assistant_answers.h"
#include "assist/challenge.h"
#include "assist/part_words.h"
#include "assist/question_words.h"
#include "model/number_text.h"

namespace vw {

namespace {

std::string rounded(double value) {
  const double magnitude = std::fabs(value);
  if (magnitude >= 100) return formatNumber(std::round(value));
  if (magnitude >= 10) return formatNumber(std::round(value * 10) / 10);
  return formatRounded2(value);
}

// "12 mA", "0.5 A", "2.5 V", "700 Ω".
std::string amps(double a) { return std::fabs(a) < 1 ? rounded(a * 1000) + " mA" : rounded(a) + " A"; }
std::string volts(double v) { return rounded(v) + " V"; }
std::string ohms(double r) { return r >= 1000 ? rounded(r / 1000) + " kΩ" : rounded(r) + " Ω"; }

std::string valueOf(const std::string& metric, double value) { return metric == "current" ? amps(value) : volts(value); }

std::string comparison(const std::string& comparator) {
  if (comparator == ">") return "more than";
  if (comparator == ">=") return "at least";
  if (comparator == "<") return "less than";
  if (comparator == "<=") return "at most";
  return "about";
}

std::string quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

std::string ordinalWord(double occurrence) {
  static const char* const words[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth"};
  const int n = static_cast<int>(occurrence);
  return n >= 1 && n <= 8 ? words[n - 1] : "number " + std::to_string(n);
}

// The index of the part in the study, nothing when it is not there.
std::optional<size_t> partIndex(const CircuitStudy& study, const ComponentPtr& part) {
  if (!part) return std::nullopt;
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.parts()[i]->id == part->id) return i;
  }
  return std::nullopt;
}

size_t countOfType(const CircuitStudy& study, std::string_view type) {
  return static_cast<size_t>(std::count_if(study.parts().begin(), study.parts().end(), [&](const ComponentPtr& c) { return c->type == type; }));
}

// "the LED", "the second LED": the part a reference names, as the learner sees it.
std::string refName(const CircuitStudy& study, const ComponentRef& ref) {
  if (const auto at = partIndex(study, resolveComponentRef(study.parts(), ref))) return partName(study, *at);
  const bool several = ref.occurrence > 1;
  return several ? "a " + ordinalWord(ref.occurrence) + " " + partKind(ref.type) : "a " + partKind(ref.type);
}

// The first part the solve found out of its rated range.
std::optional<size_t> brokenPart(const CircuitStudy& study) {
  for (size_t i = 0; i < study.parts().size(); ++i) {
    if (study.solve.isBroken(study.parts()[i]->id)) return i;
  }
  return std::nullopt;
}

// What the first failing check misses.
struct Fault {
  const CheckResult* check = nullptr;
  std::optional<ComponentRef> missing;             // a part the check names that the circuit lacks
  const ExpectationResult* expectation = nullptr;  // a measured value out of range
  const PartRequirement* parts = nullptr;          // too few parts of a kind wired in
  bool arrangement = false;                        // the parts are not arranged as asked
};

Fault faultOf(const VerificationResult& verification, const CircuitStudy& study) {
  Fault fault;
  for (const auto& result : verification.checkResults) {
    if (result.passed) continue;
    fault.check = &result;
    if (!result.resolvedAllRefs) {
      for (const auto& e : result.check.expectations) {
        if (!resolveComponentRef(study.parts(), e.ref)) return fault.missing = e.ref, fault;
      }
      for (const auto& s : result.check.switchSettings) {
        if (!resolveComponentRef(study.parts(), s.ref)) return fault.missing = s.ref, fault;
      }
    }
    for (const auto& e : result.expectationResults) {
      if (!e.passed) return fault.expectation = &e, fault;
    }
    for (const auto& p : result.check.parts) {
      if (countOfType(study, p.type) < static_cast<size_t>(p.count)) return fault.parts = &p, fault;
    }
    if (!result.check.parts.empty() && !result.check.arrangement) return fault.parts = &result.check.parts.front(), fault;
    fault.arrangement = result.check.arrangement.has_value();
    return fault;
  }
  return fault;
}

std::string nudge(const Challenge& challenge, const Fault& fault, const CircuitStudy& study) {
  std::string out = "Let's take it one step at a time. The goal: " + challenge.goal + " ";
  if (study.empty()) {
    return out + "Start by placing the parts the goal names on the canvas, then think: which way will the current go round from the "
                 "battery's + back to its −?";
  }
  const ChallengeCheck& check = fault.check->check;
  out += "Look at the check " + quoted(check.description) + ". ";
  if (fault.missing) return out + "Does your circuit have every part that check talks about?";
  if (fault.expectation) {
    return out + "Which part of your circuit decides that " +
           (fault.expectation->expectation.metric == "current" ? std::string("current") : std::string("voltage")) +
           ", and is the current able to get all the way round the loop?";
  }
  if (fault.arrangement) return out + "Follow the current with your finger from + to −: does it pass the parts the way the goal asks?";
  return out + "Count the parts it names, and check that every lead of each one is joined to something.";
}

std::string faultyPart(const Fault& fault, const CircuitStudy& study) {
  const std::string check = "The check " + quoted(fault.check->check.description) + " is not met yet: ";
  if (fault.missing) return check + "your circuit has no " + partKind(fault.missing->type) + " for it to measure (it looks for " +
                            refName(study, *fault.missing).substr(2) + ").";
  if (fault.expectation) {
    const Expectation& e = fault.expectation->expectation;
    const std::string part = refName(study, e.ref);
    if (!fault.expectation->actual) {
      return check + "the circuit can't be worked out as it is wired, so " + part +
             " gets no reading. Look for a battery whose + and − are joined with nothing in between.";
    }
    if (const auto broke = brokenPart(study)) {
      const std::string name = partName(study, *broke);
      return check + name + " has burnt out: more went through it than it can take" +
             (name == part ? std::string(", so now it carries nothing. ") : ", so " + part + " gets nothing. ") +
             "Look at what sets the current in that loop.";
    }
    return check + part + " has " + valueOf(e.metric, *fault.expectation->actual) + (e.metric == "current" ? " through it" : " across it") +
           ", and the check wants " + comparison(e.comparator) + " " + valueOf(e.metric, e.thresholdAbs) + ". " +
           capitalized(part) + " is the part to look at.";
  }
  if (fault.parts) {
    const size_t have = countOfType(study, fault.parts->type);
    const size_t want = static_cast<size_t>(fault.parts->count);
    std::string out = check + "it wants " + std::to_string(want) + " " + (want == 1 ? partKind(fault.parts->type) : partKindPlural(fault.parts->type));
    if (fault.parts->color) out += " (" + *fault.parts->color + ")";
    if (fault.parts->voltage) out += " of " + volts(*fault.parts->voltage);
    out += " wired in, and ";
    if (have < want) return out + "your circuit has " + std::to_string(have) + ".";
    return out + "one of yours is not the right kind, or has a lead that is not joined to anything.";
  }
  if (fault.arrangement) {
    const Arrangement& a = *fault.check->check.arrangement;
    std::string names;
    for (size_t i = 0; i < a.refs.size(); ++i) names += (i ? (i + 1 == a.refs.size() ? " and " : ", ") : "") + refName(study, a.refs[i]);
    return check + names + " are not in " + a.kind + " yet.";
  }
  return check + "look at the parts it names.";
}

std::string principle(const Fault& fault, const CircuitStudy& study) {
  const std::optional<double> supply = supplyVolts(study);
  const std::string supplyText = supply ? "the battery's " + volts(*supply) : std::string("the battery's voltage");
  if (fault.expectation && fault.expectation->actual) {
    const Expectation& e = fault.expectation->expectation;
    const double now = *fault.expectation->actual;
    const auto at = partIndex(study, resolveComponentRef(study.parts(), e.ref));
    const bool broken = brokenPart(study).has_value();
    // An LED in a closed loop that stays dark: it never gets its forward voltage, most often because it
    // sits side by side with a part that holds less.
    if (e.metric == "current" && !broken && std::fabs(now) < 1e-6 && at && study.parts()[*at]->type == "led") {
      const auto a = terminalVoltage(study, *at, 0), b = terminalVoltage(study, *at, 1);
      const std::string* color = study.parts()[*at]->properties.text("color");
      const double forward = ledForwardVoltsOrRed(color ? *color : "red");
      if (a && b && std::fabs(*a - *b) > 0.05 && std::fabs(*a - *b) < forward) {
        const std::string part = refName(study, e.ref);
        return "An LED only lets current through once it has its forward voltage across it: about " + volts(forward) + " for " + part +
               ", which has only " + volts(std::fabs(*a - *b)) + ". Parts side by side (in parallel) always have the same voltage, so an "
               "LED beside a part that holds less never reaches its own. Each LED needs a path of its own where it can take the "
               "voltage it needs; the check wants " + comparison(e.comparator) + " " + amps(e.thresholdAbs) + ".";
      }
    }
    if (e.metric == "current" && !broken && std::fabs(now) < 1e-6 && (e.comparator == ">" || e.comparator == ">=")) {
      return "Current only flows round a closed loop: from " + supplyText + " +, through each part, and back to −. An open switch or a "
             "lead joined to nothing breaks the loop, and then every part in it carries 0 mA — that's what " + refName(study, e.ref) +
             " has now, and the check wants " + comparison(e.comparator) + " " + amps(e.thresholdAbs) + ".";
    }
    if (e.metric == "current") {
      std::string out = "Ohm's law: current = voltage ÷ resistance (I = V ÷ R), so more resistance in the loop means less current. ";
      if (supply && at && study.parts()[*at]->type == "led" && e.thresholdAbs > 0) {
        const std::string* color = study.parts()[*at]->properties.text("color");
        const double forward = ledForwardVoltsOrRed(color ? *color : "red");
        const double rest = *supply - forward;
        if (rest > 0) {
          const bool below = e.comparator == "<" || e.comparator == "<=";
          out += "The LED keeps about " + volts(forward) + " of " + supplyText + ", so the resistance in its path takes the other " +
                 volts(rest) + ". For " + amps(e.thresholdAbs) + " that is " + volts(rest) + " ÷ " + formatNumber(e.thresholdAbs) + " A = " +
                 ohms(rest / e.thresholdAbs) + ": the current is " + comparison(e.comparator) + " " + amps(e.thresholdAbs) + " with " +
                 (below ? "more" : "less") + " resistance than that." + (broken ? std::string(" Too little resistance lets so much current through that a part burns out.") : " Right now it carries " + amps(now) + ".");
          return out;
        }
      }
      return out + "Right now " + refName(study, e.ref) + " carries " + amps(now) + " and the check wants " + comparison(e.comparator) + " " +
             amps(e.thresholdAbs) + ": " + (now < e.thresholdAbs ? "take resistance out of its loop or raise the voltage." : "add resistance to its loop.");
    }
    std::string out = "Parts in series share the supply's voltage in proportion to their resistance: a part's share is V × R(part) ÷ R(total). ";
    if (supply && *supply > 0) {
      out += "For " + volts(e.thresholdAbs) + " out of " + volts(*supply) + ", the part needs " + rounded(100 * e.thresholdAbs / *supply) +
             " % of the loop's resistance";
      out += e.thresholdAbs * 2 == *supply ? " (two equal resistors split it in half). " : ". ";
    }
    return out + "Right now " + refName(study, e.ref) + " has " + volts(now) + " across it, and the check wants " + comparison(e.comparator) + " " +
           volts(e.thresholdAbs) + ".";
  }
  if (fault.arrangement) {
    const std::string& kind = fault.check->check.arrangement->kind;
    const std::string both = "In series there is one path: the same current goes through each part in turn, and the parts share " + supplyText +
                             ". In parallel each part has a path of its own between the same two points, and each gets the whole " +
                             (supply ? volts(*supply) : std::string("voltage")) + ". ";
    return both + (kind == "series" ? "So for series, the current must leave one part and go straight into the next, with no other way round."
                                    : "So for parallel, join the parts' ends to the same two points, side by side.");
  }
  if (fault.expectation) {
    return "A battery whose + and − are joined by a wire alone is a short circuit: the current has nothing to limit it, so nothing else in the "
           "circuit gets any. Every path from + to − needs a part in it.";
  }
  return "A part only counts when it is in a closed loop: each of its leads joined to another part, so that current can go from " + supplyText +
         " +, through it, and back to −.";
}

}  // namespace

bool asksForHint(const QuestionMeaning& meaning) {
  if (std::find(meaning.ranked.begin(), meaning.ranked.end(), Intent::Hint) == meaning.ranked.end()) return false;
  // "Help, how much current is there?": a question of its own is answered as one.
  switch (meaning.intent) {
    case Intent::Hint:
    case Intent::Greeting:
    case Intent::Fix:
    case Intent::Observe:
    case Intent::Describe:
    case Intent::Thanks:
    case Intent::None:
      return true;
    default:
      return false;
  }
}

bool asksForHint(std::string_view question) { return asksForHint(classifyQuestion(question)); }

bool asksForAnswer(std::string_view question) {
  const QuestionMeaning meaning = classifyQuestion(question);
  return hasAny(meaning.words, {"answer", "solution", "just tell", "tell me how", "do it for me", "show me the circuit", "give me the circuit",
                                "build it for me", "finished circuit", "give up"});
}

std::string challengeHint(const Challenge& challenge, int hintStep, const CircuitStudy& study, std::string_view question) {
  const int step = std::clamp(hintStep, 0, HINT_LAST_STEP);
  const VerificationResult verification = verifyChallenge(challenge, study.circuit);
  const std::string lead = asksForAnswer(question) ? "I won't hand you the finished circuit — working it out yourself is what makes it stick. "
                                                     "Here's the next hint instead. "
                                                   : "";
  if (verification.passed && !study.empty()) {
    return lead + "Your circuit already meets every check of " + quoted(challenge.title) + ". Press Verify in the Challenge window to see it.";
  }
  const Fault fault = faultOf(verification, study);
  if (!fault.check) return lead + "Start by placing the parts the goal names: " + challenge.goal;
  std::string hint;
  if (step == HINT_NUDGE) hint = nudge(challenge, fault, study);
  else if (step == HINT_FAULTY_PART) hint = faultyPart(fault, study);
  else hint = principle(fault, study);
  const std::string more = step < HINT_LAST_STEP ? " Ask again if you'd like another hint." : "";
  return lead + hint + more;
}

}  // namespace vw
