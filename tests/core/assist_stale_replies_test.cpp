// Replies about a circuit that changed while they were on their way: dropped, and asked again once while their view is open.
#include <gtest/gtest.h>

#include <functional>

#include "assist/assistant_store.h"
#include "assist/circuit_replies.h"
#include "assist/live_narration.h"
#include "assist_fixture.h"
#include "circuit_fixture.h"
#include "state_fixture.h"

namespace vw {
namespace {

using test::HeldTransport;

// One kind of request about the circuit, as its view makes it: with a summary naming the circuit it was made for.
struct Topic {
  const char* name;
  std::string topic;
  std::function<void(AssistantStore&, const std::string& summary)> ask;
  std::function<std::string(const std::string& text)> reply;  // the service's answer with the text
  std::function<bool(const AssistantState&)> loading;
  std::function<std::string(const AssistantState&)> shown;  // the text of the answer shown
};

struct StaleRepliesTest : test::StoreFixture {
  HeldTransport transport;
  AssistantStore assistant{ApiClient{transport, "https://ai.example"}};
  int edits = 0;

  StaleRepliesTest() {
    store->initProjects();
    assistant.setCircuitSource([this] { return state().circuit(); });
  }
  // The summary a view would build now: it names the circuit by its count of parts.
  std::string summaryNow() const { return "parts: " + std::to_string(state().components->size()); }
  void edit() { store->addComponent("resistor", 40.0 * ++edits, 0); }
};

const std::vector<Topic>& topics() {
  static const std::vector<Topic> list{
      {"chat", AssistantStore::CHAT_TOPIC,
       [](AssistantStore& a, const std::string& summary) {
         if (a.state().chat.value->empty()) a.sendChatMessage("why?", summary);
         else a.askChatAgain(summary);
       },
       [](const std::string& text) { return R"({"reply":")" + text + "\"}"; },
       [](const AssistantState& s) { return s.chat.loading; },
       [](const AssistantState& s) { return s.chat.value->back().role == "assistant" ? s.chat.value->back().content : ""; }},
      {"explanation", AssistantStore::DIAGNOSIS_TOPIC,
       [](AssistantStore& a, const std::string& summary) { a.runAiDiagnosis(summary, {}); },
       [](const std::string& text) { return R"({"explanation":")" + text + "\"}"; },
       [](const AssistantState& s) { return s.diagnosis.loading; },
       [](const AssistantState& s) { return s.diagnosis.value.value_or(""); }},
      {"review", AssistantStore::codeReviewTopic("c/board"),
       [](AssistantStore& a, const std::string& summary) { a.runCodeReview("void loop() {}", summary, "c/board"); },
       [](const std::string& text) { return R"({"review":")" + text + "\"}"; },
       [](const AssistantState& s) { return s.codeReview.loading; },
       [](const AssistantState& s) { return s.codeReview.value.value_or(""); }},
      {"challenge", AssistantStore::CHALLENGE_TOPIC,
       [](AssistantStore& a, const std::string& summary) {
         a.setChallengeGoal("light an LED");
         a.generateChallenge(summary);
       },
       [](const std::string& text) { return R"({"challenge":{"title":")" + text + R"(","goal":"Light it","checks":[]}})"; },
       [](const AssistantState& s) { return s.challengeDialog.challenge.loading; },
       [](const AssistantState& s) { return s.challengeDialog.challenge.value ? s.challengeDialog.challenge.value->title : ""; }},
  };
  return list;
}

