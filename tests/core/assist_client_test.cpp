// Tests of the service client, the assistant store and live narration over a scripted transport.
#include <gtest/gtest.h>

#include <memory>

#include "assist/api_client.h"
#include "assist/assistant_store.h"
#include "assist/live_narration.h"
#include "assist_fixture.h"
#include "circuit_fixture.h"
#include "state/scheduler.h"

namespace vw {
namespace {

using test::HeldTransport;

// These tests run the AI service client, the assistant store and live narration without a network.
// An ApiClient is given a ScriptedTransport, which records the requests and holds their callbacks
// until the test calls reply or failTransport. The oldest waiting request is answered first, while
// the recorded list keeps growing, so body(i) and requests[i] still find a request after its
// answer. Error texts and narration events are checked from tables, as they need no transport.
// Narration also takes a ManualScheduler, so time moves just when a test advances it.
constexpr const char* BASE = "https://ai.example";

TEST(ApiRequest, AddsContentTypeOnlyWhenABodyHasNone) {
  const struct {
    std::vector<HttpHeader> given;
    bool body;
    std::vector<HttpHeader> sent;
  } cases[] = {
      {{}, true, {{"Content-Type", "application/json"}}},
      {{{"content-TYPE", "text/plain"}}, true, {{"content-TYPE", "text/plain"}}},
      {{{"X-Trace", "1"}}, true, {{"X-Trace", "1"}, {"Content-Type", "application/json"}}},
      {{}, false, {}},
      {{{"Content-Typo", "x"}}, true, {{"Content-Typo", "x"}, {"Content-Type", "application/json"}}},
  };
  for (const auto& c : cases) {
    HeldTransport transport;
    ApiRequestOptions options{"POST", c.given, c.body ? std::optional<std::string>("{}") : std::nullopt};
    apiRequest(ApiClient{transport, BASE}, "/api/ai/chat", options, nullptr);
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].headers, c.sent);
    EXPECT_EQ(transport.requests[0].url, "https://ai.example/api/ai/chat");
  }
}

TEST(ApiRequest, DecodesRepliesAndFailures) {
  struct Case {
    const char* name;
    std::optional<int> status;  // nothing: the transport failed
    const char* body;
    std::optional<ApiError> error;
    const char* record;  // on success
  };
  const Case cases[] = {
      {"rate limited", 429, R"({"error":"rate_limited"})", ApiError{429, "rate_limited"}, nullptr},
      {"HTML 500", 500, "<html><body>Internal Server Error</body></html>", ApiError{500, "request_failed"}, nullptr},
      {"numeric error", 400, R"({"error":42})", ApiError{400, "request_failed"}, nullptr},
      {"redirect is no success", 302, "", ApiError{302, "request_failed"}, nullptr},
      {"empty 200", 200, "", std::nullopt, "{}"},
      {"array 200", 204, "[1,2]", std::nullopt, "{}"},
      {"success", 299, R"({"reply":"hi","error":"ignored"})", std::nullopt, R"({"reply":"hi","error":"ignored"})"},
  };
  for (const auto& c : cases) {
    HeldTransport transport;
    std::optional<ApiResult<Json>> got;
    apiRequest(ApiClient{transport, BASE}, "/p", {}, [&](ApiResult<Json> r) { got = std::move(r); });
    EXPECT_FALSE(got) << "replies arrive through the transport, later";
    transport.reply(*c.status, c.body);
    ASSERT_TRUE(got) << c.name;
    if (c.error) {
      ASSERT_TRUE(!got->ok()) << c.name;
      const ApiError* e = asApiError(got->error());
      ASSERT_TRUE(e) << c.name;
      EXPECT_EQ(*e, *c.error) << c.name;
      EXPECT_EQ(e->message(), c.error->code);
    } else {
      ASSERT_TRUE(got->ok()) << c.name;
      EXPECT_EQ(dumpJson(**got), c.record) << c.name;
    }
  }

  HeldTransport transport;
  std::optional<ApiResult<Json>> got;
  apiRequest(ApiClient{transport, BASE}, "/p", {}, [&](ApiResult<Json> r) { got = std::move(r); });
  transport.failTransport("URL outside the allowed scope");
  ASSERT_TRUE(got && !got->ok());
  EXPECT_FALSE(asApiError(got->error()));
}

