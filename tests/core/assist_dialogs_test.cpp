// The Challenge and Import from Photo dialogs driven through the assistant store, on a scripted transport.
#include <gtest/gtest.h>

#include "assist/assistant_store.h"
#include "assist_fixture.h"
#include "state_fixture.h"

namespace vw {
namespace {

using test::HeldTransport;

// These tests drive the challenge and photo dialogs as a user would, through calls on the
// AssistantStore, and read the result from its dialog state. Requests stop in a ScriptedTransport
// until the test answers them, oldest first, which allows a dialog to be closed or used again
// while a reply is on its way. The circuit itself lives in the fixture's separate store: verifying
// a challenge reads a circuit from it, and importing a photo writes to it.
const char* const CONNECTION = "Could not reach the AI assistant. Check your connection and try again.";
const char* const RATE_LIMITED = "You've sent a lot of requests -- wait a moment and try again.";
// One check: the first LED carries more than 1 mA.
const char* const LED_CHALLENGE = R"({"challenge":{"title":"Glow","goal":"Light it","checks":[{"description":"LED lit",
  "switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current",
  "comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]}})";

struct DialogsTest : test::StoreFixture {
  HeldTransport transport;
  AssistantStore assistant{ApiClient{transport, "https://ai.example"}};

  DialogsTest() { store->initProjects(); }
  const ChallengeDialogState& challenge() const { return assistant.state().challengeDialog; }
  const PhotoDialogState& photo() const { return assistant.state().photoDialog; }
  // A battery, a resistor and an LED in one loop: the LED is lit.
  void buildLitLed() {
    const std::string battery = store->addComponent("battery", 200, 200), resistor = store->addComponent("resistor", 400, 200),
                      led = store->addComponent("led", 600, 200);
    // Reads the current components at each call, because terminals are known to the store by their
    // own ids and not by position. An unknown component gives an empty id.
    const auto terminal = [&](const std::string& id, size_t i) {
      for (const auto& c : *state().components)
        if (c->id == id) return c->terminals.at(i).id;
      return std::string();
    };
    // The wires close the ring battery, resistor, LED and back. The LED's terminal 0 faces the
    // resistor, and this direction lets it conduct; the challenge check needs more than 1 mA
    // through it.
    store->addWire(terminal(battery, 1), terminal(resistor, 0));
    store->addWire(terminal(resistor, 1), terminal(led, 0));
    store->addWire(terminal(led, 1), terminal(battery, 0));
  }
};

// A request needs a goal that is not blank and no other generation running. canGenerateChallenge
// reports this, and generateChallenge applies the same conditions itself, so calling it too early
// does nothing.
TEST_F(DialogsTest, ChallengeGeneratesForTheTrimmedGoalAndKeepsThePreviousOneOnFailure) {
  EXPECT_FALSE(assistant.canGenerateChallenge());
  assistant.generateChallenge("S");
  EXPECT_EQ(transport.waiting(), 0u);  // no goal, no request
  assistant.setChallengeGoal("  light an LED \n");
  ASSERT_TRUE(assistant.canGenerateChallenge());
  assistant.generateChallenge("S1");
  EXPECT_TRUE(challenge().challenge.loading);
  EXPECT_FALSE(assistant.canGenerateChallenge());
  assistant.generateChallenge("S1");  // one at a time
  ASSERT_EQ(transport.waiting(), 1u);
  EXPECT_EQ(transport.body(0)["goal"], "light an LED");
  EXPECT_EQ(transport.body(0)["circuitSummary"], "S1");
  transport.reply(200, LED_CHALLENGE);
  ASSERT_TRUE(challenge().challenge.value);
  EXPECT_EQ(challenge().challenge.value->title, "Glow");
  EXPECT_FALSE(challenge().challenge.loading);

  assistant.verifyChallenge(state().circuit());  // no LED yet
  // A circuit without the LED gives a verdict of "not passed". That is different from having no
  // verification, which means that none was made.
  ASSERT_TRUE(challenge().verification);
  EXPECT_FALSE(challenge().verification->passed);
  buildLitLed();
  assistant.verifyChallenge(state().circuit());
  EXPECT_TRUE(challenge().verification->passed);

  // A new generation drops the verification; failures keep the challenge and show their text.
  const struct {
    int status;
    const char* body;
    const char* error;
  } failures[] = {{429, R"({"error":"rate_limited"})", RATE_LIMITED},
                  {500, R"({"error":"ai_invalid_response"})", "Could not generate a challenge right now. Please try again."},
                  {200, R"({"note":"no challenge"})", "Could not generate a challenge right now. Please try again."}};
  // The third row is a 200 without a challenge, which counts as a failure just like an error
  // status. The old verdict goes as soon as a generation starts, while the old challenge stays
  // through each failure, so the user does not lose a working one.
  for (const auto& failure : failures) {
    assistant.generateChallenge("S2");
    EXPECT_FALSE(challenge().verification);
    transport.reply(failure.status, failure.body);
    EXPECT_EQ(challenge().challenge.error, failure.error);
    EXPECT_EQ(challenge().challenge.value->title, "Glow");
  }
  assistant.generateChallenge("S2");
  transport.failTransport("refused");
  EXPECT_EQ(challenge().challenge.error, CONNECTION);
}

// Closing puts the whole state back to its default. A verdict belongs to the circuit it was made
// on, so keeping it would show "passed" for another circuit later.
TEST_F(DialogsTest, ClosingTheChallengeForgetsItAndDropsTheReplyOnItsWay) {
  buildLitLed();
  assistant.setChallengeGoal("light an LED");
  assistant.generateChallenge("S");
  transport.reply(200, LED_CHALLENGE);
  assistant.verifyChallenge(state().circuit());
  ASSERT_TRUE(challenge().verification && challenge().verification->passed);

  assistant.closeChallengeDialog();
  EXPECT_EQ(challenge(), ChallengeDialogState{});
  // Another circuit, the dialog opened again: nothing of the earlier one shows.
  store->addCircuit("Circuit 2");
  EXPECT_FALSE(challenge().verification);
  EXPECT_FALSE(challenge().challenge.value);
  // With no challenge there is nothing to check, so this call leaves the verification empty.
  assistant.verifyChallenge(state().circuit());
  EXPECT_FALSE(challenge().verification);

  assistant.setChallengeGoal("buzz");
  assistant.generateChallenge("S");
  // The request is still open when the dialog closes. Its reply must be recognised as belonging to
  // the closed dialog, or the challenge would appear unasked at the next opening.
  assistant.closeChallengeDialog();
  transport.reply(200, LED_CHALLENGE);
  EXPECT_EQ(challenge(), ChallengeDialogState{});
}

TEST_F(DialogsTest, PhotoReconstructsImportsOnceAndForgetsOnClose) {
  // Refusing a photo just sets the error text and sends no request. The next accepted photo clears
  // that text.
  assistant.refusePhoto();
  EXPECT_EQ(photo().reconstruction.error, PHOTO_TOO_LARGE_MESSAGE);
  EXPECT_EQ(transport.waiting(), 0u);

  assistant.reconstructPhoto("data:image/png;base64,eHh4");
  EXPECT_EQ(photo().previewDataUrl, "data:image/png;base64,eHh4");
  EXPECT_TRUE(photo().reconstruction.loading);
  EXPECT_FALSE(photo().reconstruction.error);
  ASSERT_EQ(transport.waiting(), 1u);
  EXPECT_EQ(transport.body(0)["imageDataUrl"], "data:image/png;base64,eHh4");
  transport.reply(200, R"({"components":[{"id":"r","type":"resistor"},{"id":"b","type":"battery"}],
    "connections":[{"fromId":"r","fromTerminal":0,"toId":"b","toTerminal":0}],"notes":"blurry"})");
  ASSERT_TRUE(photo().reconstruction.value);
  EXPECT_EQ(photo().reconstruction.value->notes, "blurry");
  EXPECT_FALSE(photo().reconstruction.loading);

