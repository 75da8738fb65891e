// Texts of any length in the window: a project's or circuit's name, a part's colour or type, a line a
// sketch prints. What a widget shows of one is bounded, and the stored text stays whole.
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "appfixture.h"
#include "circuittab.h"
#include "dialogframe.h"
#include "dialogkinds.h"
#include "projectspanel.h"
#include "propertiespanel.h"
#include "serialmonitor.h"
#include "sketcheditor.h"
#include "showntext.h"

namespace {

// A few MB: long enough that laying it out whole would show, short enough for a quick test.
const std::string LONG = std::string(3'000'000, 'n') + "end";

// Every text a widget under root shows or names: labels, fields, tooltips and accessible names.
QStringList textsUnder(QWidget* root) {
  QStringList texts;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets << root;
  for (auto* w : widgets) {
    texts << w->toolTip() << w->accessibleName();
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts << e->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) texts << b->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) texts << c->currentText() << c->placeholderText();
  }
  return texts;
}

qsizetype longest(const QStringList& texts) {
  qsizetype n = 0;
  for (const auto& t : texts) n = std::max(n, t.size());
  return n;
}

// Opens the Blink example, its components changed by edit, as a project imported in My Projects.
template <class Edit>
bool openBlinkWith(AppFixture& f, Edit edit) {
  QFile file(QStringLiteral(VOLTWICK_SOURCE_DIR "/examples/blink.json"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
  QJsonArray circuits = project[QStringLiteral("circuits")].toArray();
  QJsonObject entry = circuits[0].toObject();
  QJsonObject circuit = entry[QStringLiteral("circuit")].toObject();
  QJsonArray components = circuit[QStringLiteral("components")].toArray();
  edit(components);
  circuit[QStringLiteral("components")] = components;
  entry[QStringLiteral("circuit")] = circuit;
  circuits[0] = entry;
  project[QStringLiteral("circuits")] = circuits;
  return f.store().openImportedProject(QJsonDocument(project).toJson().toStdString()).has_value();
}

}  // namespace

class LongTextTest : public QObject {
  Q_OBJECT

 private slots:
  void shownTextsAreCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    const QString pair = QStringLiteral("\U0001F600");
    QTest::newRow("short") << QStringLiteral("D13") << QStringLiteral("D13") << QStringLiteral("D13");
    const QString exact(SHOWN_TEXT_MAX_UNITS, QLatin1Char('x'));
    QTest::newRow("as long as is shown") << exact << exact << exact;
    QTest::newRow("longer") << QString(1000, QLatin1Char('x')) + QStringLiteral("tail")
                            << QString(SHOWN_TEXT_MAX_UNITS - 1, QLatin1Char('x')) + QChar(0x2026) << QStringLiteral("tail");
    // A surrogate pair where the cut falls is left out whole, never split.
    QTest::newRow("pair at the cut") << QString(SHOWN_TEXT_MAX_UNITS - 2, QLatin1Char('x')) + pair + QString(300, QLatin1Char('y'))
                                     << QString(SHOWN_TEXT_MAX_UNITS - 2, QLatin1Char('x')) + QChar(0x2026)
                                     << QString(SHOWN_TEXT_MAX_UNITS / 4, QLatin1Char('y'));
  }
  void shownTextsAreCut() {
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const std::string utf8 = text.toStdString();
    QCOMPARE(shownText(text), start);
    QCOMPARE(shownText(utf8), start);
    // A message keeps its start and its end, so that what it says after a long name still shows.
    const QString message = shownMessage(utf8);
    QVERIFY(message.size() <= SHOWN_TEXT_MAX_UNITS);
    QVERIFY2(message.endsWith(end), qPrintable(message.right(40)));
    QVERIFY(message.startsWith(text.left(SHOWN_TEXT_MAX_UNITS / 2)));
    for (qsizetype i = 0; i < message.size(); ++i)
      QVERIFY(!message.at(i).isSurrogate() || (message.at(i).isHighSurrogate() && message.at(i + 1).isLowSurrogate()) ||
              (message.at(i).isLowSurrogate() && message.at(i - 1).isHighSurrogate()));
  }

  void myProjectsShowsTheStartOfALongNameAndKeepsItWhole() {
    AppFixture f;
    const std::string id = *f.state().activeProjectId;
    f.store().renameProject(id, LONG);
    f.window->openDialog(DialogKind::Projects);
    QVERIFY(f.window->openDialog());
    auto* panel = f.window->openDialog()->findChild<ProjectsPanel*>();
    QVERIFY(panel);
    const QStringList texts = textsUnder(panel);
    QVERIFY2(longest(texts) <= SHOWN_TEXT_MAX_UNITS + 64, qPrintable(QString::number(longest(texts))));
    QVERIFY(texts.contains(shownText(LONG)));  // the tooltip of the cut name shows as much as is shown

    // Renaming starts from the shown start; a field left as it came keeps the whole name.
    for (auto* b : panel->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Rename")) b->click();
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("renameField"));
    QVERIFY(field);
    QCOMPARE(field->text(), shownText(LONG));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(vw::findProject(*f.state().projects, id)->name, LONG);
    // A name typed over it is the new name.
    for (auto* b : panel->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Rename")) b->click();
    field = panel->findChild<QLineEdit*>(QStringLiteral("renameField"));
    QVERIFY(field);
    field->setText(QStringLiteral("Short"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(vw::findProject(*f.state().projects, id)->name, std::string("Short"));
  }

  void aCircuitTabKeepsALongNameWhole() {
    AppFixture f;
    const std::string circuitId = *f.state().activeCircuitId;
    f.store().renameCircuit(circuitId, LONG);
    auto* tab = f.window->findChild<CircuitTab*>();
    QVERIFY(tab);
    QVERIFY(longest(textsUnder(tab)) <= SHOWN_TEXT_MAX_UNITS + 16);
    auto* label = tab->findChild<QLabel*>();
    QTest::mouseDClick(label, Qt::LeftButton);
    auto* field = tab->findChild<QLineEdit*>(QStringLiteral("tabNameField"));
    QVERIFY(field);
    QCOMPARE(field->text(), shownText(LONG));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.state().activeProject()->circuits.front().name, LONG);
  }

  void thePropertiesPanelShowsTheStartOfALongColourAndType() {
    AppFixture f;
    const std::string led = f.store().addComponent("led", 200, 200);
    f.store().setProperty(led, "color", LONG);
    auto* panel = f.window->properties();
    QComboBox* colour = panel->colorChoice();
    QVERIFY(colour);
    QCOMPARE(colour->currentIndex(), -1);
    QCOMPARE(colour->placeholderText(), shownText(LONG));
    QVERIFY(longest(textsUnder(panel)) <= SHOWN_TEXT_MAX_UNITS);
    QCOMPARE(*f.component(led)->properties.text("color"), LONG);
    // Picking a colour replaces it.
    colour->activated(colour->findText(QStringLiteral("Green")));
    QCOMPARE(*f.component(led)->properties.text("color"), std::string("green"));
    QCOMPARE(colour->currentText(), QStringLiteral("Green"));
    QVERIFY(colour->placeholderText().isEmpty());

    // A part of an unknown type is headed by the start of its type.
    QVERIFY(openBlinkWith(f, [](QJsonArray& components) {
      QJsonObject odd = components[0].toObject();
      odd[QStringLiteral("id")] = QStringLiteral("odd");
      odd[QStringLiteral("type")] = QString::fromStdString(LONG);
      odd[QStringLiteral("terminals")] = QJsonArray();
      components.append(odd);
    }));
    f.store().selectComponent("odd");
    QVERIFY(f.component("odd"));
    QCOMPARE(f.component("odd")->type, LONG);
    const QStringList texts = textsUnder(panel);
    QVERIFY(longest(texts) <= SHOWN_TEXT_MAX_UNITS);
    QVERIFY(texts.contains(shownText(LONG)));
  }

  void aSketchTooLongToEditIsShownByItsStartAndKeptWhole() {
    AppFixture f;
    const std::string board = f.store().addComponent("esp32", 200, 200);
    const std::string code = "void setup() {}\nvoid loop() {}\n// " + LONG + "\n// after\n";
    f.store().setProperty(board, "code", code);
    auto* panel = f.window->properties();
    auto* editor = panel->findChild<SketchEditor*>();
    QVERIFY(editor);
    QVERIFY(editor->tooLong());
    QVERIFY(editor->isReadOnly());
    QCOMPARE(editor->toPlainText(),
             QStringLiteral("void setup() {}\nvoid loop() {}\n") + shownText("// " + LONG) + QStringLiteral("\n// after"));
    QVERIFY(panel->tooLongNote()->isVisibleTo(panel));
    QCOMPARE(*f.component(board)->properties.text("code"), code);
    // A sketch the editor takes is shown whole and can be edited again.
    f.store().setProperty(board, "code", std::string("void setup() {}\nvoid loop() {}\n"));
    QVERIFY(!editor->tooLong());
    QVERIFY(!editor->isReadOnly());
    QCOMPARE(editor->toPlainText(), QStringLiteral("void setup() {}\nvoid loop() {}\n"));
    QVERIFY(!panel->tooLongNote()->isVisibleTo(panel));
  }

  void diagnosticsShowTheStartAndEndOfAFindingNamingALongLabel() {
    AppFixture f;
    // The board's first pin, not wired, is named in the finding about its unconnected pins.
    QVERIFY(openBlinkWith(f, [](QJsonArray& components) {
      for (qsizetype i = 0; i < components.size(); ++i) {
        QJsonObject c = components[i].toObject();
        if (c[QStringLiteral("type")] != QStringLiteral("esp32")) continue;
        QJsonArray terminals = c[QStringLiteral("terminals")].toArray();
        QJsonObject first = terminals[0].toObject();
        first[QStringLiteral("label")] = QString::fromStdString(LONG);
        terminals[0] = first;
        c[QStringLiteral("terminals")] = terminals;
        components[i] = c;
      }
    }));
    f.window->openDialog(DialogKind::Diagnostics);
    QVERIFY(f.window->openDialog());
    const auto rows = f.window->openDialog()->findChildren<QLabel*>(QStringLiteral("findingRow"));
    QVERIFY(!rows.isEmpty());
    bool named = false;
    for (auto* row : rows) {
      QVERIFY(row->text().size() <= SHOWN_TEXT_MAX_UNITS + 2);  // the severity's icon and a space before
      if (row->text().contains(QStringLiteral("nnnn"))) {
        named = true;
        QVERIFY2(row->text().endsWith(QStringLiteral("not wired).")), qPrintable(row->text().right(40)));
      }
    }
    QVERIFY(named);
  }

  void theSerialMonitorShowsTheStartOfALongLine() {
    SerialMonitor monitor;
    monitor.showLines({"A0 = 930", LONG, "last"});
    const QStringList lines = monitor.toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines, (QStringList{QStringLiteral("A0 = 930"), shownText(LONG), QStringLiteral("last")}));
  }
};

QTEST_MAIN(LongTextTest)
#include "longtext_test.moc"