// The callback must run exactly once however the transport behaves. Callers move the result into
// their state, so a second answer would overwrite the first with a failure.
TEST(ApiRequest, SurvivesTransportsThatMisbehave) {
  // Answers twice, and throws from send.
  struct Twice final : HttpTransport {
    void send(HttpRequest, std::function<void(Expected<HttpResponse>)> done) override {
      // Both answers come before send has returned, so the guard against a second call must
      // already be in place when send is called. The 200 wins and the 500 is ignored.
      done(HttpResponse{200, "{}"});
      done(HttpResponse{500, "{}"});
    }
  } twice;
  int calls = 0;
  apiRequest(ApiClient{twice, BASE}, "/p", {}, [&](ApiResult<Json> r) {
    ++calls;
    EXPECT_TRUE(r.ok());
  });
  EXPECT_EQ(calls, 1);

  struct Throwing final : HttpTransport {
    void send(HttpRequest, std::function<void(Expected<HttpResponse>)>) override { throw std::runtime_error("boom"); }
  } throwing;
  // An exception from send does not reach the caller of apiRequest. It becomes a TransportError
  // with the exception's what() text and takes the same path as a failed connection, so a caller
  // has one place to handle failures.
  std::optional<ApiResult<Json>> got;
  apiRequest(ApiClient{throwing, BASE}, "/p", {}, [&](ApiResult<Json> r) { got = std::move(r); });
  ASSERT_TRUE(got && !got->ok());
  EXPECT_EQ(std::get<TransportError>(got->error()).message, "boom");
}

// The text depends on the failure and on the feature that shows it. Rate limiting and lost
// connections read the same in chat, challenge and photo, while narration has its own wording.
// "ai_invalid_response" has a text of its own just for photos, where a clearer picture can help;
// for a challenge it reads like the other server failures.
TEST(ApiErrorTexts, EachFeatureHasItsColumn) {
  const ApiFailure rate = ApiError{429, "rate_limited"}, unavailable = ApiError{503, "ai_unavailable"},
                   invalid = ApiError{502, "ai_invalid_response"}, other = ApiError{500, "request_failed"},
                   offline = TransportError{"no route"};
  const std::string tooMany = "You've sent a lot of requests -- wait a moment and try again.";
  const std::string unreachable = "Could not reach the AI assistant. Check your connection and try again.";
  const struct {
    // A reference is enough because the failures are locals declared before the table and outlive
    // it.
    const ApiFailure& failure;
    std::string chat, challenge, photo, narration;
  } rows[] = {
      {rate, tooMany, tooMany, tooMany, "Narrating too fast -- I'll catch the next change instead."},
      {unavailable, "The AI assistant is temporarily unavailable. Please try again shortly.",
       "Could not generate a challenge right now. Please try again.",
       "Could not reconstruct a circuit from that photo. Please try again.", "Could not narrate that change."},
      {invalid, "Something went wrong talking to the AI assistant.",
       "Could not generate a challenge right now. Please try again.",
       "The AI's response couldn't be understood. Try a clearer photo.", "Could not narrate that change."},
      {other, "Something went wrong talking to the AI assistant.",
       "Could not generate a challenge right now. Please try again.",
       "Could not reconstruct a circuit from that photo. Please try again.", "Could not narrate that change."},
      {offline, unreachable, unreachable, unreachable, "Could not narrate that change."},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(aiErrorMessage(r.failure), r.chat);
    EXPECT_EQ(challengeErrorMessage(r.failure), r.challenge);
    EXPECT_EQ(photoErrorMessage(r.failure), r.photo);
    EXPECT_EQ(narrationErrorMessage(r.failure), r.narration);
  }
}