  // Too large: the refusal shows and the reconstruction stays.
  assistant.refusePhoto();
  EXPECT_TRUE(photo().reconstruction.value);
  // The import adds two components and a wire as one undo step, so the history grows by one. The
  // second call finds `imported` set and does nothing; without that flag there would be four
  // components and two undo steps.
  const size_t undo = state().editor.past->size();
  assistant.importReconstruction(*store, ids, test::START_WALL_MS);
  assistant.importReconstruction(*store, ids, test::START_WALL_MS);  // once only
  EXPECT_TRUE(photo().imported);
  EXPECT_EQ(state().components->size(), 2u);
  EXPECT_EQ(state().wires->size(), 1u);
  EXPECT_EQ(state().editor.past->size(), undo + 1);

  // A photo that cannot be read fails at once; the preview of the last one stays.
  assistant.reconstructPhoto(std::nullopt);
  EXPECT_EQ(photo().reconstruction.error, CONNECTION);
  EXPECT_FALSE(photo().reconstruction.value);
  EXPECT_FALSE(photo().imported);
  EXPECT_EQ(photo().previewDataUrl, "data:image/png;base64,eHh4");

  // Two photos in flight: the first reply ends the busy state, the last one is kept; a failure shows its text.
  assistant.reconstructPhoto("data:image/png;base64,AA==");
  assistant.reconstructPhoto("data:image/png;base64,AQ==");
  transport.reply(200, R"({"components":[],"connections":[]})");
  EXPECT_FALSE(photo().reconstruction.loading);
  // This answers the second photo. Its failure is what remains, although the first photo's reply
  // was a success.
  transport.reply(429, R"({"error":"rate_limited"})");
  EXPECT_EQ(photo().reconstruction.error, RATE_LIMITED);

