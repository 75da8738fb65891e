// The assistant service's answering side: reading each endpoint's request, answering it by rule, and checking a model's answer.
#include "assist/assistant_service.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "assist/assistant_answers.h"
#include "assist/challenge_hints.h"
#include "assist/challenge_templates.h"
#include "assist/circuit_study.h"
#include "assist/diagnosis_explanation.h"
#include "assist/event_narration.h"
#include "assist/sketch_review.h"
#include "model/catalogue.h"

namespace vw {

namespace {

// Model answers longer than this are not passed on.
constexpr size_t MODEL_TEXT_MAX_BYTES = 4000;
// How much of the conversation a model sees.
constexpr size_t MODEL_CONVERSATION_MESSAGES = 10;
// Applies to each part separately: the summary, the solved numbers, the request text and the
// sketch are each cut at this size, so a whole context can be several times as long.
constexpr size_t MODEL_CONTEXT_PART_BYTES = 12000;

// One row ties an endpoint to its URL path and to the body member that carries its answer, so the
// request side and the reply side read from the same place.
struct EndpointEntry {
  ServiceEndpoint endpoint;
  std::string_view path;
  std::string_view member;
};

// The first row doubles as the fallback of entryOf, so moving Chat away from the top changes what
// an unlisted endpoint gets.
constexpr EndpointEntry ENDPOINT_TABLE[] = {
    {ServiceEndpoint::Chat, "/api/ai/chat", "reply"},
    {ServiceEndpoint::Diagnose, "/api/ai/diagnose", "explanation"},
    {ServiceEndpoint::ReviewCode, "/api/ai/review-code", "review"},
    {ServiceEndpoint::Narrate, "/api/ai/narrate", "narration"},
    {ServiceEndpoint::GenerateChallenge, "/api/ai/generate-challenge", "challenge"},
    {ServiceEndpoint::ReconstructCircuit, "/api/ai/reconstruct-circuit", ""},
};

// Returns a reference into the constant table, so it stays valid for the whole run. An endpoint
// added to the enum without a row here would silently get Chat's path and reply member.
const EndpointEntry& entryOf(ServiceEndpoint endpoint) {
  for (const auto& e : ENDPOINT_TABLE) {
    if (e.endpoint == endpoint) return e;
  }
  return ENDPOINT_TABLE[0];
}

// Each rule-answered endpoint adds its own task sentence to this text. The photo prompt does not
// use it, because there is no rule-based answer or solved circuit to point to.
constexpr std::string_view INSTRUCTIONS_COMMON =
    "You are the assistant inside Voltwick, a circuit simulator for beginners. Write short, friendly plain text "
    "(no markdown, no code fences unless showing sketch code), in words a beginner knows. The numbers below come "
    "from the simulator's real solver: use them and never invent parts, values or readings. The rule-based answer "
    "is correct; improve its wording, keep its facts and fixes.";

// Reads the request's members; the first problem found wins.
class RequestReader {
 public:
  // Once a problem is recorded, each reading method returns before it looks into the body, so a
  // body that is not an object is never searched for members.
  explicit RequestReader(const Json& body) : body_(body) {
    if (!body_.is_object()) problem_ = "the request is not a JSON object";
  }
  // A missing member, a null and a wrong type all give the same problem. The empty string returned
  // then looks like a real empty text, so callers must check problem() before they use any value.
  std::string text(const char* key) {
    if (problem_) return {};
    const auto it = body_.find(key);
    if (it == body_.end() || !it->is_string()) {
      problem_ = std::string("`") + key + "` must be a string";
      return {};
    }
    return it->get<std::string>();
  }
  // Absent and null both mean "not given" and record no problem; a value of another type is still
  // an error.
  std::optional<std::string> optionalText(const char* key) {
    if (problem_) return std::nullopt;
    const auto it = body_.find(key);
    if (it == body_.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
      problem_ = std::string("`") + key + "` must be a string";
      return std::nullopt;
    }
    return it->get<std::string>();
  }
  // Handles only the absent and null cases itself and leaves the type check and its message to
  // list(). A null pointer can therefore mean "not given" or "failed"; problem() tells them apart.
  const Json* optionalList(const char* key) {
    if (problem_) return nullptr;
    const auto it = body_.find(key);
    if (it == body_.end() || it->is_null()) return nullptr;
    return list(key);
  }
  // The pointer leads into the request's own JSON, not to a copy, so it is valid only as long as
  // that JSON lives. After an earlier problem it is null, which makes the callers skip their
  // loops.
  const Json* list(const char* key) {
    if (problem_) return nullptr;
    const auto it = body_.find(key);
    if (it == body_.end() || !it->is_array()) {
      problem_ = std::string("`") + key + "` must be a list";
      return nullptr;
    }
    return &*it;
  }
  // A member of a list entry that must be a string.
  std::string entryText(const Json& entry, const char* list, const char* key) {
    // After a first bad entry the remaining calls return empty strings. The callers' loops still
    // run to the end, but what they collect is thrown away when problem() is checked.
    if (problem_) return {};
    if (!entry.is_object()) {
      problem_ = std::string("every entry of `") + list + "` must be an object";
      return {};
    }
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
      problem_ = std::string("every entry of `") + list + "` needs a string `" + key + "`";
      return {};
    }
    return it->get<std::string>();
  }
  // For rules the reader cannot check itself, such as the allowed roles. An earlier problem is
  // kept, so the message names the first thing that went wrong.
  void fail(std::string why) {
    if (!problem_) problem_ = std::move(why);
  }
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  // Held by reference: the parsed JSON must outlive the reader.
  const Json& body_;
  std::optional<std::string> problem_;
};

// Every catalogue type, for a model that has to name parts.
std::string catalogueTypes() {
  std::string types;
  for (const auto t : COMPONENT_TYPES) types += (types.empty() ? "" : ", ") + std::string(t);
  return types;
}

// The marker comes on top of the limit: a text of 12001 bytes with a limit of 12000 gives 12000
// bytes plus the 6 of the marker. A text of exactly the limit is returned whole.
std::string clipped(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  return std::string(text.substr(0, limit)) + "\n[...]";
}

// Writes the solver's results as lines for a model. The three early returns matter in this order:
// part readings are only written for a study that was read, has parts and converged. Dangers come
// first, so they are the last to go when contextOf clips the text from the end.
std::string solvedNumbers(const CircuitStudy& study) {
  if (study.unreadable) return "(the summary could not be read)";
  if (study.empty()) return "(empty circuit)";
  if (!study.solve.converged) return "The circuit does not solve: " + solveFailureText(study);
  std::string out;
  for (const auto& d : study.dangers) out += std::string(d.hazard ? "DANGER: " : "Problem: ") + d.text + " Fix: " + d.fix + "\n";
  for (size_t i = 0; i < study.parts().size(); ++i) {
    const Component& c = *study.parts()[i];
    // Parts without a solver family have no current or voltage to report, so they get no line.
    if (solverFamilyOf(c.type) == SolverFamily::None) continue;
    out += "- " + partName(study, i) + ": " + currentSentence(study, i) + " Voltage across: " + formatVolts(voltageAcross(study, i));
    if (study.solve.isBroken(c.id)) out += " (broken: out of its rated range)";
    out += "\n";
  }
  for (const auto& f : study.findings) out += "Finding (" + f.severity + "): " + f.message + "\n";
  return out;
}

// The rule-based answer goes in unclipped, since the instructions tell the model to keep its
// facts; the other three parts are each cut to the limit.
std::string contextOf(const std::string& summary, const CircuitStudy& study, const std::string& ruleAnswer,
                      const std::string& request) {
  return "Circuit summary:\n" + clipped(summary, MODEL_CONTEXT_PART_BYTES) + "\n\nSolved numbers:\n" +
         clipped(solvedNumbers(study), MODEL_CONTEXT_PART_BYTES) + "\nRule-based answer:\n" + ruleAnswer + "\n\n" +
         clipped(request, MODEL_CONTEXT_PART_BYTES);
}

// Puts the answer under the member name the table gives the endpoint and leaves the status at the
// ServiceReply default.
ServiceReply ok(ServiceEndpoint endpoint, Json value) {
  ServiceReply r;
  r.body[std::string(entryOf(endpoint).member)] = std::move(value);
  return r;
}

// Walks the text character by character: the lead byte tells how many continuation bytes follow,
// and each of those must be present and well formed.
bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the count: 0xC3 shifted right by 5 is 0x6, so one byte
    // follows. The value 4 marks a byte that cannot start a character, such as a stray
    // continuation byte.
    const size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
    // Catches a character cut off at the end before the loop below reads past it: a lone 0xC3 at
    // index 0 of a one-byte text gives 0 + 1 >= 1 and fails. The added 1 lets a plain ASCII byte
    // pass at any position.
    if (extra == 4 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k) {
      // Continuation bytes have the form 10xxxxxx, which leaves 0x2 after the shift.
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Standard base64: whole groups of four, "=" only as the last one or two characters.
bool isBase64(std::string_view s) {
  // An empty payload is refused too, so a data URL with nothing after its comma does not count as
  // an image.
  if (s.empty() || s.size() % 4 != 0) return false;
  size_t padding = 0;
  while (padding < 2 && s.size() > padding && s[s.size() - 1 - padding] == '=') ++padding;
  // Checks everything before the padding. "QQ==" has padding 2 and two letters to check; in "===="
  // only two signs count as padding, so the third one from the end is met here and refused.
  for (size_t i = 0; i + padding < s.size(); ++i) {
    const char c = s[i];
    const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '+' && c != '/') return false;
  }
  return true;
}

// Returns a view into the caller's text, which must stay alive while the result is used. A text of
// only whitespace becomes empty.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The text inside a leading ``` fence, when the whole answer is one.
std::string_view unfenced(std::string_view s) {
  s = trimmed(s);
  // The length test keeps the two fences from sharing backticks: five backticks alone would pass
  // both comparisons, and the subtraction of 6 below would wrap around.
  if (s.substr(0, 3) != "```" || s.size() < 6 || s.substr(s.size() - 3) != "```") return s;
  s = s.substr(3, s.size() - 6);
  const size_t newline = s.find('\n');
  // A first line without a space is taken for a language tag and dropped: "json" before the
  // newline goes, and so does an empty line. A first line with a space is kept as content.
  if (newline != std::string_view::npos && s.substr(0, newline).find(' ') == std::string_view::npos) s = s.substr(newline + 1);
  return trimmed(s);
}

// Used for both kinds of structured model answer. It copies the parsed object out, so the result
// does not depend on the content's storage.
Expected<Json> jsonObjectIn(std::string_view content) {
  std::string_view s = unfenced(content);
  // Some models wrap the record in a sentence: take the outermost braces.
  const size_t open = s.find('{'), close = s.rfind('}');
  // Also covers a closing brace that comes before the first opening one, where the length below
  // would wrap. In 'Here: {"a":1} done' the braces are at 6 and 12, so 7 characters are parsed.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return Error{"no JSON object"};
  auto json = parseJson(s.substr(open, close - open + 1));
  if (!json) return Error{json.error()};
  if (!json->is_object()) return Error{"not a JSON object"};
  return *json;
}

}  // namespace