TEST(Endpoints, SendTheirMembersInOrderAndReadTheirReplies) {
  HeldTransport transport;
  const ApiClient client{transport, BASE};
  std::optional<ApiResult<GenerateChallengeReply>> challenge;
  apiGenerateChallenge(client, {"light an LED", "S"}, [&](auto r) { challenge = std::move(r); });
  std::optional<ApiResult<Reconstruction>> photo;
  apiReconstructCircuit(client, {"data:image/png;base64,AAAA"}, [&](auto r) { photo = std::move(r); });
  std::optional<ApiResult<Reconstruction>> badPhoto;
  apiReconstructCircuit(client, {"data:image/png;base64,AAAA"}, [&](auto r) { badPhoto = std::move(r); });

  EXPECT_EQ(transport.requests[0].url, "https://ai.example/api/ai/generate-challenge");
  EXPECT_EQ(*transport.requests[0].body, R"({"goal":"light an LED","circuitSummary":"S"})");
  EXPECT_EQ(transport.requests[1].url, "https://ai.example/api/ai/reconstruct-circuit");
  EXPECT_EQ(*transport.requests[1].body, R"({"imageDataUrl":"data:image/png;base64,AAAA"})");
  EXPECT_EQ(transport.requests[1].method, "POST");

  transport.reply(200, R"({"challenge":{"title":"T","goal":"G","checks":"many"}})");
  transport.reply(200, R"({"components":[{"id":"a","type":"led"}],"notes":"n"})");
  transport.reply(200, R"({"components":"two LEDs"})");
  const auto& gen = **challenge;
  EXPECT_FALSE(gen.challenge);
  EXPECT_EQ(gen.challengeError, "challenge.checks is not a list");
  EXPECT_EQ((*photo)->components.size(), 1u);
  EXPECT_EQ(photoErrorMessage(badPhoto->error()), "The AI's response couldn't be understood. Try a clearer photo.");
}

struct AssistantStoreTest : ::testing::Test {
  HeldTransport transport;
  AssistantStore store{ApiClient{transport, BASE}};

  // Returns a copy, so a list taken earlier does not change with the store. The value is expected
  // to be present even after Clear, as an empty list.
  std::vector<ChatMessage> chat() const { return *store.state().chat.value; }
};

// The user's message joins the conversation when it is sent, not when it is answered, and a
// failure does not take it back. The conversation can therefore hold two user messages in a row,
// as it does after the 500.
TEST_F(AssistantStoreTest, ChatAppendsTheAnswerOrKeepsTheUnansweredMessage) {
  store.sendChatMessage("Why is my LED dark?", "S1");
  EXPECT_TRUE(store.state().chat.loading);
  EXPECT_EQ(transport.body(0).dump(), R"({"messages":[{"role":"user","content":"Why is my LED dark?"}],"circuitSummary":"S1"})");
  transport.reply(500, "oops");
  EXPECT_FALSE(store.state().chat.loading);
  EXPECT_EQ(store.state().chat.error, "Something went wrong talking to the AI assistant.");
  EXPECT_EQ(chat(), (std::vector<ChatMessage>{{"user", "Why is my LED dark?"}}));

  // Sending clears the error of the previous attempt at once, before the new answer is known.
  store.sendChatMessage("Hello?", "S2");
  EXPECT_FALSE(store.state().chat.error);
  EXPECT_EQ(transport.body(1)["messages"].size(), 2u) << "the unanswered message is sent again";
  transport.reply(200, R"({"reply":"Add a resistor."})");
  EXPECT_EQ(chat(), (std::vector<ChatMessage>{
                        {"user", "Why is my LED dark?"}, {"user", "Hello?"}, {"assistant", "Add a resistor."}}));

  store.sendChatMessage("And now?", "S3");
  // A 200 with unreadable text decodes to {}, so the request counts as answered and the turn is
  // closed with an empty answer instead of an error.
  transport.reply(200, "not json at all");
  EXPECT_EQ(chat().back(), (ChatMessage{"assistant", ""})) << "a reply without `reply` appends an empty answer";

  // The boards' sketches go after the summary, so that the service can run them.
  store.sendChatMessage("How fast?", "S4", {{"board", "void loop() {}"}});
  EXPECT_EQ(transport.body(3)["sketches"].dump(), R"([{"boardId":"board","code":"void loop() {}"}])");
  // back() is the last member of the request object, so this line fixes the position of `sketches`
  // and the line above its content.
  EXPECT_EQ(transport.body(3).back().dump(), transport.body(3)["sketches"].dump());
}

