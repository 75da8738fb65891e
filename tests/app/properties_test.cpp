// The properties panel: value fields, presets, Toggle, the out-of-range note and the sketch editor.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "appfixture.h"
#include "model/circuit_json.h"
#include "dialogframe.h"
#include "knobslider.h"
#include "model/sensor_curves.h"
#include "toolbarwidget.h"
#include "propertiespanel.h"
#include "serialmonitor.h"
#include "sketcheditor.h"
#include "valuefield.h"

class PropertiesTest : public QObject {
  Q_OBJECT

 private:
  // Matches the whole text, unit and space included, and gives null when no button fits.
  // isVisible() is true only when the parents are shown too, so the window has to be on screen
  // first.
  static QPushButton* buttonIn(QWidget* panel, const QString& text) {
    for (auto* b : panel->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisible()) return b;
    return nullptr;
  }
  // Joins the texts with "|" so that one comparison pins both which labels show and their order.
  // isVisibleTo(panel) asks whether a label would show if the panel did, so it does not depend on
  // the window.
  static QString labelsOf(QWidget* panel) {
    QStringList texts;
    for (auto* l : panel->findChildren<QLabel*>())
      if (l->isVisibleTo(panel)) texts << l->text();
    return texts.join(QLatin1Char('|'));
  }

 private slots:
  void showsTheEmptyTextWithoutSelection() {
    AppFixture f;
    QVERIFY(labelsOf(f.window->properties()).contains(QStringLiteral("Select a component to edit its values.")));
    const std::string id = f.store().addComponent("jumper", 200, 200);
    QVERIFY(f.state().editor.selectedId);
    // An exact match: a jumper leaves just the heading and the part's name, with no value label.
    QCOMPARE(labelsOf(f.window->properties()), QStringLiteral("Properties|Jumper"));
    // Undoing the add takes the part away and the selection with it, so the empty text must come
    // back.
    f.store().undo();
    QVERIFY(labelsOf(f.window->properties()).contains(QStringLiteral("Select a component")));
  }

