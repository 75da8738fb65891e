// Fuzzes the readers of assistant service replies: every feature's reply, challenge records and photo reconstructions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "assist/api_client.h"
#include "assist/assistant_store.h"
#include "assist/challenge.h"
#include "assist/live_narration.h"
#include "assist/reconstruction.h"
#include "model/geometry.h"
#include "state/scheduler.h"

namespace {

// Answers every request with the same status and body once flushed; status 0 stands for no answer from the service.
class FixedTransport final : public vw::HttpTransport {
 public:
  FixedTransport(int status, std::string body) : status_(status), body_(std::move(body)) {}
  void send(vw::HttpRequest, std::function<void(vw::Expected<vw::HttpResponse>)> done) override {
    // Only queued here, so no callback runs inside send and several requests can be outstanding
    // together until flush.
    pending_.push_back(std::move(done));
  }
  void flush() {
    // The callback is taken off the queue before it runs, so one that sends another request can
    // append to pending_ safely. The loop then answers that request too.
    while (!pending_.empty()) {
      auto done = std::move(pending_.front());
      pending_.pop_front();
      if (status_ == 0) {
        done(vw::Error{"offline"});
      } else {
        // The body is passed without being moved out, because later requests must get the same
        // one.
        done(vw::HttpResponse{status_, body_});
      }
    }
  }

 private:
  int status_;
  std::string body_;
  std::deque<std::function<void(vw::Expected<vw::HttpResponse>)>> pending_;
};

class CountingIds final : public vw::IdSource {
 public:
  // Counting gives id-1, id-2 and so on, so an input that traps gets the same ids when it is
  // replayed.
  std::string newId() override { return "id-" + std::to_string(++n_); }

 private:
  int n_ = 0;
};

vw::Circuit sampleCircuit() {
  vw::ComponentList parts;
  parts.push_back(std::make_shared<const vw::Component>(vw::createComponent("b", "battery", 0, 0, 0)));
  parts.push_back(std::make_shared<const vw::Component>(vw::createComponent("s", "pushbutton", 80, 0, 0)));
  parts.push_back(std::make_shared<const vw::Component>(vw::createComponent("d", "led", 160, 0, 0)));
  vw::WireList wires;
  // The id comes from the list's size before the push, giving w0, w1 and w2.
  const auto wire = [&](const vw::Terminal& a, const vw::Terminal& b) {
    wires.push_back(std::make_shared<const vw::Wire>(vw::Wire{"w" + std::to_string(wires.size()), a.id, b.id, {}}));
  };
  // The three wires close one loop, from battery to button to LED and back to the battery.
  wire(parts[0]->terminals[1], parts[1]->terminals[0]);
  wire(parts[1]->terminals[1], parts[2]->terminals[0]);
  wire(parts[2]->terminals[1], parts[0]->terminals[0]);
  return vw::Circuit(std::move(parts), std::move(wires));
}

// Placing may drop parts but not add them: of three components, two placed is fine and four traps.
// A wire may not end on a terminal whose part was dropped.
void checkPlacement(const vw::Reconstruction& r, const vw::PlacementResult& placed) {
  if (placed.components.size() > r.components.size()) __builtin_trap();
  std::unordered_set<std::string> terminals;
  for (const auto& c : placed.components) {
    for (const auto& t : c->terminals) terminals.insert(t.id);
  }
  for (const auto& w : placed.wires) {
    if (!terminals.contains(w->fromTerminal) || !terminals.contains(w->toTerminal)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int STATUSES[] = {200, 201, 204, 299, 0, 302, 400, 429, 500, 503};
  // The first byte picks the status and the rest is the body: 14 % 10 = 4 selects status 0. An
  // empty input becomes 200 with an empty body.
  const int status = size > 0 ? STATUSES[data[0] % std::size(STATUSES)] : 200;
  // The empty case is kept apart because size - 1 would wrap round to a huge length.
  const std::string body(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
  static const vw::Circuit circuit = sampleCircuit();

  FixedTransport transport(status, body);
  const vw::ApiClient client{transport, "https://ai.example"};

  vw::AssistantStore store(client);
  store.sendChatMessage("hi", "summary");
  store.runAiDiagnosis("summary", {{"x", "info", "m", {}}});
  store.runCodeReview("void loop() {}");
  transport.flush();
  const auto& s = store.state();
  // After the flush each request has been answered, so a flag still set means that some status or
  // body left its feature waiting.
  if (s.chat.loading || s.diagnosis.loading || s.codeReview.loading) __builtin_trap();
  // The user's message stays in the chat either way: one entry when the request failed, two when a
  // reply was added.
  if (s.chat.value->size() != (s.chat.error ? 1u : 2u)) __builtin_trap();

  vw::ManualScheduler clock(1'700'000'000'000);
  vw::LiveNarration narration(client, clock);
  narration.setEnabled(true, circuit, std::make_shared<const vw::SolveResult>());
  vw::SolveResult lit;
  // The narration was enabled with an empty result. This one gives 0.01 to "d", the LED of
  // sampleCircuit, so there is a change to observe.
  lit.branchCurrents = {{"d", 0.01}};
  narration.observe(circuit, std::make_shared<const vw::SolveResult>(lit));
  transport.flush();
  if (narration.state().inFlight) __builtin_trap();

  // Both optionals stay empty until their callbacks run, which is how a callback that never came
  // is noticed below.
  std::optional<vw::ApiResult<vw::GenerateChallengeReply>> challenge;
  vw::apiGenerateChallenge(client, {"goal", "summary"}, [&](auto r) { challenge = std::move(r); });
  std::optional<vw::ApiResult<vw::Reconstruction>> photo;
  vw::apiReconstructCircuit(client, {"data:image/png;base64,"}, [&](auto r) { photo = std::move(r); });
  transport.flush();
  if (!challenge || !photo) __builtin_trap();
  if (challenge->ok() && challenge->value().challenge) {
    const auto& generated = *challenge->value().challenge;
    const auto result = vw::verifyChallenge(generated, circuit);
    // Each check needs its own result, even one that fails: three checks must give three results.
    if (result.checkResults.size() != generated.checks.size()) __builtin_trap();
    (void)vw::dumpJson(vw::toJson(result));
  }
  CountingIds ids;
  if (photo->ok()) checkPlacement(photo->value(), vw::placeReconstruction(photo->value(), ids, 0));

  // The body read directly as a challenge record and as a reconstruction record.
  if (auto json = vw::parseJson(body)) {
    // Reading the body directly reaches the record readers whatever status was picked.
    if (auto c = vw::challengeFromJson(*json)) {
      const auto result = vw::verifyChallenge(*c, circuit);
      // With no checks all_of is true, so such a challenge must count as passed.
      if (result.passed != std::all_of(result.checkResults.begin(), result.checkResults.end(),
                                       [](const vw::CheckResult& r) { return r.passed; })) {
        __builtin_trap();
      }
      // The written challenge only has to be readable again; its contents are not compared.
      if (!vw::challengeFromJson(*vw::parseJson(vw::dumpJson(vw::toJson(*c))))) __builtin_trap();
    }
    if (auto r = vw::reconstructionFromJson(*json)) checkPlacement(*r, vw::placeReconstruction(*r, ids, 0));
  }
  return 0;
}