// The answer is appended to the conversation as it stood when the request was sent, not to the one
// on screen. With "first", "one" and "second" sent and then cleared, the reply "two" brings back
// those three messages and adds itself as the fourth. A change that appended to the current list
// would leave a lone answer without its question.
TEST_F(AssistantStoreTest, ClearWhilePendingRestoresTheConversationWithTheAnswer) {
  store.sendChatMessage("first", "S");
  transport.reply(200, R"({"reply":"one"})");
  store.sendChatMessage("second", "S");
  store.clearChat();
  EXPECT_TRUE(chat().empty());
  EXPECT_TRUE(store.state().chat.loading) << "Clear leaves the request running";
  transport.reply(200, R"({"reply":"two"})");
  EXPECT_EQ(chat(), (std::vector<ChatMessage>{{"user", "first"}, {"assistant", "one"}, {"user", "second"}, {"assistant", "two"}}));

  // A failure after Clear leaves the conversation cleared.
  store.sendChatMessage("third", "S");
  store.clearChat();
  transport.reply(429, R"({"error":"rate_limited"})");
  EXPECT_TRUE(chat().empty());
  EXPECT_EQ(store.state().chat.error, "You've sent a lot of requests -- wait a moment and try again.");
}

// Both features keep one result each. A new run drops the old value or error when it starts, so a
// stale explanation never stands beside a running request. The two share one transport, which is
// why the first code review is found at index 2, after two diagnoses.
TEST_F(AssistantStoreTest, DiagnosisAndReviewClearTheOldResultThenLandTheNewOne) {
  const std::vector<Finding> findings = {{"short-b", "error", "battery is short-circuited", {"b"}}};
  store.runAiDiagnosis("S", findings);
  EXPECT_TRUE(store.state().diagnosis.loading);
  // A finding is sent with its severity and message alone; its id and component ids stay in the
  // program.
  EXPECT_EQ(transport.body(0).dump(),
            R"({"circuitSummary":"S","findings":[{"severity":"error","message":"battery is short-circuited"}]})");
  transport.reply(200, R"({"explanation":"Your battery is shorted."})");
  EXPECT_EQ(store.state().diagnosis.value, "Your battery is shorted.");
  EXPECT_FALSE(store.state().diagnosis.loading);

  // An empty list is sent as [] and not left out, so the service can tell that the rules found
  // nothing.
  store.runAiDiagnosis("S", {});
  EXPECT_FALSE(store.state().diagnosis.value);
  EXPECT_EQ(transport.body(1)["findings"].dump(), "[]");
  transport.reply(503, R"({"error":"ai_unavailable"})");
  EXPECT_EQ(store.state().diagnosis.error, "The AI assistant is temporarily unavailable. Please try again shortly.");
  EXPECT_FALSE(store.state().diagnosis.loading);

  // Empty code is still sent. The summary is optional here: without one the body has no
  // `circuitSummary` member, and with one the member follows the code.
  store.runCodeReview("");
  EXPECT_EQ(*transport.requests[2].body, R"({"code":""})");
  EXPECT_TRUE(store.state().codeReview.loading);
  transport.failTransport("offline");
  EXPECT_EQ(store.state().codeReview.error, "Could not reach the AI assistant. Check your connection and try again.");
  store.runCodeReview("void loop() {}", "S");
  EXPECT_EQ(*transport.requests[3].body, R"({"code":"void loop() {}","circuitSummary":"S"})");
  EXPECT_FALSE(store.state().codeReview.error);
  transport.reply(200, R"({"review":"Looks fine."})");
  EXPECT_EQ(store.state().codeReview.value, "Looks fine.");
  EXPECT_FALSE(store.state().codeReview.loading);
}

TEST(AssistantStoreLifetime, RepliesAfterTheStoreIsGoneAreDropped) {
  HeldTransport transport;
  auto store = std::make_unique<AssistantStore>(ApiClient{transport, BASE});
  store->sendChatMessage("hi", "S");
  store.reset();
  EXPECT_TRUE(transport.reply(200, R"({"reply":"late"})"));
}

// --- Live narration ---