  assistant.reconstructPhoto("data:image/png;base64,Ag==");
  // As with the challenge, closing while a request is open resets the state, and the late success
  // below must not fill it again.
  assistant.closePhotoDialog();
  EXPECT_EQ(photo(), PhotoDialogState{});
  transport.reply(200, R"({"components":[{"id":"r","type":"resistor"}],"connections":[]})");
  EXPECT_EQ(photo(), PhotoDialogState{});
}

TEST_F(DialogsTest, ChatSendsTheLearnersChallengeWithAHintStepKeptPerChallenge) {
  const auto sendChat = [&](const char* text) {
    assistant.sendChatMessage(text, "S");
    const Json body = transport.body(transport.requests.size() - 1);
    transport.reply(200, R"({"reply":"ok"})");
    return body;
  };
  // No challenge: neither member is sent.
  Json body = sendChat("help");
  EXPECT_FALSE(body.contains("challenge"));
  EXPECT_FALSE(body.contains("hintStep"));

  assistant.setChallengeGoal("light an LED");
  assistant.generateChallenge("S");
  transport.reply(200, LED_CHALLENGE);
  // Each request for help climbs one step; other questions keep the step; the last step repeats.
  const struct {
    const char* text;
    int stepSent;
  } asked[] = {{"hint please", 0}, {"how much current is there?", 1}, {"I'm stuck", 1}, {"just tell me the answer", 2},
               {"help", 2}};
  for (const auto& a : asked) {
    body = sendChat(a.text);
    EXPECT_EQ(body["challenge"]["title"], "Glow") << a.text;
    EXPECT_EQ(body["hintStep"], a.stepSent) << a.text;
  }
  // Asking again for the same conversation sends the same step.
  assistant.askChatAgain("S");
  EXPECT_EQ(transport.body(transport.requests.size() - 1)["hintStep"], 2);
  transport.reply(200, R"({"reply":"ok"})");

  // A new challenge starts at the first step.
  assistant.generateChallenge("S");
  transport.reply(200, R"({"challenge":{"title":"Two","goal":"Light two","checks":[]}})");
  body = sendChat("hint");
  EXPECT_EQ(body["challenge"]["title"], "Two");
  EXPECT_EQ(body["hintStep"], 0);
  EXPECT_EQ(sendChat("hint")["hintStep"], 1);

  // The dialog covers the circuit: once closed, the challenge stays the learner's task, its step kept.
  assistant.closeChallengeDialog();
  body = sendChat("hint");
  EXPECT_EQ(body["challenge"]["title"], "Two");
  EXPECT_EQ(body["hintStep"], 2);
}

}  // namespace
}  // namespace vw