TEST_F(StaleRepliesTest, AReplyToAnotherCircuitIsDroppedAndAskedAgainOnceWhileItsViewIsOpen) {
  for (const Topic& t : topics()) {
    SCOPED_TRACE(t.name);
    int answers = 0;
    // Answers the oldest request with a text of its own; returns that text.
    const auto answer = [&] {
      const std::string text = "answer " + std::to_string(++answers);
      transport.reply(200, t.reply(text));
      return text;
    };
    std::string reply;  // the text of the last answer, taken before what is shown is read
    Subscription view = assistant.replies().openView(t.topic, [&] { t.ask(assistant, summaryNow()); });
    const size_t sent = transport.requests.size();
    t.ask(assistant, summaryNow());
    ASSERT_EQ(transport.waiting(), 1u);
    // The circuit changes while the request is on its way: its reply is dropped and the request made again
    // about the circuit as it is now.
    edit();
    reply = answer();
    EXPECT_NE(t.shown(assistant.state()), reply);
    EXPECT_TRUE(t.loading(assistant.state()));
    ASSERT_EQ(transport.waiting(), 1u);
    ASSERT_EQ(transport.requests.size(), sent + 2);
    EXPECT_EQ(transport.body(sent + 1)["circuitSummary"], summaryNow());
    // Once only: the repeat's reply to a circuit changed again is dropped too, and nothing is asked.
    edit();
    reply = answer();
    EXPECT_NE(t.shown(assistant.state()), reply);
    EXPECT_FALSE(t.loading(assistant.state()));
    EXPECT_EQ(transport.waiting(), 0u);

    // A new solve alone (a sketch running) or a new selection changes nothing: the reply shows.
    t.ask(assistant, summaryNow());
    store->tickSimulation(100);
    store->selectComponent(std::nullopt);
    reply = answer();
    EXPECT_EQ(t.shown(assistant.state()), reply);
    EXPECT_FALSE(t.loading(assistant.state()));

    // With its view closed the reply is dropped and not asked again.
    view.unsubscribe();
    t.ask(assistant, summaryNow());
    edit();
    reply = answer();
    EXPECT_NE(t.shown(assistant.state()), reply);
    EXPECT_FALSE(t.loading(assistant.state()));
    EXPECT_EQ(transport.waiting(), 0u);
    // The circuit of another project counts as another circuit too.
    view = assistant.replies().openView(t.topic, [&] { t.ask(assistant, summaryNow()); });
    t.ask(assistant, summaryNow());
    ASSERT_TRUE(store->openExample("blink"));
    reply = answer();
    EXPECT_NE(t.shown(assistant.state()), reply);
    ASSERT_EQ(transport.waiting(), 1u);
    reply = answer();
    EXPECT_EQ(t.shown(assistant.state()), reply);
    if (t.topic == AssistantStore::CHALLENGE_TOPIC) assistant.closeChallengeDialog();
  }
}

TEST_F(StaleRepliesTest, AReviewLandsOnlyForTheLatestRequestAndNamesItsBoard) {
  assistant.runCodeReview("a", "S", "c1/board");
  EXPECT_EQ(assistant.state().codeReviewBoard, "c1/board");
  assistant.runCodeReview("b", "S", "c2/board");  // another project's board, while the first is on its way
  transport.reply(200, R"({"review":"first"})");
  EXPECT_FALSE(assistant.state().codeReview.value);
  EXPECT_TRUE(assistant.state().codeReview.loading);
  transport.reply(200, R"({"review":"second"})");
  EXPECT_EQ(assistant.state().codeReview.value, "second");
  EXPECT_EQ(assistant.state().codeReviewBoard, "c2/board");
}

TEST(LiveNarrationReplies, ANarrationOfAChangedCircuitIsDroppedAndItsEventsSentAgainOnce) {
  HeldTransport transport;
  ManualScheduler clock{1'700'000'000'000};
  Circuit circuit = test::CircuitBuilder().add("led", "d").build();
  LiveNarration narration{ApiClient{transport, "https://ai.example"}, clock};
  narration.setCircuitSource([&] { return circuit; });
  const auto observe = [&](double amps) {
    narration.observe(circuit, std::make_shared<const SolveResult>(test::solvedWith({{"d", amps}})));
  };
  narration.setEnabled(true, circuit, std::make_shared<const SolveResult>(test::solvedWith({})));
  observe(0.01);
  ASSERT_EQ(transport.waiting(), 1u);
  circuit = test::CircuitBuilder().add("led", "d").add("resistor", "r").build();
  transport.reply(200, R"({"narration":"The LED lit up."})");
  EXPECT_FALSE(narration.state().narration);
  ASSERT_EQ(transport.waiting(), 1u);
  EXPECT_EQ(transport.body(1)["events"], transport.body(0)["events"]);
  EXPECT_NE(transport.body(1)["circuitSummary"], transport.body(0)["circuitSummary"]);
  EXPECT_TRUE(narration.state().narrating);
  transport.reply(200, R"({"narration":"The LED lit up."})");
  EXPECT_EQ(narration.state().narration, "The LED lit up.");
  EXPECT_FALSE(narration.state().narrating);
}

TEST(CircuitReplies, TheSameComponentsAndWiresAreTheSameRecords) {
  const Circuit a = test::CircuitBuilder().add("battery").add("resistor").loop({0, 1}).build();
  Circuit b(std::make_shared<const ComponentList>(*a.components), std::make_shared<const WireList>(*a.wires));
  EXPECT_TRUE(sameComponentsAndWires(a, b));  // new lists of the same records
  b.scope = std::make_shared<const ScopeTraceList>(ScopeTraceList{{"r", ScopeQuantity::Current, std::nullopt}});
  EXPECT_TRUE(sameComponentsAndWires(a, b));
  const Circuit c = test::CircuitBuilder().add("battery").add("resistor").loop({0, 1}).build();
  EXPECT_FALSE(sameComponentsAndWires(a, c));  // equal content, other records: edited since
  EXPECT_FALSE(sameComponentsAndWires(a, Circuit(a.components, emptyWireList())));
}

}  // namespace
}  // namespace vw