  void aFieldVisitIsOneUndoStep() {
    AppFixture f;
    const std::string id = f.store().addComponent("resistor", 200, 200);
    f.store().setProperty(id, "resistance", 220.0);
    auto* panel = f.window->properties();
    ValueField* field = panel->valueField();
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("220"));
    // Counted after the add and the 220 Ω change, so the difference below belongs to the field
    // visit alone.
    const size_t steps = f.undoSteps();
    field->setFocus();
    // The visit passes through an empty field and then 4, 47, 470 and 4700. None of these may
    // become an undo step of its own.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QStringLiteral("4700"));
    // Losing the focus ends the visit, so the value and the step count are read after it.
    field->clearFocus();
    QCOMPARE(*f.component(id)->properties.number("resistance"), 4700.0);
    QCOMPARE(panel->valueLabel()->text(), QStringLiteral("Resistance — 4.7 kΩ"));
    QCOMPARE(f.undoSteps(), steps + 1);
    f.store().undo();
    // One undo goes back to the value before the visit, not to a half-typed one, and the field
    // must follow the store.
    QCOMPARE(*f.component(id)->properties.number("resistance"), 220.0);
    QCOMPARE(field->text(), QStringLiteral("220"));
  }

  // The toolbar's buttons take no focus, so Undo comes while the field is still being visited.
  void undoDuringAFieldVisitShowsTheRestoredValue() {
    AppFixture f;
    const std::string id = f.store().addComponent("resistor", 200, 200);
    f.store().setProperty(id, "resistance", 1000.0);
    auto* panel = f.window->properties();
    ValueField* field = panel->valueField();
    QCOMPARE(field->text(), QStringLiteral("1000"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("1"));
    QCOMPARE(*f.component(id)->properties.number("resistance"), 1.0);
    buttonIn(f.window->toolbar(), QStringLiteral("Undo"))->click();
    QVERIFY(field->hasFocus());
    QCOMPARE(*f.component(id)->properties.number("resistance"), 1000.0);
    QCOMPARE(panel->valueLabel()->text(), QStringLiteral("Resistance — 1 kΩ"));
    QCOMPARE(field->text(), QStringLiteral("1000"));
    // Typing on after the Undo is a step of its own, which Undo takes back.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("22"));
    QCOMPARE(*f.component(id)->properties.number("resistance"), 22.0);
    f.store().undo();
    QCOMPARE(*f.component(id)->properties.number("resistance"), 1000.0);
    QCOMPARE(field->text(), QStringLiteral("1000"));
    // While typing, a text that reads as the stored value stays as typed.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("4.50"));
    QCOMPARE(field->text(), QStringLiteral("4.50"));
    QCOMPARE(*f.component(id)->properties.number("resistance"), 4.5);
  }

  void presetsAreOneStepEach() {
    AppFixture f;
    const std::string id = f.store().addComponent("resistor", 200, 200);
    const size_t steps = f.undoSteps();
    auto* panel = f.window->properties();
    buttonIn(panel, QStringLiteral("47 kΩ"))->click();
    buttonIn(panel, QStringLiteral("100 Ω"))->click();
    QCOMPARE(*f.component(id)->properties.number("resistance"), 100.0);
    QCOMPARE(f.undoSteps(), steps + 2);
    // Undo takes back the second click only, so the value is the first preset's 47 kΩ and not the
    // one the part was created with.
    f.store().undo();
    QCOMPARE(*f.component(id)->properties.number("resistance"), 47000.0);
  }

  void aKnobDragIsOneUndoStep() {
    AppFixture f;
    const std::string id = f.store().addComponent("potentiometer", 200, 200);
    const std::string& pot = id;
    auto* panel = f.window->properties();
    QVERIFY(panel->knobSlider());
    QSlider* slider = panel->knobSlider()->slider();
    QCOMPARE(slider->accessibleName(), QStringLiteral("Knob"));
    // The stored 10 kΩ stands two thirds up a 1 Ω to 1 MΩ travel.
    QCOMPARE(slider->value(), 667);
    const size_t steps = f.undoSteps();
    slider->setSliderDown(true);
    for (const int v : {600, 550, 500}) slider->setValue(v);
    slider->setSliderDown(false);
    QCOMPARE(*f.component(id)->properties.number("resistance"), *vw::sensorSliderOhms("potentiometer", 0.5));
    QCOMPARE(panel->knobSlider()->readingLabel()->text(), QStringLiteral("Turned — halfway"));
    QCOMPARE(panel->valueLabel()->text(), QStringLiteral("Resistance — 1 kΩ"));
    QCOMPARE(f.undoSteps(), steps + 1);
    // A drag cut short by choosing another part ends there: the next edit is a step of its own.
    const std::string other = f.store().addComponent("rheostat", 400, 200);
    f.store().selectComponent(pot);
    slider = panel->knobSlider()->slider();
    slider->setSliderDown(true);
    slider->setValue(400);
    f.store().selectComponent(other);
    f.store().setProperty(other, "resistance", 50.0);
    QCOMPARE(f.undoSteps(), steps + 4);  // the rheostat added, the drag, the rheostat's value
    f.store().undo();
    f.store().undo();
    f.store().undo();
    f.store().selectComponent(pot);
    slider = panel->knobSlider()->slider();
    QCOMPARE(f.undoSteps(), steps + 1);
    // A key is a step of its own, and the field's typed value moves the slider.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(f.undoSteps(), steps + 2);
    QCOMPARE(slider->value(), 510);
    f.store().setProperty(id, "resistance", 1000000.0);
    QCOMPARE(slider->value(), 1000);
    QCOMPARE(panel->knobSlider()->readingLabel()->text(), QStringLiteral("Turned — all the way up"));
    f.store().undo();
    f.store().undo();
    f.store().undo();
    QCOMPARE(*f.component(id)->properties.number("resistance"), 10000.0);
    QCOMPARE(slider->value(), 667);
  }

  void sensorSlidersReadInTheirInputs() {
    const struct {
      const char* type;
      double ohms;
      const char* name;
      const char* reading;
    } cases[] = {
        {"photoresistor", 10000, "Light level", "Light — 10 lux"},
        {"photoresistor", *vw::sensorOhms("photoresistor", 300), "Light level", "Light — 300 lux"},
        {"thermistor", 10000, "Temperature", "Temperature — 25 °C"},
        {"forcesensor", 10000000, "Force", "Force — no force"},
        {"forcesensor", 500, "Force", "Force — 20 N"},
        {"rheostat", 1, "Knob", "Turned — all the way down"},
    };
    for (const auto& c : cases) {
      AppFixture f;
      const std::string id = f.store().addComponent(c.type, 200, 200);
      f.store().setProperty(id, "resistance", c.ohms);
      KnobSlider* knob = f.window->properties()->knobSlider();
      QVERIFY2(knob, c.type);
      QCOMPARE(knob->slider()->accessibleName(), QString::fromUtf8(c.name));
      QCOMPARE(knob->readingLabel()->text(), QString::fromUtf8(c.reading));
    }
    // More light is further right, and lowers the resistance.
    AppFixture f;
    const std::string id = f.store().addComponent("photoresistor", 200, 200);
    KnobSlider* knob = f.window->properties()->knobSlider();
    const double before = *f.component(id)->properties.number("resistance");
    knob->slider()->setFocus();
    QTest::keyClick(knob->slider(), Qt::Key_PageUp);
    QVERIFY(*f.component(id)->properties.number("resistance") < before);
    // A plain resistor has no slider.
    f.store().addComponent("resistor", 300, 300);
    QVERIFY(!f.window->properties()->knobSlider());
  }

  void toggleTwiceReturnsToOpen() {
    AppFixture f;
    const std::string id = f.store().addComponent("pushbutton", 200, 200);
    auto* panel = f.window->properties();
    QVERIFY(labelsOf(panel).contains(QStringLiteral("State — open")));
    const size_t steps = f.undoSteps();
    buttonIn(panel, QStringLiteral("Toggle"))->click();
    QVERIFY(labelsOf(panel).contains(QStringLiteral("State — closed")));
    buttonIn(panel, QStringLiteral("Toggle"))->click();
    QVERIFY(labelsOf(panel).contains(QStringLiteral("State — open")));
    // The second click restores the first state, yet it still counts as a step: two opposite
    // changes are not merged or dropped.
    QCOMPARE(f.undoSteps(), steps + 2);
  }

  void ledColourChoice() {
    AppFixture f;
    const std::string id = f.store().addComponent("led", 200, 200);
    QComboBox* colour = f.window->properties()->colorChoice();
    QCOMPARE(colour->count(), 7);
    QCOMPARE(colour->currentText(), QStringLiteral("Red"));
    const size_t steps = f.undoSteps();
    // Emits the signal by hand, because Qt sends activated only for a choice by the user and not
    // when code sets the index. The list shows "Infrared" while the store holds the lower-case
    // name.
    colour->activated(colour->findText(QStringLiteral("Infrared")));
    QCOMPARE(*f.component(id)->properties.text("color"), std::string("infrared"));
    QCOMPARE(f.undoSteps(), steps + 1);
  }

  void anLedSeriesResistorShowsItsRange() {
    AppFixture f;
    QFile file(QStringLiteral(VOLTWICK_SOURCE_DIR "/examples/led-with-resistor.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto circuit = vw::parseCircuit(file.readAll().toStdString());
    QVERIFY(circuit.ok());
    f.store().importCircuit(*circuit->components, *circuit->wires);
    f.store().selectComponent("resistor-1");
    f.store().setProperty("resistor-1", "resistance", 1.0);
    f.clock.advance(100);  // one tick solves it
    QLabel* note = f.window->properties()->rangeNote();
    QVERIFY(note->isVisibleTo(f.window->properties()));
    QCOMPARE(note->text(), QStringLiteral("⚠ Out of range — valid: 110\u00A0Ω–400\u00A0Ω"));
    // The rule is said to be Voltwick's, with what the real part would do in this circuit.
    QLabel* rule = f.window->properties()->ruleNote();
    QVERIFY(rule->isVisibleTo(f.window->properties()));
    QVERIFY2(rule->text().startsWith(QStringLiteral("This is Voltwick's rule for a resistor next to an LED")),
             qPrintable(rule->text()));
    QVERIFY2(rule->text().contains(QStringLiteral("a real 1 Ω here would let about ")), qPrintable(rule->text()));
    f.store().setProperty("resistor-1", "resistance", 1000.0);
    f.clock.advance(100);
    QCOMPARE(rule->text(), QStringLiteral("This is Voltwick's rule for a resistor next to an LED (110 Ω–400 Ω), not a "
                                          "fault of the part: a real 1 kΩ here would light the LED dimly, at about 3 mA."));
    f.store().setProperty("resistor-1", "resistance", 220.0);
    f.clock.advance(100);
    QVERIFY(!note->isVisibleTo(f.window->properties()));
    QVERIFY(!rule->isVisibleTo(f.window->properties()));
  }

  // With the focus in the sketch, Ctrl+Z has to reach the text's own undo and not the circuit's.
  // If the window took it, the step count would drop or the board would vanish.
  void ctrlZInTheSketchEditsTheText() {
    AppFixture f;
    const std::string id = f.store().addComponent("esp32", 200, 200);
    SketchEditor* editor = f.window->properties()->sketchEditor();
    QVERIFY(editor);
    const QString original = editor->toPlainText();
    const size_t steps = f.undoSteps();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("// note"));
    QTest::keyClicks(editor, QStringLiteral("s"));
    QCOMPARE(f.undoSteps(), steps + 1);  // the whole visit is one transaction
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->toPlainText() != original + QStringLiteral("\n// notes"));
    QVERIFY(f.component(id));  // the circuit was not undone
    // The text undo happens inside the visit that is still open, so it neither adds nor removes a
    // circuit step.
    QCOMPARE(f.undoSteps(), steps + 1);
    // The focus has not left the editor, so this also shows that the store follows the text while
    // it is edited.
    QCOMPARE(QString::fromStdString(*f.component(id)->properties.text("code")), editor->toPlainText());
  }

  void theToolbarsUndoDuringASketchVisitShowsTheRestoredSketch() {
    AppFixture f;
    const std::string id = f.store().addComponent("esp32", 200, 200);
    SketchEditor* editor = f.window->properties()->sketchEditor();
    const QString original = editor->toPlainText();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("// note"));
    buttonIn(f.window->toolbar(), QStringLiteral("Undo"))->click();
    QVERIFY(editor->hasFocus());
    QCOMPARE(editor->toPlainText(), original);
    QTest::keyClicks(editor, QStringLiteral("x"));  // typing on keeps the restored text
    QCOMPARE(QString::fromStdString(*f.component(id)->properties.text("code")), editor->toPlainText());
    QVERIFY(!editor->toPlainText().contains(QStringLiteral("note")));
  }

  // The one editor widget moves between the panel and the large frame instead of being copied.
  // That is why its undo history and error mark must survive the move.
  void theSketchOpensLargeWithTheSameEditor() {
    AppFixture f;
    f.window->activateWindow();
    // Qt gives focus and shortcuts to the active window, so the window is made active before the
    // keys are sent.
    QApplication::setActiveWindow(f.window.get());
    f.store().addComponent("esp32", 200, 200);
    PropertiesPanel* panel = f.window->properties();
    SketchEditor* editor = panel->sketchEditor();
    QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("int x = 1"));
    // Marked by hand, with no real error, only to see whether the mark survives the move.
    editor->showErrorLine(2);
    const int smallWidth = editor->width();
    // Ctrl+Shift+L, from the editor itself.
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    DialogFrame* frame = panel->largeSketch();
    QVERIFY(frame && frame->isVisible());
    QVERIFY(frame->panel()->isAncestorOf(editor));
    QCOMPARE(panel->sketchEditor(), editor);
    QVERIFY(editor->width() > 2 * smallWidth);
    QCOMPARE(editor->errorLine(), 2);
    QVERIFY(editor->document()->isUndoAvailable());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);  // the typing is undone in the large view
    QVERIFY(!editor->toPlainText().endsWith(QStringLiteral("int x = 1")));
    frame->closeButton()->click();
    QVERIFY(!panel->largeSketch());
    QVERIFY(panel->isAncestorOf(editor));
    // The layout gives the old width back in a later pass of the event loop, so the check retries.
    QTRY_COMPARE(editor->width(), smallWidth);
    // The button beside the editor opens it too.
    auto* button = panel->findChild<QPushButton*>(QStringLiteral("openLarge"));
    QVERIFY(button);
    button->click();
    QVERIFY(panel->largeSketch());
    // Selecting another part closes the large view and the panel follows.
    f.store().selectComponent(std::nullopt);
    QVERIFY(!panel->largeSketch());
    QVERIFY(!panel->sketchEditor());
  }

  void sketchErrorsAndSerialOutput() {
    AppFixture f;
    const std::string id = f.store().addComponent("esp32", 200, 200);
    auto* panel = f.window->properties();
    f.clock.advance(100);
    QCOMPARE(panel->serialMonitor()->toPlainText(), QString());
    QCOMPARE(panel->serialMonitor()->placeholderText(), QStringLiteral("No output yet."));
    // The semicolon after println is missing here, which makes the sketch fail; the second version
    // below only adds it.
    f.store().setProperty(id, "code",
                          std::string("void setup() {\n  Serial.begin(9600);\n  Serial.println(\"hi\")\n}\nvoid loop() {}\n"));
    f.clock.advance(100);
    QVERIFY(panel->errorNote()->text().startsWith(QStringLiteral("⚠ Line ")));
    // The marked line is the one the store holds for the board, which the error text names.
    const auto* line = f.state().editor.esp32ErrorLines->find(id);
    // Two levels to check: the pointer is null when the board has no entry, and the entry itself
    // may hold no line. Only then is **line a number.
    QVERIFY(line && *line);
    QCOMPARE(panel->sketchEditor()->errorLine(), **line);
    QVERIFY(panel->errorNote()->text().startsWith(QStringLiteral("⚠ Line %1").arg(**line)));
    QVERIFY(panel->sketchEditor()->errorLine() > 0);
    f.store().setProperty(id, "code",
                          std::string("void setup() {\n  Serial.begin(9600);\n  Serial.println(\"hi\");\n}\nvoid loop() {}\n"));
    for (int i = 0; i < 3; ++i) f.clock.advance(100);
    QVERIFY(!panel->errorNote()->isVisibleTo(panel));
    // Zero stands for no marked line.
    QCOMPARE(panel->sketchEditor()->errorLine(), 0);
    // Three ticks have run, but setup() runs once, so "hi" must appear once.
    QCOMPARE(panel->serialMonitor()->toPlainText(), QStringLiteral("hi"));
  }
};

QTEST_MAIN(PropertiesTest)
#include "properties_test.moc"