TEST(NarrationEvents, OnOffFindingsAndSolverStateInOrder) {
  const Circuit circuit =
      test::CircuitBuilder().add("led", "d").add("motor", "m").add("buzzer", "z").add("resistor", "r").build();
  const auto& parts = *circuit.components;
  const struct {
    const char* name;
    SolveResult previous, current;
    std::vector<std::string> events;
  } cases[] = {
      {"LED 0 to 5 mA", test::solvedWith({{"d", 0}}), test::solvedWith({{"d", 0.005}}), {"LED (d) turned on."}},
      {"motor at 0.8 mA is off", test::solvedWith({}), test::solvedWith({{"m", 0.0008}}), {}},
      {"buzzer above 0.6 mA, reversed", test::solvedWith({}), test::solvedWith({{"z", -0.0007}}), {"Buzzer (z) turned on."}},
      {"LED at 0.4 mA exactly is off", test::solvedWith({{"d", 0.005}}), test::solvedWith({{"d", 0.0004}}),
       {"LED (d) turned off."}},
      {"resistors never turn on", test::solvedWith({}), test::solvedWith({{"r", 1}}), {}},
      {"stops solving", test::solvedWith({}), test::failedSolve("Boom"), {"Circuit stopped solving: Boom."}},
      {"stops without a reason", test::solvedWith({}), test::failedSolve(std::nullopt),
       {"Circuit stopped solving: unknown error."}},
      {"solves again", test::failedSolve("Boom"), test::solvedWith({}), {"Circuit is solving again."}},
  };
  for (const auto& c : cases) EXPECT_EQ(narrationEvents(parts, c.previous, c.current, {}, {}), c.events) << c.name;

  // Findings are matched by message, not by id or severity: "kept" changes both and gives no
  // event. New findings are listed before resolved ones. The two equal solve results add no events
  // of their own.
  const std::vector<Finding> before = {{"a", "warning", "kept", {}}, {"b", "info", "gone", {}}};
  const std::vector<Finding> after = {{"a2", "error", "kept", {}}, {"c", "warning", "fresh", {}}};
  EXPECT_EQ(narrationEvents(parts, SolveResult{}, SolveResult{}, before, after),
            (std::vector<std::string>{"New warning: fresh", "Resolved: gone"}));
}

struct NarrationTest : ::testing::Test {
  HeldTransport transport;
  ManualScheduler clock{1'700'000'000'000};
  LiveNarration narration{ApiClient{transport, BASE}, clock};
  Circuit circuit = test::CircuitBuilder().add("led", "d").build();

  // Each call makes a new SolveResult object, so narration gets a fresh result even when the
  // current is the same as before. That matters because a waiting batch is sent from observe and
  // not by a timer.
  void observe(double amps) { narration.observe(circuit, std::make_shared<const SolveResult>(test::solvedWith({{"d", amps}}))); }
  std::vector<std::string> sentEvents(size_t i) const {
    std::vector<std::string> events;
    const Json body = transport.body(i);
    for (const auto& e : body["events"]) events.push_back(e.get<std::string>());
    return events;
  }
};

// With the first send at 0 ms, the "off" event is seen at 1000 ms and waits. Fourteen steps of 200
// ms lead to 3800 ms, 199 more to 3999 ms, still too early, and one more to 4000 ms, where the
// batch goes. The interval is thus inclusive at its end.
TEST_F(NarrationTest, BatchesChangesSoThatAtMostOneRequestGoesPer4000Ms) {
  narration.setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  EXPECT_TRUE(transport.requests.empty()) << "enabling takes a snapshot without events";

  observe(0.005);  // the first change goes at once
  ASSERT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(sentEvents(0), std::vector<std::string>{"LED (d) turned on."});
  EXPECT_EQ(transport.body(0)["circuitSummary"], "1 component(s):\n- LED (id d), value: red, terminals on nodes: n0, n1");
  EXPECT_TRUE(narration.state().narrating);
  transport.reply(200, R"({"narration":"The LED lit up."})");
  EXPECT_EQ(narration.state().narration, "The LED lit up.");
  EXPECT_FALSE(narration.state().inFlight);

  clock.advance(1000);
  observe(0);  // the second waits
  EXPECT_EQ(transport.requests.size(), 1u);
  // Repeating the same current adds no events. The calls just give narration a chance to send, so
  // the batch that finally goes still holds one event.
  for (int i = 0; i < 14; ++i) {
    clock.advance(200);
    observe(0);
  }
  EXPECT_EQ(transport.requests.size(), 1u) << "3800 ms after the first send";
  clock.advance(199);
  observe(0);
  EXPECT_EQ(transport.requests.size(), 1u);
  clock.advance(1);
  observe(0);  // the first solve result at least 4000 ms after the send
  ASSERT_EQ(transport.requests.size(), 2u);
  EXPECT_EQ(sentEvents(1), std::vector<std::string>{"LED (d) turned off."});
  // When each event was seen, for how fast a part blinks.
  EXPECT_EQ(transport.body(0)["eventTimesMs"], Json::array({1'700'000'000'000.0}));
  // The time is 1000 ms after the start, when the change was observed, and not 4000 ms, when the
  // batch was sent. Using the send time would make the changes in one batch look simultaneous.
  EXPECT_EQ(transport.body(1)["eventTimesMs"], Json::array({1'700'000'001'000.0}));
}

