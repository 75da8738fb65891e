// The assistant service's request and reply records, and their JSON forms.
#include "assist/service_records.h"

namespace vw {

namespace {

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const Json& record, const char* key) {
  const Json* v = member(record, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// A tag as text: a string as it is, another value as its JSON text, nothing as "".
std::string tagText(const Json* v) {
  if (!v) return "";
  if (v->is_string()) return v->get<std::string>();
  return dumpJson(*v);
}

std::optional<double> numberOf(const Json* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// Reading a challenge: each helper records the first problem and reports it by path.
struct ChallengeReader {
  std::optional<std::string> problem;

  void fail(const std::string& path, const char* what) {
    if (!problem) problem = path + " " + what;
  }
  std::string text(const Json& object, const char* key, const std::string& path) {
    const Json* v = member(object, key);
    if (!v || v->is_null()) return "";
    if (!v->is_string()) {
      fail(path + "." + key, "is not a text");
      return "";
    }
    return v->get<std::string>();
  }
  const Json* list(const Json& object, const char* key, const std::string& path) {
    const Json* v = member(object, key);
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
  ComponentRef ref(const Json& owner, const std::string& path) {
    ComponentRef r;
    const Json* v = member(owner, "ref");
    const std::string at = path + ".ref";
    if (!v) {
      fail(at, "is missing");
      return r;
    }
    if (!object(*v, at)) return r;
    const Json* type = member(*v, "type");
    if (!type || !type->is_string()) {
      fail(at + ".type", "is not a text");
    } else {
      r.type = type->get<std::string>();
    }
    if (auto n = numberOf(member(*v, "occurrence"))) {
      r.occurrence = *n;
    } else {
      fail(at + ".occurrence", "is not a number");
    }
    return r;
  }
};

}  // namespace

Json toJson(const ChatMessage& message) { return Json{{"role", message.role}, {"content", message.content}}; }

Json toJson(const ChatRequest& request) {
  Json messages = Json::array();
  for (const auto& m : request.messages) messages.push_back(toJson(m));
  return Json{{"messages", messages}, {"circuitSummary", request.circuitSummary}};
}

Json toJson(const DiagnoseRequest& request) {
  Json findings = Json::array();
  for (const auto& f : request.findings) findings.push_back(Json{{"severity", f.severity}, {"message", f.message}});
  return Json{{"circuitSummary", request.circuitSummary}, {"findings", findings}};
}

Json toJson(const ReviewCodeRequest& request) { return Json{{"code", request.code}}; }

Json toJson(const NarrateRequest& request) {
  Json events = Json::array();
  for (const auto& e : request.events) events.push_back(e);
  return Json{{"events", events}, {"circuitSummary", request.circuitSummary}};
}

Json toJson(const GenerateChallengeRequest& request) {
  return Json{{"goal", request.goal}, {"circuitSummary", request.circuitSummary}};
}

Json toJson(const ReconstructCircuitRequest& request) { return Json{{"imageDataUrl", request.imageDataUrl}}; }

std::vector<FindingBrief> briefFindings(const std::vector<Finding>& findings) {
  std::vector<FindingBrief> brief;
  brief.reserve(findings.size());
  for (const auto& f : findings) brief.push_back({f.severity, f.message});
  return brief;
}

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
          const Json* closed = member(s, "closed");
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
          if (auto n = numberOf(member(e, "thresholdAbs"))) {
            expectation.thresholdAbs = *n;
          } else {
            r.fail(at + ".thresholdAbs", "is not a number");
          }
          expectation.description = r.text(e, "description", at);
          check.expectations.push_back(std::move(expectation));
        }
      }
      challenge.checks.push_back(std::move(check));
    }
  }
  if (r.problem) return Error{*r.problem};
  return challenge;
}

Json toJson(const ComponentRef& ref) { return Json{{"type", ref.type}, {"occurrence", ref.occurrence}}; }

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
  return Json{{"description", check.description}, {"switchSettings", settings}, {"expectations", expectations}};
}

Json toJson(const Challenge& challenge) {
  Json checks = Json::array();
  for (const auto& c : challenge.checks) checks.push_back(toJson(c));
  return Json{{"title", challenge.title}, {"goal", challenge.goal}, {"checks", checks}};
}

Expected<Reconstruction> reconstructionFromJson(const Json& json) {
  if (!json.is_object()) return Error{"the reconstruction is not an object"};
  const Json* components = member(json, "components");
  const Json* connections = member(json, "connections");
  if (components && !components->is_null() && !components->is_array()) {
    return Error{"the reconstruction's components are not a list"};
  }
  if (connections && !connections->is_null() && !connections->is_array()) {
    return Error{"the reconstruction's connections are not a list"};
  }
  Reconstruction r;
  if (components && components->is_array()) {
    r.components.reserve(components->size());
    for (const Json& c : *components) {
      ReconstructedComponent part;
      if (c.is_object()) {
        part.id = tagText(member(c, "id"));
        part.type = tagText(member(c, "type"));
        if (const Json* p = member(c, "properties"); p && p->is_object()) part.properties = *p;
      }
      r.components.push_back(std::move(part));
    }
  }
  if (connections && connections->is_array()) {
    r.connections.reserve(connections->size());
    for (const Json& c : *connections) {
      ReconstructedConnection link;
      if (c.is_object()) {
        link.fromId = tagText(member(c, "fromId"));
        link.fromTerminal = numberOf(member(c, "fromTerminal"));
        link.toId = tagText(member(c, "toId"));
        link.toTerminal = numberOf(member(c, "toTerminal"));
      }
      r.connections.push_back(std::move(link));
    }
  }
  r.notes = stringMember(json, "notes");
  return r;
}

ChatReply chatReplyFromJson(const Json& record) { return {stringMember(record, "reply")}; }
DiagnoseReply diagnoseReplyFromJson(const Json& record) { return {stringMember(record, "explanation")}; }
ReviewCodeReply reviewCodeReplyFromJson(const Json& record) { return {stringMember(record, "review")}; }
NarrateReply narrateReplyFromJson(const Json& record) { return {stringMember(record, "narration")}; }

GenerateChallengeReply generateChallengeReplyFromJson(const Json& record) {
  GenerateChallengeReply reply;
  const Json* c = member(record, "challenge");
  if (!c || c->is_null()) return reply;
  auto challenge = challengeFromJson(*c);
  if (challenge) {
    reply.challenge = std::move(*challenge);
  } else {
    reply.challengeError = challenge.error();
  }
  return reply;
}

}  // namespace vw
