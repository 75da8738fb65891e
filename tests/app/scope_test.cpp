// The reading under the pointer and the scope strip, on the offscreen platform.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "appfixture.h"
#include "propertiespanel.h"
#include "readingtip.h"
#include "scopestrip.h"
#include "state/circuit_file.h"
#include "state/settings.h"
#include "state/sqlite_store.h"

namespace {

// Loads the LED circuit of the examples into the editor and lets a few ticks solve it.
void loadLedCircuit(AppFixture& f) {
  auto file = vw::readCircuitFile(VOLTWICK_SOURCE_DIR "/examples/led-with-resistor.json");
  // A failed QVERIFY returns from this helper only; the calling test is marked as failed but runs
  // on.
  QVERIFY(file.ok());
  const vw::Circuit& c = file->circuits.front().circuit;
  f.store().importCircuit(*c.components, *c.wires);
  // These ticks also fill the history that the time travel tests step back through.
  f.clock.advance(500);
}

// The tip is a child of the canvas; findChild gives null when there is none.
ReadingTip* tipOf(AppFixture& f) { return f.canvas()->findChild<ReadingTip*>(); }

}  // namespace

// Checks three views of the same simulated results: the tip, the scope strip and the moment picked
// in the history. Current values come from the LED example, so a change to that file changes the
// expected texts.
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
