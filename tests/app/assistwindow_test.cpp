// The window around the assistant: restarting the local service, following the chat, dialogs that keep
// their top edge, and the photo dialog saying when the service cannot read photos.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <deque>

#include "appfixture.h"
#include "assistantrequestview.h"
#include "assistantchatpanel.h"
#include "challengepanel.h"
#include "dialogframe.h"
#include "held_transport.h"
#include "livenarrationpanel.h"
#include "photoimportpanel.h"

namespace {

using Pending = vw::test::HeldRequest;

struct WindowFixture : AppFixture {
  std::deque<Pending> pending;
  int restarts = 0;
  std::function<void(bool)> restarted;  // the callback of the last restart asked for
  WindowFixture() {
    session->setTransport(std::make_unique<vw::test::HeldTransport>(&pending));
    session->setBundledService([](auto ready) { ready("http://127.0.0.1:40123"); });
    session->setServiceRestarter([this](std::function<void(bool)> ready) {
      ++restarts;
      restarted = std::move(ready);
    });
  }
  void answer(int status, const std::string& body) { vw::test::answerOldest(pending, vw::HttpResponse{status, body}); }
  void fail() { vw::test::answerOldest(pending, vw::Error{"connection refused"}); }
};

const QString CONNECTION = QStringLiteral("Could not reach the AI assistant. Check your connection and try again.");

// The panel's top edge and its Close button, in the frame's coordinates.
int topOf(DialogFrame* frame) { return frame->panel()->mapTo(frame, QPoint(0, 0)).y(); }
int closeTopOf(DialogFrame* frame) { return frame->closeButton()->mapTo(frame, QPoint(0, 0)).y(); }

std::string challengeWithChecks(int count) {
  std::string checks;
  for (int i = 0; i < count; ++i) {
    checks += std::string(i ? "," : "") + "{\"description\":\"Check number " + std::to_string(i + 1) +
              " with a description long enough to wrap onto a second line of the card\",\"switchSettings\":[],"
"              \"expectations\":[{\"ref\":{\"type\":\"led\",\"occurrence\":1},\"metric\":\"current\",\"comparator\":\">\","
"              \"thresholdAbs\":0.001,\"description\":\"LED current\"}]}";
  }
  return "{\"challenge\":{\"title\":\"Many checks\",\"goal\":\"Light it\",\"checks\":[" + checks + "]}}";
}

// Whether the whole of a text is there to read: the label is as tall as its text at its width, and
// every box around it up to the panel either holds it whole or scrolls (with a bar to scroll by).
bool wholeOrScrolling(DialogFrame* frame, QLabel* label) {
  if (!label->isVisibleTo(frame)) return false;
  if (label->height() < label->heightForWidth(label->width())) return false;
  QWidget* shown = label;  // what must lie inside each box around it
  for (QWidget* w = label->parentWidget(); w && w != frame; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w->parentWidget()); area && area->viewport() == w) {
      QScrollBar* bar = area->verticalScrollBar();
      const int hidden = area->widget()->height() - w->height();
      if (hidden > 0 && !(bar->isVisibleTo(frame) && bar->maximum() >= hidden)) return false;
      shown = w = area;
      continue;
    }
    if (!w->rect().contains(QRect(shown->mapTo(w, QPoint(0, 0)), shown->size()))) return false;
  }
  return true;
}

// Many lines, each long enough to wrap.
std::string manyLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? "\\n" : "") + std::to_string(i + 1) + ". The LED is blinking, about every 2 seconds, and the resistor keeps its current low.";
  return text;
}

}  // namespace

class AssistWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aRequestThatFindsTheServiceGoneRestartsItOnce() {
    WindowFixture f;
    auto& assistant = f.session->assistant();
    // Gone, restarted, answered on the second try.
    assistant.runCodeReview("void loop() {}");
    f.fail();
    QCOMPARE(f.restarts, 1);
    QVERIFY(f.pending.empty());
    f.restarted(true);
    QCOMPARE(f.pending.size(), size_t(1));
    QCOMPARE(f.pending.front().request.body.value_or(""), std::string("{\"code\":\"void loop() {}\"}"));
    f.answer(200, "{\"review\":\"Fine.\"}");
    QCOMPARE(assistant.state().codeReview.value, std::optional<std::string>("Fine."));

    // Gone again after the restart: the connection text, with no second restart.
    assistant.runCodeReview("");
    f.fail();
    f.restarted(true);
    f.fail();
    QCOMPARE(f.restarts, 2);
    QCOMPARE(QString::fromStdString(assistant.state().codeReview.error.value_or("")), CONNECTION);
    QVERIFY(f.pending.empty());

