// The assistant's views on a fake transport: chat, narration, challenge, photo import, explanation and review.
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <deque>

#include "appfixture.h"
#include "assistantchatpanel.h"
#include "assistantrequestview.h"
#include "challengepanel.h"
#include "dialogframe.h"
#include "dialogkinds.h"
#include "held_transport.h"
#include "propertiespanel.h"
#include "livenarrationpanel.h"
#include "photoimportpanel.h"

namespace {

struct AssistFixture : AppFixture {
  std::deque<vw::test::HeldRequest> pending;
  AssistFixture() {
    auto transport = std::make_unique<vw::test::HeldTransport>(&pending);
    transport->ignoredMethod = "GET";  // what the service can do: left unanswered, as an older service's
    session->setTransport(std::move(transport));
    session->setBundledService([](auto ready) { ready("http://127.0.0.1:40123"); });
  }
  // Answers the oldest request with a status and body.
  void answer(int status, const std::string& body) { vw::test::answerOldest(pending, vw::HttpResponse{status, body}); }
  void failTransport() { vw::test::answerOldest(pending, vw::Error{"connection refused"}); }
  // The member of the oldest request's body.
  QJsonValue sent(const char* member) const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(pending.front().request.body.value_or(""))).object()[member];
  }
};

// The texts that several views share. Narration has its own wording for a 429, so its test spells
// that out.
const QString CONNECTION = QStringLiteral("Could not reach the AI assistant. Check your connection and try again.");
const QString RATE_LIMITED = QStringLiteral("You've sent a lot of requests -- wait a moment and try again.");

}  // namespace

class AssistantTest : public QObject {
  Q_OBJECT

 private slots:
  // Clearing empties the bubbles but does not abandon the request: when the reply comes, both the
  // question and the answer appear again.
  void chatClearWhilePendingRestoresTheConversationWithTheAnswer() {
    AssistFixture f;
    AssistantChatPanel chat(*f.session);
    chat.show();  // a hidden chat waits for its next showing
    QVERIFY(!chat.sendButton()->isEnabled());
    // The spaces around the text are there to be trimmed: the bubble compared at the end has none.
    chat.input()->setText(QStringLiteral("  why is my LED dark?  "));
    QVERIFY(chat.sendButton()->isEnabled());
    QTest::keyClick(chat.input(), Qt::Key_Return);
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(QByteArray::fromStdString(f.pending.front().request.url).endsWith("/api/ai/chat"));
    QVERIFY(chat.input()->text().isEmpty());
    QVERIFY(chat.thinkingShown());
    // With text in the field, an empty input can't be the reason the button stays disabled.
    chat.input()->setText(QStringLiteral("again"));
    QVERIFY(!chat.sendButton()->isEnabled());  // one message in flight
    chat.clearButton()->click();
    QVERIFY(chat.bubbleTexts().isEmpty());
    f.answer(200, R"({"reply":"Add a resistor."})");
    QCOMPARE(chat.bubbleTexts(), (QStringList{"why is my LED dark?", "Add a resistor."}));
    QVERIFY(!chat.thinkingShown());
  }

