// The canvas's view and keys: fitting the window, zoom and panning with every pointer rule in canvas units,
// the empty-canvas hint, the editing keys, the properties splitter and a new user's first start.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QWheelEvent>

#include "appfixture.h"
#include "dialogframe.h"
#include "dialogkinds.h"
#include "filefolder.h"
#include "palettetile.h"
#include "propertiespanel.h"
#include "model/sensor_curves.h"
#include "state/examples.h"
#include "symbols.h"
#include "toolbarwidget.h"
#include "valuefield.h"

class CanvasViewTest : public QObject {
  Q_OBJECT

 private:
  static QLabel* hint(AppFixture& f) { return f.canvas()->findChild<QLabel*>(QStringLiteral("emptyCanvasHint")); }
  // Sends the key where a user's typing would go, to the focused widget, and to the window only
  // when nothing has focus. The focus therefore decides whether a field or the editing shortcuts
  // get it.
  static void key(AppFixture& f, int k) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(k));
  }

 private slots:
  void theWholeSurfaceShowsAtTheStartSize() {
    AppFixture f;
    QCOMPARE(f.window->size(), QSize(MainWindow::START_WIDTH, MainWindow::START_HEIGHT));
    f.canvas()->fitCircuit();
    const QRectF surface = f.canvas()->view().mapRect(QRectF(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT));
    QVERIFY(QRectF(f.canvas()->rect()).contains(surface));
    // A zoom below 1 shows that the surface is larger than the canvas widget at this size, so the
    // containment above holds because the view was shrunk.
    QVERIFY(f.canvas()->zoom() < 1);
    QCOMPARE(f.canvas()->findChild<QLabel*>(QStringLiteral("zoomLevel"))->text(), f.canvas()->zoomText());
    // A part far beyond the surface is brought into view by Ctrl+0.
    f.store().addComponent("resistor", 2000, 1200);
    QTest::keyClick(f.window.get(), Qt::Key_0, Qt::ControlModifier);
    // A square of 40 by 40 canvas units at the part's position stands in for its body.
    const QRectF part = f.canvas()->view().mapRect(QRectF(2000, 1200, 40, 40));
    QVERIFY(QRectF(f.canvas()->rect()).contains(part));
  }

  void draggingAKnobTurnsItAndTheBodyStillMoves() {
    AppFixture f;
    CircuitCanvas* canvas = f.canvas();
    canvas->setView(2, QPointF(-150, -100));
    const std::string pot = f.store().addComponent("potentiometer", 200, 200);
    f.store().selectComponent(std::nullopt);
    const auto at = [&](QPointF p) { return canvas->toWidget(p).toPoint(); };
    const QPointF knob = *vw::knobPlace(*f.component(pot));
    QCOMPARE(knob, QPointF(220, 180));
    const double start = *vw::sensorSliderPosition("potentiometer", 10000);
    // A plain click on the knob selects the part and changes nothing.
    const size_t steps = f.undoSteps();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(knob));
    QCOMPARE(f.state().editor.selectedId.value_or(""), pot);
    QCOMPARE(*f.component(pot)->properties.number("resistance"), 10000.0);
    QCOMPARE(f.undoSteps(), steps);
    // A drag to the left turns it down, in one undo step; the part stays where it is.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(knob));
    QVERIFY(canvas->turning());
    QTest::mouseMove(canvas, at(knob + QPointF(-20, 0)));
    QTest::mouseMove(canvas, at(knob + QPointF(-40, 0)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(knob + QPointF(-40, 0)));
    QVERIFY(!canvas->turning());
    QCOMPARE(*f.component(pot)->properties.number("resistance"),
             *vw::sensorSliderOhms("potentiometer", start - 40 / CircuitCanvas::KNOB_TRAVEL));
    QCOMPARE(QPointF(f.component(pot)->x, f.component(pot)->y), QPointF(200, 200));
    QCOMPARE(f.undoSteps(), steps + 1);
    // Far up, it stops at the top of the rated range.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(knob));
    QTest::mouseMove(canvas, at(knob + QPointF(0, -120)));
    QTest::mouseMove(canvas, at(knob + QPointF(40, -200)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(knob + QPointF(40, -200)));
    QCOMPARE(*f.component(pot)->properties.number("resistance"), 1000000.0);
    QCOMPARE(f.undoSteps(), steps + 2);
    // A drag elsewhere on the body moves the part and leaves the knob.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(QPointF(190, 205)));
    QVERIFY(canvas->dragging());
    QTest::mouseMove(canvas, at(QPointF(190, 285)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(QPointF(190, 285)));
    QCOMPARE(QPointF(f.component(pot)->x, f.component(pot)->y), QPointF(200, 280));
    QCOMPARE(*f.component(pot)->properties.number("resistance"), 1000000.0);
    // A turned rheostat's knob turns with it.
    const std::string rheostat = f.store().addComponent("rheostat", 400, 200);
    f.store().rotateComponent(rheostat);
    const QPointF turned = *vw::knobPlace(*f.component(rheostat));
    QCOMPARE(QPointF(qRound(turned.x()), qRound(turned.y())), QPointF(378, 200));
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(turned));
    QTest::mouseMove(canvas, at(turned + QPointF(80, 0)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(turned + QPointF(80, 0)));
    QVERIFY(*f.component(rheostat)->properties.number("resistance") > 1000.0);
    QVERIFY(!vw::knobPlace(*f.component(f.store().addComponent("resistor", 600, 200))));
  }

  void zoomKeepsEveryPointerRuleInCanvasUnits() {
    AppFixture f;
    CircuitCanvas* canvas = f.canvas();
    canvas->setView(2, QPointF(-150, -100));
    const std::string a = f.store().addComponent("resistor", 200, 200);
    const std::string b = f.store().addComponent("resistor", 400, 200);
    // Adding a part leaves it selected, so the selection is cleared here and the press below has
    // to make its own.
    f.store().selectComponent(std::nullopt);
    const auto at = [&](QPointF p) { return canvas->toWidget(p).toPoint(); };
    // A press on a body selects it; a drag moves it in canvas units, snapped to the grid.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(f.bodyOf(a)));
    QCOMPARE(f.state().editor.selectedId.value_or(""), a);
    // 80 canvas units are 160 pixels at this zoom. The part must go from y 200 to 280; a drag
    // counted in pixels would carry it twice as far.
    QTest::mouseMove(canvas, at(f.bodyOf(a) + QPoint(0, 80)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(f.bodyOf(a)));
    QCOMPARE(QPointF(f.component(a)->x, f.component(a)->y), QPointF(200, 280));
    // Terminals are found within 8 canvas units, so within 16 pixels at 200 %.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(f.terminalOf(a, 1)) + QPoint(10, 0));
    QVERIFY(canvas->pendingWire());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(f.terminalOf(b, 0)));
    QCOMPARE(f.state().wires->size(), size_t(1));
    // A drop lands on the canvas point under the pointer.
    QMimeData mime;
    mime.setData(QString::fromLatin1(PaletteTile::MIME_TYPE), "led");
    // The events are sent by hand, without a real drag, so the enter has to come before the drop
    // as it would from the platform. Both events only point at the mime data, which must outlive
    // them.
    QDragEnterEvent enter(at(QPointF(500, 300)), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &enter);
    QDropEvent drop(QPointF(at(QPointF(500, 300))), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &drop);
    // The new part is looked up through the selection, so the drop must also have selected it. In
    // steps of 40, x 500 is 12.5 steps and y 300 is 7.5; both land on the next step up, 520 and
    // 320.
    QCOMPARE(QPointF(f.component(*f.state().editor.selectedId)->x, f.component(*f.state().editor.selectedId)->y),
             QPointF(520, 320));
  }

  void zoomStepsWheelAndPanning() {
    AppFixture f;
    CircuitCanvas* canvas = f.canvas();
    QTest::keyClick(f.window.get(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(canvas->zoom(), 1.25);
    QCOMPARE(canvas->zoomText(), QStringLiteral("125%"));
    QTest::keyClick(f.window.get(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(f.window.get(), Qt::Key_Minus, Qt::ControlModifier);
    // Two steps down from 1.25 give 0.875. The steps are not one fixed factor: dividing twice by
    // 1.25 would give 0.8.
    QCOMPARE(canvas->zoom(), 0.875);
    // Far more steps than the range holds, to show that zooming out stops at the minimum instead
    // of passing it.
    for (int i = 0; i < 20; ++i) canvas->zoomOut();
    QCOMPARE(canvas->zoom(), CircuitCanvas::MIN_ZOOM);
    // Ctrl + wheel zooms about the pointer: the canvas point under it stays there.
    canvas->setView(1, QPointF(0, 0));
    const QPointF pointer(300, 200);
    // An angle delta of 120 is one notch of an ordinary wheel, and one notch is one zoom step,
    // here from 1 to 1.25.
    QWheelEvent wheel(pointer, canvas->mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    QCOMPARE(canvas->zoom(), 1.25);
    QVERIFY((canvas->toCanvas(pointer) - QPointF(300, 200)).manhattanLength() < 1);
    // The middle button pans and leaves the selection and the circuit alone.
    const std::string id = f.store().addComponent("resistor", 200, 200);
    const QPointF origin = canvas->origin();
    QTest::mousePress(canvas, Qt::MiddleButton, {}, QPoint(400, 300));
    QTest::mouseMove(canvas, QPoint(430, 280));
    QTest::mouseRelease(canvas, Qt::MiddleButton, {}, QPoint(430, 280));
    // The zoom is still 1.25, yet the origin moves by exactly the 30 and -20 pixels of the drag:
    // the origin is kept in widget pixels, not in canvas units.
    QCOMPARE(canvas->origin(), origin + QPointF(30, -20));
    QCOMPARE(f.state().editor.selectedId.value_or(""), id);
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(200, 200));
  }

  void anEmptyCircuitBroughtInIsDrawnEmpty() {
    AppFixture f;
    CircuitCanvas* canvas = f.canvas();
    f.store().addComponent("resistor", 200, 200);
    // The count is taken only once the loop has come to rest. A late frame of the old circuit
    // could otherwise raise it and end the wait below too early.
    QTRY_VERIFY(!canvas->frameLoopRunning());
    const int painted = canvas->paintedFrames();
    f.store().addCircuit();
    QVERIFY(hint(f)->isVisible());
    // The frame loop paints the empty circuit on its own, without being asked for a picture.
    QTRY_VERIFY(canvas->paintedFrames() > painted);
    QVERIFY(canvas->currentFrame().circuit.components->empty());
  }

  void anEmptyCanvasSaysWhatToDo() {
    AppFixture f;
    QVERIFY(hint(f)->isVisible());
    QCOMPARE(hint(f)->text(),
             QStringLiteral("Drag a part from the left onto the grid \u2014 or open an example from My Projects"));
    f.store().addComponent("battery", 200, 200);
    QVERIFY(!hint(f)->isVisible());
    // Undoing the only part empties the circuit again, so the hint must follow the present content
    // and not whether something was ever placed.
    f.store().undo();
    QVERIFY(hint(f)->isVisible());
  }

  void keysEditTheSelectionButNotInsideFields() {
    AppFixture f;
    f.window->activateWindow();
    // Qt reports no focus widget while none of the program's windows is active, and key() relies
    // on that widget.
    QApplication::setActiveWindow(f.window.get());
    const std::string id = f.store().addComponent("resistor", 200, 200);
    f.press(f.bodyOf(id));
    const size_t steps = f.undoSteps();
    key(f, Qt::Key_R);
    QCOMPARE(f.component(id)->rotation, 90.0);
    key(f, Qt::Key_Right);
    key(f, Qt::Key_Right);
    key(f, Qt::Key_Up);
    // Two presses right and one up, 40 units each: from 200, 200 to 280, 160.
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(280, 160));
    QCOMPARE(f.undoSteps(), steps + 4);  // one step per press
    f.store().undo();
    // Only the last press is taken back, so y returns to 200 while x stays at 280.
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(280, 200));
    // Escape drops a pending wire.
    f.press(f.terminalOf(id, 0));
    QVERIFY(f.canvas()->pendingWire());
    key(f, Qt::Key_Escape);
    QVERIFY(!f.canvas()->pendingWire());
    // In the resistance field the keys are the field's.
    ValueField* field = f.window->properties()->valueField();
    QVERIFY(field);
    field->setFocus();
    // Outside the field these three keys would turn, remove and move the part, so the checks below
    // show that none of them got through.
    QTest::keyClick(field, Qt::Key_R);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Left);
    QVERIFY(f.component(id));
    QCOMPARE(f.component(id)->rotation, 90.0);
    QCOMPARE(QPointF(f.component(id)->x, f.component(id)->y), QPointF(280, 200));
    // Outside it, Delete and Backspace remove the part, asking first when the settings say so.
    f.canvas()->setFocus();
    key(f, Qt::Key_Backspace);
    QVERIFY(!f.component(id));
    f.store().undo();
    QVERIFY(f.component(id));
    // Selected again explicitly, so that Delete does not depend on whether undo brings the
    // selection back.
    f.store().selectComponent(id);
    key(f, Qt::Key_Delete);
    QVERIFY(!f.component(id));
  }

  void disabledToolbarButtonsShowTheNotAllowedPointer() {
    AppFixture f;
    QPushButton* rotate = f.window->toolbar()->button(QStringLiteral("Rotate"));
    QVERIFY(!rotate->isEnabled());
    // The disabled button has no pointer of its own: its holder's shows.
    QVERIFY(!rotate->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(rotate->parentWidget()->cursor().shape(), Qt::ForbiddenCursor);
    f.store().addComponent("resistor", 200, 200);
    QVERIFY(rotate->isEnabled());
    QCOMPARE(rotate->parentWidget()->cursor().shape(), Qt::ArrowCursor);
    QSignalSpy clicks(rotate, &QPushButton::clicked);
    // With nothing selected the button is disabled again, and the click below must emit nothing.
    f.store().selectComponent(std::nullopt);
    QTest::mouseClick(rotate, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
  }

  void thePropertiesWidthIsKept() {
    auto dir = std::make_shared<QTemporaryDir>();
    {
      // This window and its session are gone at the end of the block, before the second one opens
      // the same folder. The shared pointer keeps the temporary folder from being deleted in
      // between.
      AppFixture f(dir);
      QCOMPARE(f.window->properties()->width(), MainWindow::PROPERTIES_MIN_WIDTH);
      // A splitter's handle 0 is never shown; handle 1 is the one before the second widget.
      // Dragging it left widens the properties by the same 150 pixels.
      QSplitterHandle* handle = f.window->splitter()->handle(1);
      const QPoint grip = handle->rect().center();
      QTest::mousePress(handle, Qt::LeftButton, {}, grip);
      QTest::mouseMove(handle, grip - QPoint(150, 0));
      QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(150, 0));
      QCOMPARE(f.window->properties()->width(), MainWindow::PROPERTIES_MIN_WIDTH + 150);
    }
    AppFixture again(dir);
    QCOMPARE(again.window->properties()->width(), MainWindow::PROPERTIES_MIN_WIDTH + 150);
  }

  void fileChoosersStartInDocumentsAndRememberTheFolder() {
    AppFixture f;
    vw::KeyValueStore& storage = f.session->storage();
    QCOMPARE(chooserFolder(storage), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Takes the path of a file but keeps its folder. The file itself is never created here.
    rememberChosenFile(storage, f.dir->filePath(QStringLiteral("circuit.json")));
    QCOMPARE(chooserFolder(storage), QFileInfo(f.dir->path()).absoluteFilePath());
    rememberChosenFile(storage, QString());  // a cancelled chooser keeps the folder
    QCOMPARE(chooserFolder(storage), QFileInfo(f.dir->path()).absoluteFilePath());
    rememberChosenFile(storage, QStringLiteral("/no/such/folder/x.json"));  // a folder gone since is not offered
    QCOMPARE(chooserFolder(storage), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  }

  void theToolbarWithSaveAndSavedFitsTheStartWidth() {
    AppFixture f;
    f.store().updateSettings({.autoSaveEnabled = false});
    ToolbarWidget* toolbar = f.window->toolbar();
    toolbar->button(QStringLiteral("Save"))->click();
    QCOMPARE(toolbar->statusText(), QStringLiteral("Saved"));
    QVERIFY(toolbar->sizeHint().width() <= f.window->width());
    // So does the mark of unsaved work.
    f.clock.advance(ToolbarWidget::SAVED_NOTICE_MS);
    f.store().addComponent("battery", 120, 200);
    QCOMPARE(toolbar->statusText(), ToolbarWidget::tr(ToolbarWidget::UNSAVED_MARK));
    QVERIFY2(toolbar->sizeHint().width() <= f.window->width(), qPrintable(QString::number(toolbar->sizeHint().width())));
    QCOMPARE(toolbar->shownStatus(), QString::fromUtf8(ToolbarWidget::UNSAVED_DOT));  // its dot, at this width
    f.window->resize(1600, MainWindow::START_HEIGHT);
    QTRY_COMPARE(toolbar->shownStatus(), toolbar->statusText());  // whole, where there is room
  }

  // Every button and field of the window and its dialogs tells a screen reader what it is.
  void everyButtonAndFieldHasAName() {
    AppFixture f;
    f.store().addComponent("esp32", 200, 200);  // the properties show the sketch editor and its fields
    QStringList unnamed;
    const auto check = [&](QWidget* root) {
      for (QWidget* w : root->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the root did, which leaves out hidden panels and
        // pages.
        if (!w->isVisibleTo(root)) continue;
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSlider*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!field && !button) continue;
        // Scroll bars, and the line inside a number field or a choice list, are parts of a named control.
        if (qobject_cast<QScrollBar*>(w) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()))
          continue;
        // A button may be named by its own text, but a field needs an accessible name. Misses are
        // collected, so one run reports them all.
        if (w->accessibleName().isEmpty() && (!button || button->text().isEmpty()))
          unnamed << QStringLiteral("%1 in %2 %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()),
                              QString::fromLatin1(w->parentWidget()->metaObject()->className()), w->parentWidget()->objectName());
      }
    };
    check(f.window.get());
    for (const DialogSpec& dialog : DIALOGS) {
      f.window->openDialog(dialog.kind);
      check(f.window->openDialog());
      // Closed before the next round, so that openDialog() returns the dialog just opened.
      f.window->openDialog()->dismiss();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
  }

  void aNewUsersFirstStartOpensTheLedExample() {
    QTemporaryDir dir;
    vw::ManualScheduler clock{1.75e12};
    // Opened without the fixture, whose windows start with an empty canvas. The data folder does
    // not exist yet, so opening has to create it. The window, declared last, is destroyed before
    // the session, and the session before the clock and the folder it was opened with.
    auto session = AppSession::open(dir.filePath(QStringLiteral("data/voltwick.sqlite")), clock);
    QVERIFY(session.ok());
    MainWindow window(**session);
    window.show();
    // A child of a window that is not shown counts as invisible, so the hint check below means
    // something only after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto& s = (*session)->store().state();
    QCOMPARE(s.activeProject()->name, std::string(vw::findExample(vw::WELCOME_EXAMPLE_ID)->name));
    QVERIFY(!window.canvas()->findChild<QLabel*>(QStringLiteral("emptyCanvasHint"))->isVisible());
  }
};

// The test class is declared in a source file, so the moc output has to be included below for its
// meta-object to be linked.
QTEST_MAIN(CanvasViewTest)
#include "canvasview_test.moc"