std::string_view servicePath(ServiceEndpoint endpoint) { return entryOf(endpoint).path; }

// The path must match a row exactly; a trailing slash or a query string gives nullopt.
std::optional<ServiceEndpoint> serviceEndpointOf(std::string_view path) {
  for (const auto& e : ENDPOINT_TABLE) {
    if (e.path == path) return e.endpoint;
  }
  return std::nullopt;
}

std::string_view replyMember(ServiceEndpoint endpoint) { return entryOf(endpoint).member; }

ServiceReply serviceCapabilities(bool photoReconstruction) {
  ServiceReply r;
  r.body["photoReconstruction"] = photoReconstruction;
  return r;
}

// Sets only the status and the error code. Callers that can say more add a "message" member to the
// body afterwards.
ServiceReply serviceError(int status, std::string_view code) {
  ServiceReply r;
  r.status = status;
  r.body["error"] = std::string(code);
  return r;
}

RuleAnswer answerServiceRequest(ServiceEndpoint endpoint, std::string_view body, const AnswerSettings& settings) {
  RuleAnswer out;
  if (body.size() > SERVICE_MAX_BODY_BYTES) {
    out.reply = serviceError(413, ERROR_TOO_LARGE);
    return out;
  }
  auto parsed = parseJson(body);
  if (!parsed) {
    out.reply = serviceError(400, ERROR_INVALID_JSON);
    return out;
  }
  const Json& json = *parsed;
  RequestReader r(json);
  const auto studyOf = [&](const std::string& summary) {
    return settings.study ? settings.study(summary) : std::make_shared<const CircuitStudy>(studyCircuit(summary));
  };
  const auto invalid = [&] {
    out.reply = serviceError(400, ERROR_INVALID_REQUEST);
    out.reply.body["message"] = *r.problem();
    return out;
  };
  const auto tooLarge = [&](const char* member, size_t limit, const char* unit) {
    out.reply = serviceError(413, ERROR_TOO_LARGE);
    out.reply.body["message"] = std::string("`") + member + "` holds more than " + std::to_string(limit) + " " + unit;
    return out;
  };
  // Lists are measured before they are read, texts before they are studied.
  for (const char* list : {"messages", "findings", "events", "sketches"}) {
    const auto it = json.is_object() ? json.find(list) : json.end();
    if (it != json.end() && it->is_array() && it->size() > SERVICE_MAX_LIST_ENTRIES) {
      return tooLarge(list, SERVICE_MAX_LIST_ENTRIES, "entries");
    }
  }
  for (const auto& [member, limit] : {std::pair{"circuitSummary", SERVICE_MAX_SUMMARY_BYTES}, std::pair{"code", SERVICE_MAX_SKETCH_BYTES}}) {
    const auto it = json.is_object() ? json.find(member) : json.end();
    if (it != json.end() && it->is_string() && it->get_ref<const std::string&>().size() > limit) {
      return tooLarge(member, limit, "bytes");
    }
  }

  switch (endpoint) {
    case ServiceEndpoint::Chat: {
      std::vector<ChatMessage> messages;
      if (const Json* list = r.list("messages")) {
        for (const auto& m : *list) {
          ChatMessage message{r.entryText(m, "messages", "role"), r.entryText(m, "messages", "content")};
          if (!r.problem() && message.role != "user" && message.role != "assistant") {
            r.fail("a message's `role` must be \"user\" or \"assistant\"");
          }
          messages.push_back(std::move(message));
        }
      }
      const std::string summary = r.text("circuitSummary");
      std::vector<BoardSketch> sketches;
      if (const Json* list = r.optionalList("sketches")) {
        for (const auto& e : *list) {
          BoardSketch sketch{r.entryText(e, "sketches", "boardId"), r.entryText(e, "sketches", "code")};
          if (sketch.code.size() > SERVICE_MAX_SKETCH_BYTES) return tooLarge("sketches", SERVICE_MAX_SKETCH_BYTES, "bytes in a sketch");
          sketches.push_back(std::move(sketch));
        }
      }
      if (r.problem()) return invalid();
      const auto studied = studyOf(summary);
      const CircuitStudy& study = *studied;
      // An open challenge: asking for help gets the hint of the step the window says the learner is at.
      std::optional<Challenge> challenge;
      int hintStep = 0;
      if (const auto it = json.find("challenge"); json.is_object() && it != json.end() && it->is_object()) {
        if (auto read = challengeFromJson(*it); read.ok()) challenge = std::move(*read);
      }
      if (const auto it = json.find("hintStep"); json.is_object() && it != json.end() && it->is_number() && std::isfinite(it->get<double>())) {
        hintStep = static_cast<int>(std::clamp(it->get<double>(), 0.0, static_cast<double>(HINT_LAST_STEP)));
      }
      const std::string* lastAsked = nullptr;
      for (auto m = messages.rbegin(); m != messages.rend() && !lastAsked; ++m) {
        if (m->role == "user") lastAsked = &m->content;
      }
      const bool hint = challenge && lastAsked && !study.unreadable && asksForHint(*lastAsked);
      const std::string answer = hint ? challengeHint(*challenge, hintStep, study, *lastAsked) : answerChat(messages, study, sketches);
      out.reply = ok(endpoint, answer);
      // A hint is given as it stands: a model asked to answer might hand over the finished circuit.
      if (!settings.forModel || hint) break;
      std::string conversation = "Conversation (oldest first, the last message is the question):\n";
      const size_t from = messages.size() > MODEL_CONVERSATION_MESSAGES ? messages.size() - MODEL_CONVERSATION_MESSAGES : 0;
      for (size_t i = from; i < messages.size(); ++i) conversation += messages[i].role + ": " + messages[i].content + "\n";
      out.modelInstructions = std::string(INSTRUCTIONS_COMMON) + " Answer the learner's last message.";
      out.modelContext = contextOf(summary, study, answer, conversation);
      break;
    }
    case ServiceEndpoint::Diagnose: {
      const std::string summary = r.text("circuitSummary");
      std::vector<FindingBrief> findings;
      if (const Json* list = r.list("findings")) {
        for (const auto& f : *list) {
          findings.push_back({r.entryText(f, "findings", "severity"), r.entryText(f, "findings", "message")});
        }
      }
      if (r.problem()) return invalid();
      const auto studied = studyOf(summary);
      const CircuitStudy& study = *studied;
      const std::string answer = explainDiagnosis(findings, study);
      out.reply = ok(endpoint, answer);
      if (!settings.forModel) break;
      std::string request = "Findings to explain, each with its fix, most serious first:\n";
      for (const auto& f : findings) request += "- " + f.severity + ": " + f.message + "\n";
      out.modelInstructions = std::string(INSTRUCTIONS_COMMON) + " Explain the findings.";
      out.modelContext = contextOf(summary, study, answer, request);
      break;
    }
    case ServiceEndpoint::ReviewCode: {
      const std::string code = r.text("code");
      const auto summary = r.optionalText("circuitSummary");
      if (r.problem()) return invalid();
      std::shared_ptr<const CircuitStudy> study;
      if (summary) study = studyOf(*summary);
      const std::string answer = reviewSketch(code, study && !study->unreadable ? study.get() : nullptr);
      out.reply = ok(endpoint, answer);
      if (!settings.forModel) break;
      out.modelInstructions = std::string(INSTRUCTIONS_COMMON) +
                              " Review the learner's ESP32 sketch (an Arduino-style dialect): name each problem with "
                              "its line number and the fix.";
      out.modelContext = "Rule-based review:\n" + answer + "\n\nSketch:\n" + clipped(code, MODEL_CONTEXT_PART_BYTES);
      break;
    }
    case ServiceEndpoint::Narrate: {
      std::vector<std::string> events;
      if (const Json* list = r.list("events")) {
        for (const auto& e : *list) {
          if (!e.is_string()) r.fail("every entry of `events` must be a string");
          else events.push_back(e.get<std::string>());
        }
      }
      const std::string summary = r.text("circuitSummary");
      // When the window saw each event; optional, for how fast a part blinks.
      std::vector<double> timesMs;
      if (json.contains("eventTimesMs") && !json["eventTimesMs"].is_null()) {
        if (const Json* list = r.list("eventTimesMs")) {
          for (const auto& t : *list) {
            if (!t.is_number()) r.fail("every entry of `eventTimesMs` must be a number");
            else timesMs.push_back(t.get<double>());
          }
        }
      }
      // The circuit before the batch; optional, for what changed.
      const auto before = r.optionalText("previousCircuitSummary");
      if (r.problem()) return invalid();
      std::shared_ptr<const CircuitStudy> beforeStudy;
      if (before) beforeStudy = studyOf(*before);
      const std::string answer =
          narrateTimedEvents(events, timesMs, *studyOf(summary), beforeStudy && !beforeStudy->unreadable ? beforeStudy.get() : nullptr);
      out.reply = ok(endpoint, answer);
      if (!settings.forModel) break;
      std::string request = "Events, oldest first:\n";
      for (const auto& e : events) request += "- " + inLearnerWords(e) + "\n";
      out.modelInstructions = std::string(INSTRUCTIONS_COMMON) +
                              " Narrate the events in one or two sentences, in order. Say only what the events say.";
      out.modelContext = "Rule-based narration:\n" + answer + "\n\n" + clipped(request, MODEL_CONTEXT_PART_BYTES);
      break;
    }
    case ServiceEndpoint::GenerateChallenge: {
      const std::string goal = r.text("goal");
      const std::string summary = r.text("circuitSummary");
      if (r.problem()) return invalid();
      const auto studied = studyOf(summary);
      const CircuitStudy& study = *studied;
      const FilledChallenge filled = generateChallenge(goal, study);
      out.reply = ok(endpoint, toJson(filled.challenge));
      if (!settings.forModel) break;
      out.modelInstructions =
          std::string(INSTRUCTIONS_COMMON) +
          " Write a challenge for the learner's goal as one JSON object and nothing else: {\"title\": string, \"goal\": "
          "string, \"checks\": [{\"description\": string, \"switchSettings\": [{\"ref\": {\"type\": component type, "
          "\"occurrence\": n}, \"closed\": bool}], \"expectations\": [{\"ref\": {\"type\", \"occurrence\"}, \"metric\": "
          "\"current\" or \"voltage\", \"comparator\": \">\", \"<\", \">=\" or \"<=\", \"thresholdAbs\": number in amperes "
          "or volts, \"description\": string}]}]}. Component types: " +
          catalogueTypes() + ". The example challenge below is valid; adapt it to the goal.";
      out.modelContext = contextOf(summary, study, dumpJson(toJson(filled.challenge)), "Goal: " + goal);
      break;
    }
    case ServiceEndpoint::ReconstructCircuit: {
      const std::string image = r.text("imageDataUrl");
      // Only a photo goes on to a model: "data:image/<type>;base64,<payload>".
      const size_t payload = image.find(";base64,");
      if (!r.problem() && (image.rfind("data:image/", 0) != 0 || payload == std::string::npos ||
                           image.find(',') != payload + 7 || !isBase64(std::string_view(image).substr(payload + 8)))) {
        r.fail("`imageDataUrl` must be a base64 data URL of an image");
      }
      if (r.problem()) return invalid();
      // Only a vision model can read a photo: without one there is no answer, never an invented circuit.
      out.reply = serviceError(503, ERROR_AI_UNAVAILABLE);
      if (!settings.forModel) return out;
      out.imageDataUrl = image;
      out.modelInstructions =
          "You see a photo of a breadboard circuit. Reply with one JSON object and nothing else: {\"components\": "
          "[{\"id\": your tag, \"type\": component type, \"properties\": {optional resistance, voltage, current, closed, "
          "distance, color}}], \"connections\": [{\"fromId\", \"fromTerminal\": 0-based index, \"toId\", \"toTerminal\"}], "
          "\"notes\": optional text}. Only list parts you can see. Component types: " +
          catalogueTypes() + ".";
      return out;
    }
  }
  out.answered = true;
  return out;
}

