// The challenge record: reading it with a named first fault, and writing it.
#include "assist/challenge_record.h"

#include <optional>

namespace vw {

namespace {

// Reading a challenge: each helper records the first problem and reports it by path.
struct ChallengeReader {
  // Set by the first fault and never overwritten. Besides holding the message, it stops the list
  // loops in challengeFromJson and decides whether that function returns an error.
  std::optional<std::string> problem;

  void fail(const std::string& path, const char* what) {
    if (!problem) problem = path + " " + what;
  }
  // An absent or null member reads as "" without a fault. A member of another type also gives "",
  // but records a problem, so the caller can carry on without testing the result.
  std::string text(const Json& object, const char* key, const std::string& path) {
    const Json* v = jsonMember(object, key);
    if (!v || v->is_null()) return "";
    if (!v->is_string()) {
      fail(path + "." + key, "is not a text");
      return "";
    }
    return v->get<std::string>();
  }
  // Null stands for absent, null and wrongly typed alike; only the last records a problem. The
  // pointer refers into the caller's Json, which must outlive its use.
  const Json* list(const Json& object, const char* key, const std::string& path) {
    const Json* v = jsonMember(object, key);
    if (!v || v->is_null()) return nullptr;
    if (!v->is_array()) {
      fail(path + "." + key, "is not a list");
      return nullptr;
    }
    return v;
  }
  bool object(const Json& v, const std::string& path) {
    if (v.is_object()) return true;
    fail(path, "is not an object");
    return false;
  }
  // Unlike the texts and lists, a reference has no fallback: the object, its type and its
  // occurrence are all required. The occurrence may be any number here, even 0 or 1.5; finding no
  // such position is left to resolveComponentRef.
  ComponentRef ref(const Json& owner, const std::string& path) {
    ComponentRef r;
    const Json* v = jsonMember(owner, "ref");
    const std::string at = path + ".ref";
    if (!v) {
      fail(at, "is missing");
      return r;
    }
    if (!object(*v, at)) return r;
    const Json* type = jsonMember(*v, "type");
    if (!type || !type->is_string()) {
      fail(at + ".type", "is not a text");
    } else {
      r.type = type->get<std::string>();
    }
    if (auto n = jsonNumber(jsonMember(*v, "occurrence"))) {
      r.occurrence = *n;
    } else {
      fail(at + ".occurrence", "is not a number");
    }
    return r;
  }
};

}  // namespace

Expected<Challenge> challengeFromJson(const Json& json) {
  ChallengeReader r;
  if (!r.object(json, "challenge")) return Error{*r.problem};
  Challenge challenge;
  challenge.title = r.text(json, "title", "challenge");
  challenge.goal = r.text(json, "goal", "challenge");
  if (const Json* checks = r.list(json, "checks", "challenge")) {
    for (size_t i = 0; i < checks->size() && !r.problem; ++i) {
      const Json& c = (*checks)[i];
      const std::string path = "challenge.checks[" + std::to_string(i) + "]";
      if (!r.object(c, path)) break;
      ChallengeCheck check;
      check.description = r.text(c, "description", path);
      if (const Json* settings = r.list(c, "switchSettings", path)) {
        for (size_t k = 0; k < settings->size() && !r.problem; ++k) {
          const Json& s = (*settings)[k];
          const std::string at = path + ".switchSettings[" + std::to_string(k) + "]";
          if (!r.object(s, at)) break;
          SwitchSetting setting;
          setting.ref = r.ref(s, at);
          const Json* closed = jsonMember(s, "closed");
          if (!closed || !closed->is_boolean()) {
            r.fail(at + ".closed", "is not true or false");
          } else {
            setting.closed = closed->get<bool>();
          }
          check.switchSettings.push_back(std::move(setting));
        }
      }
      if (const Json* expectations = r.list(c, "expectations", path)) {
        for (size_t k = 0; k < expectations->size() && !r.problem; ++k) {
          const Json& e = (*expectations)[k];
          const std::string at = path + ".expectations[" + std::to_string(k) + "]";
          if (!r.object(e, at)) break;
          Expectation expectation;
          expectation.ref = r.ref(e, at);
          expectation.metric = r.text(e, "metric", at);
          expectation.comparator = r.text(e, "comparator", at);
          if (auto n = jsonNumber(jsonMember(e, "thresholdAbs"))) {
            expectation.thresholdAbs = *n;
          } else {
            r.fail(at + ".thresholdAbs", "is not a number");
          }
          expectation.description = r.text(e, "description", at);
          check.expectations.push_back(std::move(expectation));
        }
      }
      if (const Json* parts = r.list(c, "parts", path)) {
        for (size_t k = 0; k < parts->size() && !r.problem; ++k) {
          const Json& p = (*parts)[k];
          const std::string at = path + ".parts[" + std::to_string(k) + "]";
          if (!r.object(p, at)) break;
          PartRequirement need;
          need.type = r.text(p, "type", at);
          if (need.type.empty()) r.fail(at + ".type", "is not a text");
          if (const Json* n = jsonMember(p, "count"); n && !n->is_null()) {
            if (auto v = jsonNumber(n)) need.count = *v;
            else r.fail(at + ".count", "is not a number");
          }
          if (const Json* color = jsonMember(p, "color"); color && !color->is_null()) need.color = r.text(p, "color", at);
          if (const Json* v = jsonMember(p, "voltage"); v && !v->is_null()) {
            if (auto n = jsonNumber(v)) need.voltage = *n;
            else r.fail(at + ".voltage", "is not a number");
          }
          need.description = r.text(p, "description", at);
          check.parts.push_back(std::move(need));
        }
      }
      if (const Json* a = jsonMember(c, "arrangement"); a && !a->is_null() && !r.problem) {
        const std::string at = path + ".arrangement";
        if (r.object(*a, at)) {
          Arrangement arrangement;
          arrangement.kind = r.text(*a, "kind", at);
          arrangement.description = r.text(*a, "description", at);
          if (const Json* refs = r.list(*a, "refs", at)) {
            for (size_t k = 0; k < refs->size() && !r.problem; ++k) {
              arrangement.refs.push_back(r.ref(Json{{"ref", (*refs)[k]}}, at + ".refs[" + std::to_string(k) + "]"));
            }
          }
          check.arrangement = std::move(arrangement);
        }
      }
      challenge.checks.push_back(std::move(check));
    }
  }
  if (r.problem) return Error{*r.problem};
  return challenge;
}

Json toJson(const ComponentRef& ref) { return Json{{"type", ref.type}, {"occurrence", ref.occurrence}}; }

// The keys match those challengeFromJson reads, so a written record can be read back.
Json toJson(const Expectation& e) {
  return Json{{"ref", toJson(e.ref)},
              {"metric", e.metric},
              {"comparator", e.comparator},
              {"thresholdAbs", e.thresholdAbs},
              {"description", e.description}};
}

Json toJson(const ChallengeCheck& check) {
  Json settings = Json::array();
  for (const auto& s : check.switchSettings) settings.push_back(Json{{"ref", toJson(s.ref)}, {"closed", s.closed}});
  Json expectations = Json::array();
  for (const auto& e : check.expectations) expectations.push_back(toJson(e));
  Json out{{"description", check.description}, {"switchSettings", settings}, {"expectations", expectations}};
  if (!check.parts.empty()) {
    Json parts = Json::array();
    for (const auto& p : check.parts) {
      Json part{{"type", p.type}, {"count", p.count}};
      if (p.color) part["color"] = *p.color;
      if (p.voltage) part["voltage"] = *p.voltage;
      part["description"] = p.description;
      parts.push_back(std::move(part));
    }
    out["parts"] = std::move(parts);
  }
  if (check.arrangement) {
    Json refs = Json::array();
    for (const auto& ref : check.arrangement->refs) refs.push_back(toJson(ref));
    out["arrangement"] =
        Json{{"kind", check.arrangement->kind}, {"refs", refs}, {"description", check.arrangement->description}};
  }
  return out;
}

Json toJson(const Challenge& challenge) {
  Json checks = Json::array();
  for (const auto& c : challenge.checks) checks.push_back(toJson(c));
  return Json{{"title", challenge.title}, {"goal", challenge.goal}, {"checks", checks}};
}

}  // namespace vw