  void chatFailuresShowTheirTexts_data() {
    // The column names and types must match the QFETCH lines of the test, which looks them up by
    // name.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("rate limited") << 429 << R"({"error":"rate_limited"})" << RATE_LIMITED;
    QTest::newRow("unavailable") << 503 << R"({"error":"ai_unavailable"})"
                                 << "The AI assistant is temporarily unavailable. Please try again shortly.";
    // The body is no JSON, so there is no error code to read and the general text is shown.
    QTest::newRow("html") << 500 << "<html>oops</html>" << "Something went wrong talking to the AI assistant.";
    // Status 0 is this table's mark for a request that gets no response: the test calls
    // failTransport() for it and leaves the body unused.
    QTest::newRow("no answer") << 0 << "" << CONNECTION;
  }
  void chatFailuresShowTheirTexts() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, text);
    AssistFixture f;
    AssistantChatPanel chat(*f.session);
    chat.show();  // a hidden chat waits for its next showing
    chat.input()->setText(QStringLiteral("hello"));
    chat.sendButton()->click();
    if (status == 0)
      f.failTransport();
    else
      f.answer(status, body.toStdString());
    QVERIFY(!chat.errorLine()->isHidden());
    QCOMPARE(chat.errorLine()->text(), text);
    // The learner's message stays in the conversation after a failure, and the failure text goes
    // to the error line, not into a bubble.
    QCOMPARE(chat.bubbleTexts(), QStringList{"hello"});
  }

  void explanationAndReviewShowBusyAndAnswer() {
    AssistFixture f;
    std::unique_ptr<AssistantRequestView> explainer(newDiagnosisExplainer(*f.session, [] { return std::vector<vw::Finding>{}; }));
    explainer->button()->click();
    QCOMPARE(explainer->button()->text(), QStringLiteral("Asking the AI assistant…"));
    QVERIFY(!explainer->button()->isEnabled());
    f.answer(200, R"({"explanation":"All fine.\nReally."})");
    QCOMPARE(explainer->answer()->text(), QStringLiteral("All fine.\nReally."));
    QVERIFY(explainer->button()->isEnabled());

    std::unique_ptr<AssistantRequestView> review(newCodeReview(*f.session, "board"));
    review->button()->click();
    QCOMPARE(review->button()->text(), QStringLiteral("Reviewing…"));
    QCOMPARE(f.sent("code"), QJsonValue(QString()));
    QVERIFY(f.sent("circuitSummary").toString().contains(QStringLiteral("empty")));
    f.answer(200, "not json");  // a reply without its member leaves the review empty
    QCOMPARE(review->button()->text(), QStringLiteral("Review with AI"));
    QVERIFY(review->errorLine()->isHidden());
  }

  // Diagnose, "Explain with AI", then a short is added while the answer is on its way: the answer about the
  // earlier circuit never shows; the question is asked again about the circuit with the short.
  void anExplanationOfAnEarlierCircuitIsAskedAgain() {
    AssistFixture f;
    f.window->openDialog(DialogKind::Diagnostics);
    DialogFrame* frame = f.window->openDialog();
    auto* explainer = frame->findChild<AssistantRequestView*>();
    QVERIFY(explainer && explainer->isVisible());
    explainer->button()->click();
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(!f.sent("circuitSummary").toString().contains(QStringLiteral("Battery")));
    const std::string battery = f.store().addComponent("battery", 200, 200);
    f.store().addWire(f.component(battery)->terminals[0].id, f.component(battery)->terminals[1].id);
    f.answer(200, R"({"explanation":"The old faults."})");
    QVERIFY(!explainer->answer()->isVisible());
    QCOMPARE(explainer->button()->text(), QStringLiteral("Asking the AI assistant…"));
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(f.sent("circuitSummary").toString().contains(QStringLiteral("Battery")));
    f.answer(200, R"({"explanation":"The battery is shorted."})");
    QCOMPARE(explainer->answer()->text(), QStringLiteral("The battery is shorted."));
    QVERIFY(explainer->answer()->isVisible());
    // Shown with its circuit only: an edit hides it, and Undo brings the circuit and it back.
    f.store().addComponent("led", 400, 400);
    QVERIFY(!explainer->answer()->isVisible());
    f.store().undo();
    QVERIFY(explainer->answer()->isVisible());

    // With the dialog closed, an answer to an earlier circuit is dropped and nothing is asked.
    explainer->button()->click();
    frame->dismiss();
    QVERIFY(!explainer->isVisible());
    f.store().addComponent("resistor", 400, 200);
    f.answer(200, R"({"explanation":"Stale."})");
    QVERIFY(f.pending.empty());
    QVERIFY(!f.session->assistant().state().diagnosis.loading);
    QVERIFY(!f.session->assistant().state().diagnosis.value);
  }

  // The chat and the challenge ask again, while they show, when the circuit changed under their question.
  void theChatAndTheChallengeAskAgainAboutTheChangedCircuit() {
    AssistFixture f;
    AssistantChatPanel chat(*f.session);
    chat.show();
    chat.input()->setText(QStringLiteral("why is my LED dark?"));
    QTest::keyClick(chat.input(), Qt::Key_Return);
    f.store().addComponent("led", 200, 200);
    f.answer(200, R"({"reply":"There is no LED."})");
    QCOMPARE(chat.bubbleTexts(), QStringList{"why is my LED dark?"});
    QVERIFY(chat.thinkingShown());
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(f.sent("circuitSummary").toString().contains(QStringLiteral("LED")));
    QCOMPARE(f.sent("messages").toArray().size(), 1);  // the question once, not twice
    f.answer(200, R"({"reply":"It has no battery."})");
    QCOMPARE(chat.bubbleTexts(), (QStringList{"why is my LED dark?", "It has no battery."}));
    chat.hide();

    ChallengePanel challenge(*f.session);
    challenge.show();
    challenge.goalField()->setText(QStringLiteral("light an LED"));
    challenge.generateButton()->click();
    f.store().addComponent("battery", 400, 200);
    f.answer(200, R"({"challenge":{"title":"Old","goal":"Light it","checks":[]}})");
    QVERIFY(!challenge.challenge());
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(f.sent("circuitSummary").toString().contains(QStringLiteral("Battery")));
    f.answer(200, R"({"challenge":{"title":"New","goal":"Light it","checks":[]}})");
    QVERIFY(challenge.challenge());
    QCOMPARE(challenge.challenge()->title, std::string("New"));
  }

  // A review shows in the panel of the board it reviewed only, not in another project's board with the same id.
  void aReviewStaysWithItsBoard() {
    AssistFixture f;
    // The review view of the panel's sections shown now (those left go later).
    const auto shownReview = [&]() -> AssistantRequestView* {
      for (auto* view : f.window->properties()->findChildren<AssistantRequestView*>())
        if (view->isVisibleTo(f.window->properties())) return view;
      return nullptr;
    };
    const auto reviewShown = [&] {
      auto* review = shownReview();
      return review && review->answer()->isVisibleTo(f.window->properties()) ? review->answer()->text() : QString();
    };
    QVERIFY(f.store().openExample("potentiometer"));
    const std::string potentiometer = *f.state().activeProjectId;
    f.store().selectComponent("board");
    AssistantRequestView* review = shownReview();
    QVERIFY(review);
    review->button()->click();
    f.answer(200, R"({"review":"Reads A0 well."})");
    QCOMPARE(reviewShown(), QStringLiteral("Reads A0 well."));
    QVERIFY(f.store().openExample("rgb-led"));
    f.store().selectComponent("board");
    QCOMPARE(reviewShown(), QString());
    QVERIFY(shownReview() && shownReview()->button()->isEnabled());
    f.store().switchProject(potentiometer);
    f.store().selectComponent("board");
    QCOMPARE(reviewShown(), QStringLiteral("Reads A0 well."));
  }

  // Follows the panel through its waiting time on the manual clock. The first change is sent at
  // once, and a change 1000 ms later is held until 4000 ms after that send.
  void narrationBatchesSolveResultsOnTheClock() {
    AssistFixture f;
    auto& store = f.store();
    const std::string battery = store.addComponent("battery", 200, 200),
                      resistor = store.addComponent("resistor", 400, 200), led = store.addComponent("led", 600, 200);
    // Terminal 1 of each part goes to terminal 0 of the next, and the LED leads back to the
    // battery, so the three form one closed series loop.
    const auto loop = {std::pair{battery, resistor}, std::pair{resistor, led}, std::pair{led, battery}};
    for (const auto& [from, to] : loop) store.addWire(f.component(from)->terminals[1].id, f.component(to)->terminals[0].id);
    const auto supply = [&](double volts) { store.setProperty(battery, "voltage", volts); };
    // At 0 V the LED is off before the panel exists, so the first change it can report is the LED
    // turning on.
    supply(0);
    f.clock.advance(100);  // a tick solves the circuit as it now is
    const QString turnedOn = QStringLiteral("LED (%1) turned on.").arg(QString::fromStdString(led));
    const QString turnedOff = QStringLiteral("LED (%1) turned off.").arg(QString::fromStdString(led));

    LiveNarrationPanel panel(*f.session);
    panel.show();
    QVERIFY(panel.waitingLine()->isHidden());
    panel.checkBox()->click();
    QVERIFY(panel.waitingLine()->isVisibleTo(&panel));
    f.clock.advance(1000);
    QVERIFY(f.pending.empty());  // ticks without a change send nothing

    supply(5);
    f.clock.advance(100);  // the next tick sees the LED on and sends at once
    QCOMPARE(f.pending.size(), size_t(1));
    QCOMPARE(f.sent("events").toArray(), QJsonArray{turnedOn});
    QVERIFY(panel.busyLine()->isVisibleTo(&panel));
    QVERIFY(panel.waitingLine()->isHidden());
    f.answer(200, R"({"narration":"The LED turned on."})");
    QCOMPARE(panel.narration()->text(), QStringLiteral("The LED turned on."));
    QVERIFY(panel.busyLine()->isHidden());

    f.clock.advance(1000);
    // Only 1000 ms have passed since the last send, so this change falls inside the waiting time.
    supply(0);
    f.clock.advance(2900);  // ticks up to 3900 ms after the send: the change waits
    QVERIFY(f.pending.empty());
    f.clock.advance(100);  // the tick at 4000 ms takes it
    QCOMPARE(f.pending.size(), size_t(1));
    QCOMPARE(f.sent("events").toArray(), QJsonArray{turnedOff});
    f.answer(429, R"({"error":"rate_limited"})");
    QCOMPARE(panel.errorLine()->text(), QStringLiteral("Narrating too fast -- I'll catch the next change instead."));
    QCOMPARE(panel.narration()->text(), QStringLiteral("The LED turned on."));  // the last narration stays

    // Far longer than the 4000 ms wait, so an empty queue means the batch was dropped and not
    // merely delayed.
    f.clock.advance(10000);
    QVERIFY(f.pending.empty());  // the failed batch is not sent again
    panel.hide();  // closing forgets everything: showing again starts unticked
    panel.show();
    QVERIFY(!panel.checkBox()->isChecked());
    QVERIFY(panel.errorLine()->isHidden());
  }

  // A failed request for a new challenge must not cost the learner the one already there. Three
  // kinds of failure follow: a rate limit, an invalid answer and no connection.
  void challengeKeepsThePreviousOneOnFailure() {
    AssistFixture f;
    ChallengePanel panel(*f.session);
    QVERIFY(!panel.generateButton()->isEnabled());
    panel.goalField()->setText(QStringLiteral(" light an LED "));
    panel.generateButton()->click();
    QCOMPARE(panel.generateButton()->text(), QStringLiteral("Generating…"));
    QVERIFY(f.pending.front().request.body->find(R"("goal":"light an LED")") != std::string::npos);
    // The check asks for the second LED, but nothing was placed on the canvas. The reference finds
    // no part, so verifying reports the current as n/a and a missing component.
    f.answer(200, R"({"challenge":{"title":"Glow","goal":"Light it","checks":[{"description":"LED lit",
      "switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":2},"metric":"current",
      "comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]}})");
    QVERIFY(panel.challenge());
    panel.verifyButton()->click();
    QCOMPARE(panel.headline()->text(), QStringLiteral("❌ Not quite yet"));
    QCOMPARE(panel.checkTexts().size(), 1);
    QVERIFY(panel.checkTexts()[0].contains(QStringLiteral("LED current: n/a ✗")));
    QVERIFY(panel.checkTexts()[0].contains(QStringLiteral("Your circuit is missing a component")));

    panel.generateButton()->click();
    f.answer(429, R"({"error":"rate_limited"})");
    QCOMPARE(panel.errorLine()->text(), RATE_LIMITED);
    QVERIFY(panel.challenge());
    // The challenge stays but its earlier verdict goes. isHidden() reads the widget's own flag, so
    // it works although this panel is never shown.
    QVERIFY(panel.headline()->isHidden());
    panel.generateButton()->click();
    f.answer(500, R"({"error":"ai_invalid_response"})");
    QCOMPARE(panel.errorLine()->text(), QStringLiteral("Could not generate a challenge right now. Please try again."));
    panel.generateButton()->click();
    f.failTransport();
    QCOMPARE(panel.errorLine()->text(), CONNECTION);
  }

  // Closing the dialog forgets the goal, the challenge and its verdict, so that another circuit's
  // dialog never shows them.
  void challengeAndPhotoForgetTheirStateOnClose() {
    AssistFixture f;
    auto& store = f.store();
    const std::string battery = store.addComponent("battery", 200, 200), resistor = store.addComponent("resistor", 400, 200),
                      led = store.addComponent("led", 600, 200);
    for (const auto& [from, to] : {std::pair{battery, resistor}, std::pair{resistor, led}, std::pair{led, battery}})
      store.addWire(f.component(from)->terminals[1].id, f.component(to)->terminals[0].id);
    f.window->openDialog(DialogKind::Challenge);
    auto* panel = f.window->openDialog()->findChild<ChallengePanel*>();
    QVERIFY(panel);
    panel->goalField()->setText(QStringLiteral("light an LED"));
    panel->generateButton()->click();
    // Occurrence 1 is the LED wired above, and its current exceeds the threshold of 0.001, so this
    // time the check passes.
    f.answer(200, R"({"challenge":{"title":"Glow","goal":"Light it","checks":[{"description":"LED lit",
      "switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},"metric":"current",
      "comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]}})");
    panel->verifyButton()->click();
    QCOMPARE(panel->headline()->text(), QStringLiteral("✅ Challenge passed!"));
    f.window->openDialog()->closeButton()->click();
    store.addCircuit("Circuit 2");
    f.window->openDialog(DialogKind::Challenge);
    // The pointer found before closing is used again, so the test relies on the window keeping the
    // same panel between openings.
    QVERIFY(panel->goalField()->text().isEmpty());
    QVERIFY(!panel->challenge());
    QVERIFY(!panel->headline()->isVisibleTo(panel));
    QVERIFY(panel->checkTexts().isEmpty());
    f.window->openDialog()->closeButton()->click();

    f.window->openDialog(DialogKind::PhotoImport);
    auto* photoPanel = f.window->openDialog()->findChild<PhotoImportPanel*>();
    QVERIFY(photoPanel);
    photoPanel->choosePhoto(QStringLiteral(VOLTWICK_SOURCE_DIR "/src/app/resources/voltwick-mark.png"));
    f.answer(200, R"({"components":[{"id":"r","type":"resistor"}],"connections":[]})");
    QVERIFY(photoPanel->preview()->isVisibleTo(photoPanel));
    QVERIFY(photoPanel->importButton()->isVisibleTo(photoPanel));
    f.window->openDialog()->closeButton()->click();
    f.window->openDialog(DialogKind::PhotoImport);
    QVERIFY(!photoPanel->previewDataUrl());
    QVERIFY(!photoPanel->preview()->isVisibleTo(photoPanel));
    QVERIFY(!photoPanel->importButton()->isVisibleTo(photoPanel));
  }

  void photoSizeLimit() {
    AssistFixture f;
    PhotoImportPanel panel(*f.session);
    QTemporaryFile exact, over;
    QVERIFY(exact.open() && over.open());
    // One file exactly at the limit and one a single byte over it pin down the boundary: the first
    // is sent, the second is refused before any request goes out.
    exact.write(QByteArray(PhotoImportPanel::MAX_PHOTO_BYTES, 'x'));
    over.write(QByteArray(PhotoImportPanel::MAX_PHOTO_BYTES + 1, 'x'));
    // The panel opens the files by name while they are still open here, so buffered bytes must
    // reach the disk first or it would read a shorter file.
    exact.flush();
    over.flush();
    panel.choosePhoto(over.fileName());
    QCOMPARE(panel.errorLine()->text(), QStringLiteral("That image is too large — try a smaller photo (under 6MB)."));
    QVERIFY(f.pending.empty());
    panel.choosePhoto(exact.fileName());
    QVERIFY(panel.errorLine()->isHidden());
    QCOMPARE(f.pending.size(), size_t(1));
    QVERIFY(!panel.busyLine()->isHidden());
    QVERIFY(panel.previewDataUrl()->startsWith(QStringLiteral("data:")));
    // Three 'x' bytes encode to eHh4 in base64, so this shows that the file's own content is in
    // the data URL.
    QVERIFY(panel.previewDataUrl()->contains(QStringLiteral(";base64,eHh4")));
    f.answer(429, R"({"error":"rate_limited"})");
    QCOMPARE(panel.errorLine()->text(), RATE_LIMITED);
    QVERIFY(panel.busyLine()->isHidden());
    panel.choosePhoto(QStringLiteral("/nonexistent/photo.png"));
    QCOMPARE(panel.errorLine()->text(), CONNECTION);
  }

  void importingAnAllSkippedReconstructionLeavesUndoAlone() {
    AssistFixture f;
    PhotoImportPanel panel(*f.session);
    QTemporaryFile photo;
    QVERIFY(photo.open());
    photo.write("small");
    photo.flush();
    panel.choosePhoto(photo.fileName());
    // No part has the type warpcore, so the import skips it and adds nothing. Such an import must
    // not leave an undo step that undoes nothing.
    f.answer(200, R"({"components":[{"id":"a","type":"warpcore"}],"connections":[],"notes":"blurry"})");
    QVERIFY(panel.importButton()->isVisibleTo(&panel));
    const size_t before = f.undoSteps();
    const size_t parts = f.state().components->size();
    panel.importButton()->click();
    QCOMPARE(f.undoSteps(), before);
    QCOMPARE(f.state().components->size(), parts);
    QVERIFY(!panel.importedLine()->isHidden());
    QVERIFY(!panel.importButton()->isVisibleTo(&panel));

    panel.choosePhoto(photo.fileName());
    f.answer(200, R"({"components":[{"id":"r","type":"resistor"},{"id":"b","type":"battery"}],
      "connections":[{"fromId":"r","fromTerminal":0,"toId":"b","toTerminal":0}]})");
    panel.importButton()->click();
    // Two parts and a wire arrive as a single step, so one undo takes back the whole import.
    QCOMPARE(f.undoSteps(), before + 1);
    QCOMPARE(f.state().components->size(), parts + 2);
    QCOMPARE(f.state().wires->size(), size_t(1));
  }

  // The symbols the assistant and lesson views put before their texts.
  void symbolGlyphsHaveAFont_data() {
    QTest::addColumn<QString>("glyph");
    for (const char* g : {"\u2705", "\u274C", "\U0001F4A1", "\u2B1C", "\u2713", "\u2717"}) {
      QTest::newRow(g) << QString::fromUtf8(g);
    }
  }
  void symbolGlyphsHaveAFont() {
    // A character no font has comes out as an empty box: a drawn glyph differs from it.
    QFETCH(QString, glyph);
    const auto shown = [](const QString& text) {
      QLabel label(text);
      // All the pictures need the same size: with sizes that followed the text, two images would
      // differ even if both showed the empty box.
      label.setFixedSize(48, 48);
      label.setAlignment(Qt::AlignCenter);
      return label.grab().toImage();
    };
    const QImage image = shown(glyph);
    // U+10FFFD is a private-use character that ordinary fonts do not have, so it stands for the
    // missing-glyph box. The empty label after it catches a glyph that draws nothing.
    QVERIFY(image != shown(QString::fromUcs4(U"\U0010FFFD")));
    QVERIFY(image != shown(QString()));
  }
};

// Supplies main(), which creates the application object the widgets need and runs the slots. The
// moc output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AssistantTest)
#include "assistant_test.moc"