std::optional<std::string> usableModelText(std::string_view content) {
  std::string_view s = trimmed(content);
  if (s.substr(0, 3) == "```") s = unfenced(s);
  if (s.empty() || s.size() > MODEL_TEXT_MAX_BYTES || !validUtf8(s)) return std::nullopt;
  if (s.front() == '{' || s.front() == '[' || s.front() == '<') return std::nullopt;
  // The solver's own failure texts mean nothing to a learner; the rule-based answer says what they mean.
  std::string lower(s);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("singular matrix") != std::string::npos || s.find(DIODE_OSCILLATION_MESSAGE) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(s);
}

// Being readable as a challenge is not enough: the parts, comparators and thresholds must also be
// ones a check can use. The first failure ends the test, and nothing is repaired or dropped.
Expected<Challenge> usableModelChallenge(std::string_view content) {
  auto json = jsonObjectIn(content);
  if (!json) return Error{json.error()};
  // The challenge itself, or a reply record that carries it.
  const Json& record = json->contains("challenge") && (*json)["challenge"].is_object() ? (*json)["challenge"] : *json;
  auto challenge = challengeFromJson(record);
  if (!challenge) return challenge;
  if (challenge->title.empty() || challenge->checks.empty()) return Error{"the challenge has no title or no checks"};
  // The occurrence must be a whole number from 1 to 64: 2.5 differs from its floor and fails, and
  // NaN fails the first comparison.
  const auto refOk = [](const ComponentRef& ref) {
    return isKnownType(ref.type) && ref.occurrence >= 1 && ref.occurrence == std::floor(ref.occurrence) &&
           ref.occurrence <= 64;
  };
  for (const auto& check : challenge->checks) {
    // A check without expectations would have nothing to measure, so it makes the whole challenge
    // unusable.
    if (check.expectations.empty()) return Error{"a check has no expectations"};
    for (const auto& s : check.switchSettings) {
      // The part must also be of a type that has a closed state; a resistor is a known type but
      // cannot be opened or closed.
      if (!refOk(s.ref) || !isClosedBased(s.ref.type)) return Error{"a switch setting names no switch type"};
    }
    for (const auto& e : check.expectations) {
      if (!refOk(e.ref)) return Error{"an expectation names no catalogue type"};
      if (e.comparator != ">" && e.comparator != "<" && e.comparator != ">=" && e.comparator != "<=") {
        return Error{"an expectation has no usable comparator"};
      }
      // Thresholds are compared as absolute amounts, so a negative one is refused, while 0 is
      // allowed. The finite test also stops NaN, which the comparison with 0 would let through.
      if (!std::isfinite(e.thresholdAbs) || e.thresholdAbs < 0) return Error{"an expectation has no usable threshold"};
    }
  }
  return challenge;
}

// The typed record serves only as a test that the object can be read as a reconstruction. What is
// returned is the model's JSON object itself, not a rebuilt form of the record.
Expected<Json> usableModelReconstruction(std::string_view content) {
  auto json = jsonObjectIn(content);
  if (!json) return Error{json.error()};
  auto record = reconstructionFromJson(*json);
  if (!record) return Error{record.error()};
  return *json;
}

}  // namespace vw