// Two conditions hold a batch back: less than 4000 ms since the last send, and a request without
// an answer. At 5000 ms the first is met, so it is the open request alone that keeps the event
// waiting.
TEST_F(NarrationTest, EventsWaitWhileARequestIsInFlightAndFailedBatchesAreDropped) {
  narration.setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  observe(0.005);
  clock.advance(5000);
  observe(0);
  EXPECT_EQ(transport.requests.size(), 1u) << "one request in flight at a time";
  EXPECT_EQ(narration.state().pendingEvents, std::vector<std::string>{"LED (d) turned off."});
  // The failure belongs to the batch with "turned on", which is lost. The event that was pending
  // meanwhile is in no batch yet, so it survives and goes with the next solve result.
  transport.reply(429, R"({"error":"rate_limited"})");
  EXPECT_EQ(narration.state().error, "Narrating too fast -- I'll catch the next change instead.");
  EXPECT_FALSE(narration.state().narrating);

  // No new solve result: pending events stay unsent.
  clock.advance(5000);
  EXPECT_EQ(transport.requests.size(), 1u);
  observe(0);
  ASSERT_EQ(transport.requests.size(), 2u);
  EXPECT_EQ(sentEvents(1), std::vector<std::string>{"LED (d) turned off."});
  EXPECT_FALSE(narration.state().error) << "sending clears the error";
  transport.reply(500, "<html>");
  EXPECT_EQ(narration.state().error, "Could not narrate that change.");

  clock.advance(5000);
  // The batch that got the 500 held "turned off". Just the new change is sent now, so old events
  // do not pile up while the service is failing.
  observe(0.005);
  ASSERT_EQ(transport.requests.size(), 3u);
  EXPECT_EQ(sentEvents(2), std::vector<std::string>{"LED (d) turned on."}) << "the failed batch is not sent again";
}

// Switching off and on again must not get round the limit. The pending event and the previous
// result go, but the time of the last send stays: sent at 0 ms, enabled again at 1000 ms, so the
// new event waits until 4000 ms.
TEST_F(NarrationTest, DisablingForgetsTheSnapshotButNotTheLastSend) {
  narration.setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  observe(0.005);
  transport.reply(200, "{}");
  EXPECT_FALSE(narration.state().narration) << "a reply without `narration` leaves none";
  observe(0);
  EXPECT_EQ(narration.state().pendingEvents.size(), 1u);

  // No solve result is needed to disable, so null is passed. Without the old snapshot, changes
  // made while narration is off are not reported later.
  narration.setEnabled(false, circuit, nullptr);
  EXPECT_TRUE(narration.state().pendingEvents.empty());
  EXPECT_FALSE(narration.state().previousSolveResult);

  clock.advance(1000);
  narration.setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  observe(0.005);
  EXPECT_EQ(transport.requests.size(), 1u) << "re-enabling within 4000 ms of a send delays the batch";
  clock.advance(3000);
  observe(0.005);
  EXPECT_EQ(transport.requests.size(), 2u);
}

TEST(NarrationLifetime, ARequestInFlightWhenTheDialogClosesHasNoEffect) {
  HeldTransport transport;
  ManualScheduler clock{0};
  const Circuit circuit = test::CircuitBuilder().add("led", "d").build();
  auto narration = std::make_unique<LiveNarration>(ApiClient{transport, BASE}, clock);
  narration->setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  narration->observe(circuit, std::make_shared<const SolveResult>(test::solvedWith({{"d", 1}})));
  ASSERT_EQ(transport.waiting(), 1u) << "the first batch goes at once, whatever the clock reads";
  narration.reset();
  EXPECT_TRUE(transport.reply(200, R"({"narration":"late"})"));
}

}  // namespace
}  // namespace vw