    // The service could not be started: the connection text at once.
    assistant.runCodeReview("");
    f.fail();
    f.restarted(false);
    QVERIFY(f.pending.empty());
    QCOMPARE(QString::fromStdString(assistant.state().codeReview.error.value_or("")), CONNECTION);

    // A service that answers, even with an error, is not gone.
    assistant.runCodeReview("");
    f.answer(503, "{\"error\":\"ai_unavailable\"}");
    QCOMPARE(f.restarts, 3);
  }

  void chatFollowsTheNewestAnswerOnceItIsLaidOut() {
    WindowFixture f;
    f.window->openDialog(DialogKind::Assistant);
    auto* chat = f.window->openDialog()->findChild<AssistantChatPanel*>();
    QVERIFY(chat);
    QScrollBar* bar = chat->messageArea()->verticalScrollBar();
    const std::string longAnswer =
        "{\"reply\":\"A long answer. " + std::string(40, 'x') + " The LED needs a resistor in series so that the current stays between "
        "ten and twenty milliamps, and the resistor value follows from the supply minus the LED forward voltage, "
        "divided by the current you want. With five volts and a red LED that is about two hundred and twenty ohms.\"}";
    for (int i = 0; i < 6; ++i) {
      chat->input()->setText(QStringLiteral("question %1").arg(i));
      chat->sendButton()->click();
      f.answer(200, longAnswer);
      QTest::qWait(50);
      QCOMPARE(bar->value(), bar->maximum());
    }
    QVERIFY(bar->maximum() > 0);
  }

  void aDialogKeepsItsTopEdgeAsItsContentGrows() {
    WindowFixture f;
    // Ticking the narration box shows the waiting line below it: the box stays under the pointer.
    f.window->openDialog(DialogKind::LiveNarration);
    DialogFrame* frame = f.window->openDialog();
    auto* narration = frame->findChild<LiveNarrationPanel*>();
    QVERIFY(narration);
    QTest::qWait(20);
    const int top = topOf(frame);
    const QPoint box = narration->checkBox()->mapTo(frame, QPoint(0, 0));
    narration->checkBox()->click();
    QTest::qWait(20);
    QVERIFY(narration->waitingLine()->isVisibleTo(narration));
    QCOMPARE(topOf(frame), top);
    QCOMPARE(narration->checkBox()->mapTo(frame, QPoint(0, 0)), box);
    frame->closeButton()->click();

    // A challenge much longer than fits below the top edge: it moves up only as far as it must.
    f.window->openDialog(DialogKind::Challenge);
    frame = f.window->openDialog();
    auto* panel = frame->findChild<ChallengePanel*>();
    QVERIFY(panel);
    QTest::qWait(20);
    const int challengeTop = topOf(frame), closeTop = closeTopOf(frame);
    panel->goalField()->setText(QStringLiteral("light an LED"));
    panel->generateButton()->click();
    f.answer(200, challengeWithChecks(3));
    QTest::qWait(20);
    QCOMPARE(topOf(frame), challengeTop);
    QCOMPARE(closeTopOf(frame), closeTop);
    panel->generateButton()->click();
    f.answer(200, challengeWithChecks(30));
    panel->verifyButton()->click();
    QTest::qWait(20);
    QVERIFY(topOf(frame) <= challengeTop);
    QVERIFY(topOf(frame) >= 0);
    QVERIFY(topOf(frame) + frame->panel()->height() <= frame->height());
  }

  // Wrapped texts get their whole height: a dialog grows with them, keeping its top edge, up to its
  // limit, and then scrolls its content rather than cutting it.
  void dialogsShowTheirWholeTextOrScroll() {
    WindowFixture f;
    const int limit = f.window->centralWidget()->height() * 8 / 10;

    // The narration under the note, long and short.
    f.window->openDialog(DialogKind::LiveNarration);
    DialogFrame* frame = f.window->openDialog();
    auto* narration = frame->findChild<LiveNarrationPanel*>();
    QVERIFY(narration);
    QTest::qWait(20);
    int top = topOf(frame);
    for (int lines : {3, 1, 40}) {
      narration->narration()->setText(QString::fromStdString(manyLines(lines)).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
      narration->narration()->show();
      QTest::qWait(20);
      // Long texts take a moment to lay out.
      QTRY_VERIFY2(wholeOrScrolling(frame, narration->narration()), qPrintable(QString::number(lines)));
      for (auto* note : narration->findChildren<QLabel*>(QStringLiteral("assistNote")))
        if (note->isVisibleTo(frame)) QVERIFY(wholeOrScrolling(frame, note));
      QVERIFY(topOf(frame) >= 0 && topOf(frame) + frame->panel()->height() <= frame->height());
      if (lines < 40) QCOMPARE(topOf(frame), top);
      else QTRY_COMPARE(frame->panel()->height(), limit);  // it scrolls only once it can grow no more
    }
    frame->closeButton()->click();

    // The explanation of Diagnostics, a few items and then very many.
    f.window->openDialog(DialogKind::Diagnostics);
    frame = f.window->openDialog();
    auto* explainer = frame->findChild<AssistantRequestView*>();
    QVERIFY(explainer);
    QTest::qWait(20);
    top = topOf(frame);
    for (int lines : {6, 60}) {
      explainer->button()->click();
      f.answer(200, "{\"explanation\":\"" + manyLines(lines) + "\"}");
      QTest::qWait(20);
      QVERIFY(explainer->answer()->text().count(QLatin1Char('\n')) == lines - 1);
      QTRY_VERIFY2(wholeOrScrolling(frame, explainer->answer()), qPrintable(QString::number(lines)));
      if (lines == 6) QCOMPARE(topOf(frame), top);
      else QTRY_COMPARE(frame->panel()->height(), limit);
    }
    frame->closeButton()->click();

    // A verified challenge of two checks grows the dialog past its first height and fits whole, with no
    // bar and no empty room under it; one of thirty takes the whole limit and scrolls.
    f.window->openDialog(DialogKind::Challenge);
    frame = f.window->openDialog();
    auto* challenge = frame->findChild<ChallengePanel*>();
    QVERIFY(challenge);
    QTest::qWait(20);
    const int first = frame->panel()->height();
    auto* area = frame->findChild<QScrollArea*>();
    QCOMPARE(area->widget(), challenge->parentWidget());
    challenge->goalField()->setText(QStringLiteral("light an LED"));
    for (int checks : {2, 30}) {
      challenge->generateButton()->click();
      f.answer(200, challengeWithChecks(checks));
      challenge->verifyButton()->click();
      QTest::qWait(20);
      QScrollBar* bar = area->verticalScrollBar();
      if (checks == 2) {
        QTRY_COMPARE(area->viewport()->height(), area->widget()->heightForWidth(area->viewport()->width()));
        QVERIFY(frame->panel()->height() > first + 100);
        QVERIFY(frame->panel()->height() < limit);
        QVERIFY(!bar->isVisibleTo(frame));
      } else {
        QTRY_COMPARE(frame->panel()->height(), limit);
        QVERIFY(bar->isVisibleTo(frame));
        QCOMPARE(bar->maximum(), area->widget()->height() - area->viewport()->height());
      }
    }
  }

  void thePhotoDialogSaysWhenTheServiceCannotReadPhotos_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("noteShown");
    QTest::newRow("no vision model") << 200 << QStringLiteral("{\"photoReconstruction\":false}") << true;
    QTest::newRow("a vision model") << 200 << QStringLiteral("{\"photoReconstruction\":true}") << false;
    QTest::newRow("an older service") << 404 << QStringLiteral("{\"error\":\"not_found\"}") << false;
  }

  void thePhotoDialogSaysWhenTheServiceCannotReadPhotos() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, noteShown);
    WindowFixture f;
    f.window->openDialog(DialogKind::PhotoImport);
    auto* panel = f.window->openDialog()->findChild<PhotoImportPanel*>();
    QVERIFY(panel);
    QCOMPARE(f.pending.size(), size_t(1));
    QCOMPARE(f.pending.front().request.method, std::string("GET"));
    QVERIFY(f.pending.front().request.url.ends_with("/api/ai/capabilities"));
    QVERIFY(panel->noVisionLine()->isHidden());
    f.answer(status, body.toStdString());
    QCOMPARE(panel->noVisionLine()->isVisibleTo(panel), noteShown);
    // Closing forgets it; the next opening asks again.
    f.window->openDialog()->closeButton()->click();
    QVERIFY(panel->noVisionLine()->isHidden());
    f.window->openDialog(DialogKind::PhotoImport);
    QCOMPARE(f.pending.size(), size_t(1));
  }
};

QTEST_MAIN(AssistWindowTest)
#include "assistwindow_test.moc"
