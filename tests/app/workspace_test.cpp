// The workspace: toolbar enablement, drops, wiring, dragging, tabs, Save, themes and the dialog frame.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "appfixture.h"
#include "circuittab.h"
#include "circuittabsbar.h"
#include "dialogframe.h"
#include "palettetile.h"
#include "palettewidget.h"
#include "toolbarwidget.h"

// Plays a user's work on the main window: events and clicks go to the canvas, toolbar and tabs,
// and the results are read from the store's state. Most checks pair a visible effect with the undo
// step count, since a gesture such as a drag or a wire must become one step and a cancelled one
// none. The fixture's clock drives saving, messages and simulation ticks, while painting follows
// real time and is awaited with the QTRY macros. Modal questions need their answer queued before
// the click that opens them.
class WorkspaceTest : public QObject {
  Q_OBJECT

 private:
  // Plays a whole drop: the enter event comes first, as in a real drag, so that the canvas can
  // accept the type before the drop arrives. sendEvent returns after the event is handled, so
  // callers can check the state at once.
  static void drop(CircuitCanvas* canvas, QPoint at, const QByteArray& type) {
    QMimeData mime;
    mime.setData(QString::fromLatin1(PaletteTile::MIME_TYPE), type);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &event);
  }
  // Answers the next modal question with the given button, and records its text.
  static void answerNextQuestion(QMessageBox::StandardButton answer, QString* text) {
    // The click that opens a question blocks until it is answered, so this must be called before
    // it. The zero timer then fires inside the question's own event loop, where the box is the
    // active modal widget. The text is written through the pointer, so the caller's string must
    // still exist then.
    QTimer::singleShot(0, [answer, text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      *text = box->text();
      box->button(answer)->click();
    });
  }

 private slots:
  void startsWithTheIdentityAndAFreshProject() {
    AppFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Voltwick"));
    QCOMPARE(f.window->size(), QSize(1280, 800));
    // An empty folder still yields an active project with one circuit, so there is something to
    // edit from the start.
    QVERIFY(f.state().activeProject());
    QCOMPARE(f.window->tabsBar()->tabs().size(), size_t(1));
    QVERIFY(f.session->started());
  }

  void toolbarFollowsTheSelection() {
    AppFixture f;
    auto* rotate = f.window->toolbar()->button(QStringLiteral("Rotate"));
    auto* del = f.window->toolbar()->button(QStringLiteral("Delete"));
    auto* undo = f.window->toolbar()->button(QStringLiteral("Undo"));
    // Undo is off as well: creating the first project leaves no step to take back.
    QVERIFY(!rotate->isEnabled() && !del->isEnabled() && !undo->isEnabled());
    const std::string id = f.store().addComponent("resistor", 200, 200);
    // Adding selects the part, so the selection is cleared to show that Undo depends on the
    // history and Rotate on the selection.
    f.store().selectComponent(std::nullopt);
    QVERIFY(!rotate->isEnabled() && undo->isEnabled());
    f.press(f.bodyOf(id));
    QVERIFY(rotate->isEnabled() && del->isEnabled());
    QCOMPARE(f.state().editor.selectedId.value_or(""), id);
    del->click();  // no confirmation by default
    QVERIFY(!f.component(id));
    // Deleting the selected part also ends the selection, or Rotate would stay on for a part that
    // is gone.
    QVERIFY(!rotate->isEnabled());
    // A press on empty canvas with no wire pending clears the selection.
    f.press(QPoint(900, 600));
    QVERIFY(!f.state().editor.selectedId);
  }

  void dropsSnapToTheGrid_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPointF>("placed");
    // The rows fit a grid of 40 with halves rounded up: 10 / 40 = 0.25 gives 0, while 500 / 40 =
    // 12.5 gives 13 × 40 = 520 and 300 / 40 = 7.5 gives 8 × 40 = 320.
    QTest::newRow("corner") << QPoint(10, 10) << QPointF(0, 0);
    QTest::newRow("middle") << QPoint(500, 300) << QPointF(520, 320);
  }
  // Runs once per row of the _data function above; the names fetched here must match its column
  // names.
  void dropsSnapToTheGrid() {
    QFETCH(QPoint, at);
    QFETCH(QPointF, placed);
    AppFixture f;
    drop(f.canvas(), at, "resistor");
    QCOMPARE(f.state().components->size(), size_t(1));
    const auto& c = *f.state().components->front();
    QCOMPARE(QPointF(c.x, c.y), placed);
    QCOMPARE(f.state().editor.selectedId.value_or(""), c.id);
    drop(f.canvas(), at, "");  // an empty payload adds nothing
    QCOMPARE(f.state().components->size(), size_t(1));
  }

  void wiringTakesTwoPresses_data() {
    QTest::addColumn<int>("secondPress");  // 0: the other part's terminal, 1: the same terminal, 2: empty canvas
    QTest::addColumn<int>("wires");
    QTest::newRow("terminal to terminal") << 0 << 1;
    QTest::newRow("same terminal") << 1 << 0;
    QTest::newRow("empty canvas") << 2 << 0;
  }
  void wiringTakesTwoPresses() {
    QFETCH(int, secondPress);
    QFETCH(int, wires);
    AppFixture f;
    const std::string a = f.store().addComponent("resistor", 200, 200);
    const std::string b = f.store().addComponent("resistor", 400, 400);
    // Counted after both parts are placed, so only the wiring can change it.
    const size_t steps = f.undoSteps();
    f.press(f.terminalOf(a, 1));
    QVERIFY(f.canvas()->pendingWire());
    QCOMPARE(f.state().editor.selectedId.value_or(""), b);  // a press on a terminal keeps the selection
    const QPoint loose(700 + 10 * secondPress, 100);  // the test pointer skips a move to where it already is
    QTest::mouseMove(f.canvas(), loose);
    // The loose end of the pending wire follows the pointer before a second terminal is chosen.
    QCOMPARE(f.canvas()->pendingWire()->toX, double(loose.x()));
    // The order must match the codes of the secondPress column: 0 is the other part, 1 the same
    // terminal, 2 empty canvas.
    const QPoint second[] = {f.terminalOf(b, 0), f.terminalOf(a, 1), QPoint(900, 40)};
    f.press(second[secondPress]);
    QVERIFY(!f.canvas()->pendingWire());
    QCOMPARE(f.state().wires->size(), size_t(wires));
    // A finished wire is one step; a cancelled one adds none, so undo never meets an empty change.
    QCOMPARE(f.undoSteps(), steps + wires);
    // Even the press on empty canvas keeps the selection here, because it only drops the pending
    // wire.
    QCOMPARE(f.state().editor.selectedId.value_or(""), b);
  }

  void aDuplicateWireAddsNothing() {
    AppFixture f;
    const std::string a = f.store().addComponent("resistor", 200, 200);
    const std::string b = f.store().addComponent("resistor", 400, 400);
    f.press(f.terminalOf(a, 1));
    f.press(f.terminalOf(b, 0));
    // Counted after the first wire, so a second one would show up both here and in the number of
    // wires.
    const size_t steps = f.undoSteps();
    f.press(f.terminalOf(b, 0));  // the same pair, the other way round
    f.press(f.terminalOf(a, 1));
    QCOMPARE(f.state().wires->size(), size_t(1));
    QCOMPARE(f.undoSteps(), steps);
  }

  void aDragIsOneUndoStep() {
    AppFixture f;
    const std::string id = f.store().addComponent("resistor", 200, 200);
    const size_t steps = f.undoSteps();
    const QPoint start = f.bodyOf(id);
    QTest::mousePress(f.canvas(), Qt::LeftButton, {}, start);
    // Ten moves, each 20 to the right and 10 down. They must not add ten undo steps.
    for (int dx = 20; dx <= 200; dx += 20) QTest::mouseMove(f.canvas(), start + QPoint(dx, dx / 2));
    QTest::mouseRelease(f.canvas(), Qt::LeftButton, {}, start + QPoint(200, 100));
    QVERIFY(!f.canvas()->dragging());
    // The drag ends at (400, 300), and the grid of 40 takes 300 / 40 = 7.5 up to 8 × 40 = 320.
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(400, 320));
    QCOMPARE(f.undoSteps(), steps + 1);
    QTest::keyClick(f.window.get(), Qt::Key_Z, Qt::ControlModifier);
    // A single undo returns to the start of the drag, not to one of the ten places in between.
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(200, 200));
    QTest::keyClick(f.window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.component(id)->x, 400.0);
  }

  void theFrameTimerRunsOnlyWhileSomethingMoves() {
    AppFixture f;
    CircuitCanvas* canvas = f.canvas();
    const std::string battery = f.store().addComponent("battery", 200, 200);
    const std::string resistor = f.store().addComponent("resistor", 400, 200);
    f.store().addWire(f.component(battery)->terminals[1].id, f.component(resistor)->terminals[0].id);
    // An open loop carries nothing: once shown, the frame is still, and ticks with the same results paint nothing.
    f.clock.advance(100);
    QTRY_VERIFY(!canvas->frameLoopRunning());
    // The baseline for both checks that follow: unchanged while the loop is open, growing once
    // current flows.
    const int painted = canvas->paintedFrames();
    for (int i = 0; i < 5; ++i) f.clock.advance(100);
    // The fixture's clock does not drive painting, so a short real wait gives a stray frame the
    // time to show itself.
    QTest::qWait(60);
    QVERIFY(!canvas->frameLoopRunning());
    QCOMPARE(canvas->paintedFrames(), painted);
    // Closing the loop makes current flow: the dots march frame after frame without further changes.
    f.store().addWire(f.component(resistor)->terminals[1].id, f.component(battery)->terminals[0].id);
    f.clock.advance(100);
    QVERIFY(canvas->frameLoopRunning());
    // Six more frames with no further change prove that the loop keeps itself going, where a
    // single repaint would not.
    QTRY_VERIFY(canvas->paintedFrames() >= painted + 6);
    QVERIFY(canvas->frameLoopRunning());
    // Opening it again stills the frame; a drag runs the timer until it has been shown.
    f.store().undo();
    f.clock.advance(100);
    QTRY_VERIFY(!canvas->frameLoopRunning());
    QTest::mousePress(canvas, Qt::LeftButton, {}, f.bodyOf(resistor));
    QTest::mouseMove(canvas, f.bodyOf(resistor) + QPoint(80, 80));
    QVERIFY(canvas->dragging() && canvas->frameLoopRunning());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, f.bodyOf(resistor));
    QTRY_VERIFY(!canvas->frameLoopRunning());
    QVERIFY(!canvas->dragging());
  }

  void longTabNamesAreCutAt128PixelsAlsoAfterARestart() {
    auto dir = std::make_shared<QTemporaryDir>();
    const QString name = QStringLiteral("A circuit with a rather long name indeed");
    {
      AppFixture f(dir);
      f.store().renameCircuit(*f.state().activeCircuitId, name.toStdString());
      // Gives the autosave time to write the new name before the fixture closes; the second
      // fixture reads it from the same folder.
      f.clock.advance(1000);
    }
    AppFixture f(dir);
    QLabel* label = f.window->tabsBar()->tabs()[0]->nameLabel();
    // 2026 is the ellipsis character that ends a cut name.
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    const int shown = label->fontMetrics().horizontalAdvance(label->text());
    // The lower bound matters too: a cut that drops more letters than it must would leave the
    // label at 118 pixels or less.
    QVERIFY2(shown > 118 && shown <= 128, qPrintable(QString::number(shown)));
  }

  void tabsAddRenameAndDelete() {
    AppFixture f;
    auto* bar = f.window->tabsBar();
    QTest::mouseMove(bar->tabs()[0]);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // The tab shows its "×" on an enter event, so one is sent by hand; the same event serves again
    // further down.
    QApplication::sendEvent(bar->tabs()[0], &enter);
    QVERIFY(!bar->tabs()[0]->closeButton()->isVisible());  // no "×" with one circuit
    bar->addButton()->click();
    const auto* project = f.state().activeProject();
    QCOMPARE(project->circuits.size(), size_t(2));
    QCOMPARE(project->circuits[1].name, std::string("Circuit 2"));
    QCOMPARE(f.state().activeCircuitId.value_or(""), project->circuits[1].id);
    QCOMPARE(bar->tabs().size(), size_t(2));

    // A blank name keeps the old one; a padded name is trimmed.
    CircuitTab* tab = bar->tabs()[1];
    QTest::mouseDClick(tab->nameLabel(), Qt::LeftButton);
    // The name field exists once a double click has started the renaming.
    QVERIFY(tab->nameField());
    tab->nameField()->setText(QStringLiteral("   "));
    QTest::keyClick(tab->nameField(), Qt::Key_Return);
    QCOMPARE(f.state().activeProject()->circuits[1].name, std::string("Circuit 2"));
    QTest::mouseDClick(tab->nameLabel(), Qt::LeftButton);
    tab->nameField()->setText(QStringLiteral("  Lamp  "));
    QTest::keyClick(tab->nameField(), Qt::Key_Return);
    QCOMPARE(f.state().activeProject()->circuits[1].name, std::string("Lamp"));

    // Showing the "×" under the pointer moves neither the tab's neighbours nor the row below.
    QApplication::processEvents();
    const QRect plus = bar->addButton()->geometry();
    const QRect tabPlace = tab->geometry();
    const QRect canvasPlace = f.canvas()->geometry();
    QApplication::sendEvent(tab, &enter);
    QVERIFY(tab->closeButton()->isVisible());
    QApplication::processEvents();
    QCOMPARE(bar->addButton()->geometry(), plus);
    QCOMPARE(tab->geometry(), tabPlace);
    QCOMPARE(f.canvas()->geometry(), canvasPlace);
    QCOMPARE(tab->closeButton()->accessibleName(), QStringLiteral("Delete Lamp"));
    // The question is asked only with this setting on; by default a delete goes through at once.
    f.store().updateSettings({.confirmBeforeDelete = true});
    QString question;
    answerNextQuestion(QMessageBox::Cancel, &question);
    // Returns after the queued answer has closed the question, so the text and the number of
    // circuits can be checked right away.
    tab->closeButton()->click();
    QCOMPARE(question, QStringLiteral("Delete circuit \"Lamp\"?"));
    QCOMPARE(f.state().activeProject()->circuits.size(), size_t(2));
    answerNextQuestion(QMessageBox::Ok, &question);
    tab->closeButton()->click();
    QCOMPARE(f.state().activeProject()->circuits.size(), size_t(1));
    // The store drops the circuit at once, but the bar may remove its tab in a later pass of the
    // event loop, so this check retries.
    QTRY_COMPARE(bar->tabs().size(), size_t(1));
  }

  void saveAppearsWithoutAutoSaveAndSavedClears() {
    AppFixture f;
    auto* toolbar = f.window->toolbar();
    auto* save = toolbar->button(QStringLiteral("Save"));
    QVERIFY(!save->isVisibleTo(f.window.get()));
    f.store().updateSettings({.autoSaveEnabled = false});
    QVERIFY(save->isVisibleTo(f.window.get()));
    save->click();
    QCOMPARE(toolbar->statusText(), QStringLiteral("Saved"));
    f.clock.advance(1000);
    // The second click comes at 1000 ms and does not restart the countdown. The message still
    // shows at 1499 and goes at 1500; a restart would have kept it until 2500.
    save->click();
    f.clock.advance(499);
    QCOMPARE(toolbar->statusText(), QStringLiteral("Saved"));
    f.clock.advance(1);  // 1500 ms after the first click
    QCOMPARE(toolbar->statusText(), QString());
    f.store().updateSettings({.autoSaveEnabled = true});
    QVERIFY(!save->isVisibleTo(f.window.get()));
  }

  void aThemeChangeRecoloursThePanels() {
    AppFixture f;
    // Draws the widget into an image and reads one pixel near its corner, where the background
    // should show and no content.
    auto panelColour = [&](QWidget* w) { return w->grab().toImage().pixelColor(6, 6).name(); };
    QWidget* palette = f.window->palette()->widget();
    QCOMPARE(panelColour(palette), QStringLiteral("#f9fafb"));
    f.store().updateSettings({.theme = "cyber"});
    QCOMPARE(panelColour(palette), QStringLiteral("#0a0a0a"));
    QCOMPARE(panelColour(f.window->toolbar()), QStringLiteral("#0a0a0a"));
    QCOMPARE(f.canvas()->currentFrame().theme, std::string("cyber"));
    // The canvas has a background of its own in this theme, slightly darker than the panels'
    // #0a0a0a.
    QCOMPARE(f.canvas()->grab().toImage().pixelColor(100, 100).name(), QStringLiteral("#050505"));
  }

  void dialogButtonsOpenTheirFrame() {
    AppFixture f;
    // Goes through the table of dialogs, so an entry added there is tested too. If its title
    // differs from its button text, it also needs a case below.
    for (const DialogSpec& dialog : DIALOGS) {
      const QString title = QString::fromUtf8(dialog.button);
      f.window->toolbar()->button(title)->click();
      DialogFrame* frame = f.window->openDialog();
      QVERIFY(frame);
      // Some dialogs carry titles of their own.
      const QString expected = title == QStringLiteral("AI Assistant") ? QStringLiteral("Voltwick Assistant")
                               : title == QStringLiteral("Challenge")  ? QStringLiteral("AI Challenge")
                               : title == QStringLiteral("Learn")      ? QStringLiteral("Learn Voltwick")
                                                                       : title;
      QCOMPARE(frame->title(), expected);
      // A click on the dim layer does nothing.
      QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
      QVERIFY(frame->isVisible());
      frame->closeButton()->click();
      // The frame must be gone before the next round, or openDialog() could return the previous
      // dialog.
      QVERIFY(!f.window->openDialog());
    }
  }
};

// Creates the application object that widgets need and runs the private slots as tests, calling
// the _data functions only to supply rows.
QTEST_MAIN(WorkspaceTest)
#include "workspace_test.moc"
