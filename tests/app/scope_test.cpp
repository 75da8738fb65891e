// The reading under the pointer and the scope strip, on the offscreen platform.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "appfixture.h"
#include "example_circuit.h"
#include "model/catalogue.h"
#include "propertiespanel.h"
#include "readingtip.h"
#include "scopestrip.h"
#include "state/settings.h"
#include "state/sqlite_store.h"

namespace {

// Loads the LED circuit of the examples into the editor and lets a few ticks solve it.
void loadLedCircuit(AppFixture& f) {
  const vw::Circuit c = vw::test::exampleCircuit("led-with-resistor.json");
  f.store().importCircuit(*c.components, *c.wires);
  f.clock.advance(500);
}

// The tip is a child of the canvas; findChild gives null when there is none.
ReadingTip* tipOf(AppFixture& f) { return f.canvas()->findChild<ReadingTip*>(); }

// Whether the canvas on the screen is what a whole fresh painting of it shows now (the clock stands
// still between ticks, so the current dots stand where they did).
bool screenShowsTheCanvasFrame(AppFixture& f) {
  const QImage screen = f.window->screen()->grabWindow(f.window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QRect at(f.canvas()->mapTo(f.window.get(), QPoint(0, 0)), f.canvas()->size());
  return screen.copy(at) == f.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The LED's current as each view shows it: the canvas's frame, the scope's title row and the label.
struct ShownCurrents {
  double canvas = 0;
  std::optional<double> scope;
  QString label;
};

double currentIn(const vw::SolveResult& result, const std::string& id) {
  for (const auto& [part, amps] : result.branchCurrents)
    if (part == id) return amps;
  return 0;
}

ShownCurrents shownCurrents(AppFixture& f, const std::string& id) {
  ShownCurrents c;
  c.canvas = currentIn(*f.canvas()->currentFrame().solveResult, id);
  const auto& values = f.window->scope()->view()->frame().shownValues;
  if (!values.empty()) c.scope = values.front();
  c.label = tipOf(f)->label()->isVisible() ? tipOf(f)->label()->text() : QString();
  return c;
}

// The canvas, the scope and the label show one moment: the same current, and the screen is up to date.
void expectOneMoment(AppFixture& f, const char* where) {
  const ShownCurrents c = shownCurrents(f, "led-1");
  QVERIFY2(c.scope && *c.scope == c.canvas, where);
  const QString reading = c.canvas > 1e-9 ? QString::fromStdString(vw::formatReadingAmps(c.canvas))
                                          : QStringLiteral("no current");
  QVERIFY2(c.label.startsWith(QStringLiteral("LED\n") + reading), qPrintable(QString::fromLatin1(where) + ": " + c.label));
  QTRY_VERIFY2_WITH_TIMEOUT(screenShowsTheCanvasFrame(f), where, 1000);
}
#define EXPECT_ONE_MOMENT(f, where)        \
  do {                                     \
    expectOneMoment(f, where);             \
    if (QTest::currentTestFailed()) return; \
  } while (false)

}  // namespace

class ScopeTest : public QObject {
  Q_OBJECT

 private slots:
  void theCanvasStartsInTheStoredTheme() {
    auto dir = std::make_shared<QTemporaryDir>();
    QDir().mkpath(dir->filePath(QStringLiteral("data")));
    {
      auto storage = vw::SqliteStore::open(dir->filePath(QStringLiteral("data/voltwick.sqlite")).toStdString());
      QVERIFY(storage.ok());
      QVERIFY((*storage)->write(vw::THEME_KEY, "dark").ok());
      // The theme is written under both keys before the window exists, and the block ends the
      // store's life before the fixture opens the same folder.
      QVERIFY((*storage)->write(vw::SETTINGS_KEY, R"({"theme":"dark"})").ok());
    }
    AppFixture f(dir);
    QCOMPARE(f.window->theme(), std::string("dark"));
    QCOMPARE(f.canvas()->currentFrame().theme, std::string("dark"));  // not only the panels
  }

  void aRestingPointerShowsTheReadingBesideThePart() {
    AppFixture f;
    loadLedCircuit(f);
    const QPoint resistor = f.bodyOf("resistor-1");
    // The move only starts the wait. The label must still be hidden right after it and appear once
    // the pointer has rested.
    QTest::mouseMove(f.canvas(), resistor);
    QLabel* label = tipOf(f)->label();
    QVERIFY(!label->isVisible());  // not before the pointer rests
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 2000);
    // The power comes from unrounded values: the rounded 13.9 mA × 3.06 V would give 42.5 mW, not
    // 42.6.
    QCOMPARE(label->text(), QStringLiteral("Resistor\n13.9 mA \u00B7 3.06 V \u00B7 42.6 mW"));
    const auto b = vw::getComponentBounds(*f.component("resistor-1"));
    QVERIFY(!label->geometry().intersects(QRect(QPoint(int(b.left), int(b.top)), QSize(int(b.width), int(b.height)))));
    QTest::mousePress(f.canvas(), Qt::LeftButton, {}, QPoint(900, 600));
    QVERIFY(!label->isVisible());
  }

  void theTipReadsTheMomentTimeTravelShows() {
    AppFixture f;
    loadLedCircuit(f);
    f.store().setProperty("resistor-1", "resistance", 330.0);
    f.clock.advance(300);
    // Asks for the reading directly, without the pointer or its delay.
    tipOf(f)->showFor({"resistor-1", std::nullopt});
    QVERIFY2(tipOf(f)->label()->text().contains(QStringLiteral("9.41 mA")), qPrintable(tipOf(f)->label()->text()));
    // The tip is already open and showFor is not called again, so it must update by itself when
    // the shown moment changes.
    f.session->history().setScrubIndex(0);  // a moment before the change
    QVERIFY(tipOf(f)->label()->text().contains(QStringLiteral("13.9 mA")));
  }

  void theLabelTheCanvasAndTheScopeShowOneMoment() {
    AppFixture f;
    QVERIFY(f.store().openExample("blink"));
    f.canvas()->setView(1, QPointF(0, 0));
    f.store().addScopeTrace({"led-1", vw::ScopeQuantity::Current, std::nullopt});
    f.clock.advance(150);
    tipOf(f)->showFor({"led-1", std::nullopt});
    // Live, over the sketch's switching on and off: each tick shows in every view at once.
    bool sawLit = false, sawDark = false;
    for (int tick = 0; tick < 25; ++tick) {
      f.clock.advance(100);
      EXPECT_ONE_MOMENT(f, "live");
      (shownCurrents(f, "led-1").canvas > 0 ? sawLit : sawDark) = true;
    }
    QVERIFY(sawLit && sawDark);
    // A past moment with the LED in the other state than now.
    const auto& snapshots = *f.session->history().state().snapshots;
    const bool litNow = shownCurrents(f, "led-1").canvas > 0;
    size_t past = snapshots.size() - 1;
    while (past > 0 && (currentIn(*snapshots[past]->solveResult, "led-1") > 0) == litNow) --past;
    f.session->history().setScrubIndex(past);
    QVERIFY(f.canvas()->currentFrame().viewingPast);
    QCOMPARE(f.window->scope()->view()->frame().cursor, std::optional<size_t>(past));
    QVERIFY((shownCurrents(f, "led-1").canvas > 0) != litNow);
    EXPECT_ONE_MOMENT(f, "past");
    // Back to live, then the circuit changes: until the next tick every view keeps the last moment,
    // after it every view shows the new one.
    f.session->history().setScrubIndex(std::nullopt);
    while (shownCurrents(f, "led-1").canvas <= 0) f.clock.advance(100);
    const double before = shownCurrents(f, "led-1").canvas;
    f.store().setProperty("resistor-1", "resistance", 1000.0);
    EXPECT_ONE_MOMENT(f, "changed, before the tick");
    QCOMPARE(shownCurrents(f, "led-1").canvas, before);
    f.clock.advance(100);
    QVERIFY(shownCurrents(f, "led-1").canvas < before);
    EXPECT_ONE_MOMENT(f, "changed, after the tick");
  }

  void theShortcutShowsTheSelectedPartsReading() {
    AppFixture f;
    loadLedCircuit(f);
    f.store().selectComponent("led-1");
    f.window->activateWindow();
    QTest::keyClick(f.window.get(), Qt::Key_I, Qt::ControlModifier);
    QTRY_VERIFY(tipOf(f)->label()->isVisible());
    QVERIFY(tipOf(f)->label()->text().startsWith(QStringLiteral("LED\n13.9 mA")));
  }

  void theStripShowsTheTracesAndFollowsTimeTravel() {
    AppFixture f;
    loadLedCircuit(f);
    ScopeStrip* strip = f.window->scope();
    QVERIFY(!strip->isVisible());  // hidden until used
    f.store().selectComponent("resistor-1");
    auto* add = f.window->properties()->findChild<QPushButton*>(QStringLiteral("addToScope"));
    QVERIFY(add);
    add->menu()->popup(QPoint(0, 0));  // the menu fills itself as it opens
    add->menu()->actions().front()->trigger();
    // An open popup would go on taking mouse and keyboard input, so it is closed before the test
    // continues.
    add->menu()->hide();
    QVERIFY(strip->isVisible());
    f.clock.advance(1000);
    const vw::ScopeFrame& frame = strip->view()->frame();
    QCOMPARE(frame.samples.series.size(), size_t{1});
    QCOMPARE(frame.samples.series[0].name, std::string("Resistor current"));
    // The strip has one time value per history snapshot, so a history index can serve directly as
    // the cursor position, as with 3 below.
    QCOMPARE(frame.samples.timesSeconds.size(), f.session->history().state().snapshots->size());
    QVERIFY(!frame.cursor);
    f.session->history().setScrubIndex(3);
    QCOMPARE(strip->view()->frame().cursor, std::optional<size_t>(3));
    // No index means back to the present.
    f.session->history().setScrubIndex(std::nullopt);
    QVERIFY(!strip->picture().isNull());
    f.store().removeScopeTrace(frame.samples.series[0].trace);
    // Removing the only trace hides the strip again.
    QVERIFY(!strip->isVisible());
  }
};

QTEST_MAIN(ScopeTest)
#include "scope_test.moc"
