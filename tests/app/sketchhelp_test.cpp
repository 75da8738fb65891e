// The sketch help: the sketch panel's link opens it, it lists every call the board has, and no text
// sends a learner to a source file; the speed choices say how many steps a second they make.
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include "appfixture.h"
#include "dialogframe.h"
#include "dialogkinds.h"
#include "propertiespanel.h"
#include "runtime/sketch_help.h"
#include "sidecolumn.h"
#include "sketchhelp.h"

namespace {

// A path into the program's sources, which a learner cannot open.
const QRegularExpression SOURCE_PATH(QStringLiteral(R"((\b(lib|src|core|runtime|tests)/)|\.(cpp|h|hpp)\b|compileSketch)"));

QStringList labelTexts(const QWidget* root) {
  QStringList texts;
  for (const QLabel* l : root->findChildren<QLabel*>()) texts << l->text();
  return texts;
}

}  // namespace

class SketchHelpTest : public QObject {
  Q_OBJECT

 private slots:
  void panelLinkOpensTheHelp() {
    AppFixture f;
    f.store().addComponent("esp32", 200, 200);
    PropertiesPanel* panel = f.window->properties();
    auto* line = panel->findChild<QLabel*>(QStringLiteral("helpText"));
    QVERIFY(line);
    QVERIFY(line->text().contains(QStringLiteral("Sketch help")));
    QVERIFY(!line->accessibleName().isEmpty());
    QVERIFY(line->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    for (const QString& text : labelTexts(panel)) QVERIFY2(!SOURCE_PATH.match(text).hasMatch(), qPrintable(text));

    const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    const auto link = href.match(line->text());
    QVERIFY(link.hasMatch());
    emit line->linkActivated(link.captured(1));
    auto* frame = f.window->centralWidget()->findChild<DialogFrame*>(QStringLiteral("sketchHelp"));
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->title(), QStringLiteral("Sketch help"));
    // Opening it again shows the same frame.
    emit line->linkActivated(link.captured(1));
    QCOMPARE(f.window->centralWidget()->findChildren<DialogFrame*>(QStringLiteral("sketchHelp")).size(), qsizetype(1));

    const QStringList texts = labelTexts(frame);
    for (const QString& text : texts) QVERIFY2(!SOURCE_PATH.match(text).hasMatch(), qPrintable(text));
    // Every statement and every call of the runtime's table is there, with its example.
    auto has = [&](std::string_view text) { return texts.contains(qtext(text)); };
    for (const vw::SketchHelpEntry& entry : vw::sketchStatementHelp()) QVERIFY2(has(entry.title), entry.title.data());
    for (const vw::SketchHelpSection& section : vw::sketchCallHelp()) {
      for (const vw::SketchHelpTopic& topic : section.topics) {
        QVERIFY(topic.entry);
        QVERIFY2(has(topic.entry->title), topic.name.c_str());
        QVERIFY2(has(topic.entry->example), topic.name.c_str());
      }
    }
    // Where the board differs on purpose, it says so.
    QVERIFY(texts.filter(QStringLiteral("0–4095")).size() == 1);
    QVERIFY(!texts.filter(QStringLiteral("without pinMode")).isEmpty());
    QVERIFY(!frame->findChildren<QLabel*>(QStringLiteral("sketchHelpExample")).first()->accessibleName().isEmpty());

    // Tab walks the entries and scrolls each into view.
    auto* area = frame->findChild<QScrollArea*>();
    QVERIFY(area);
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    QApplication::setActiveWindow(f.window.get());
    for (int i = 0; i < 12; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* focused = qobject_cast<QLabel*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QStringLiteral("sketchHelpTitle"));
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QVERIFY(!focused->accessibleDescription().isEmpty());

    frame->dismiss();
    QVERIFY(!frame->isVisible());
  }

  void speedChoicesSayTheirStepsPerSecond() {
    AppFixture f;
    f.window->openDialog(DialogKind::Settings);
    auto* speed = f.window->openDialog()->findChild<QComboBox*>();
    QVERIFY(speed);
    const QStringList expected = {QStringLiteral("Slow (5 steps/s)"), QStringLiteral("Normal (10 steps/s)"),
                                  QStringLiteral("Fast (20 steps/s)")};
    const QStringList names = {QStringLiteral("slow"), QStringLiteral("normal"), QStringLiteral("fast")};
    QCOMPARE(speed->count(), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(speed->itemText(i), expected[i]);
      QCOMPARE(speed->itemData(i).toString(), names[i]);
    }
    QCOMPARE(speed->currentText(), expected[1]);
    QVERIFY(!speed->toolTip().isEmpty());
  }
};

QTEST_MAIN(SketchHelpTest)
#include "sketchhelp_test.moc"
