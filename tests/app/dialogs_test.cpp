// The toolbar dialogs: My Projects, Settings, Time Travel, Diagnostics and Learn, and the frame's keyboard.
#include <QCheckBox>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "appfixture.h"
#include "assistantchatpanel.h"
#include "assist/lesson_progress.h"
#include "diagnosticspanel.h"
#include "dialogframe.h"
#include "learnpanel.h"
#include "projectspanel.h"
#include "state/examples.h"
#include "state/settings.h"
#include "timetravelpanel.h"
#include "toolbarwidget.h"

class DialogsTest : public QObject {
  Q_OBJECT

 private:
  template <class Body>
  static Body* open(AppFixture& f, DialogKind kind) {
    f.window->openDialog(kind);
    DialogFrame* frame = f.window->openDialog();
    if (!frame) return nullptr;
    return frame->findChild<Body*>();
  }
  static QPushButton* buttonIn(QWidget* parent, const QString& name) {
    for (auto* b : parent->findChildren<QPushButton*>())
      if (b->accessibleName() == name && b->isVisibleTo(parent)) return b;
    return nullptr;
  }
  static QWidget* rowOf(QWidget* dialog, const std::string& projectId) {
    for (auto* row : dialog->findChildren<QFrame*>(QStringLiteral("projectRow")))
      if (row->isVisibleTo(dialog) && row->property("projectId").toString() == QString::fromStdString(projectId)) return row;
    return dialog;
  }
  static void answerNextQuestion(QMessageBox::StandardButton answer, QString* text) {
    QTimer::singleShot(0, [answer, text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      *text = box->text();
      box->button(answer)->click();
    });
  }
  static std::string stored(AppFixture& f, const char* key) {
    auto value = f.session->storage().read(key);
    return value && *value ? **value : std::string();
  }

 private slots:
  void projectAges_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("29 s") << 29.0 << "just now";
    QTest::newRow("30 s rounds up") << 30.0 << "1m ago";
    QTest::newRow("90 s") << 90.0 << "2m ago";
    QTest::newRow("59 m 29 s") << 3569.0 << "59m ago";
    QTest::newRow("59 m 30 s is an hour") << 3570.0 << "1h ago";
    QTest::newRow("23 h 29 m") << 84540.0 << "23h ago";
    QTest::newRow("23 h 30 m is a day") << 84600.0 << "1d ago";
    QTest::newRow("36 h") << 129600.0 << "2d ago";
  }
  void projectAges() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    const double now = 1.75e12;
    QCOMPARE(ProjectsPanel::ageText(now, now - seconds * 1000), text);
  }

  void projectsOpenRenameAndDelete() {
    AppFixture f;
    const std::string first = *f.state().activeProjectId;
    f.clock.advance(90'000);
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    QVERIFY(dialog);
    // Ages are worked out at each redraw.
    auto ages = [dialog] {
      QStringList texts;
      for (auto* age : dialog->findChildren<QLabel*>(QStringLiteral("projectAge")))
        if (age->isVisibleTo(dialog)) texts << age->text();
      return texts;
    };
    QCOMPARE(ages(), QStringList{QStringLiteral("2m ago")});
    const std::string second = f.store().createProject("Second");
    QCOMPARE(ages().size(), 2);
    QCOMPARE(dialog->rowOf(second)->accessibleName(), QStringLiteral("Second"));

    // "Open" beside a project opens it, and the dialog makes way for it, as for an example.
    buttonIn(dialog, QStringLiteral("Open project Untitled Project"))->click();
    QCOMPARE(*f.state().activeProjectId, first);
    QVERIFY(!f.window->openDialog());
    dialog = open<ProjectsPanel>(f, DialogKind::Projects);

    // Rename: blanks alone keep the name; a padded name is trimmed.
    QApplication::setActiveWindow(f.window.get());
    for (const auto& [typed, expected] : {std::pair{"   ", "Second"}, std::pair{"  Lamp  ", "Lamp"}}) {
      buttonIn(rowOf(dialog, second), QStringLiteral("Rename"))->click();
      QLineEdit* field = nullptr;
      for (auto* edit : dialog->findChildren<QLineEdit*>(QStringLiteral("renameField")))
        if (edit->isVisibleTo(dialog)) field = edit;
      QVERIFY(field && field->hasFocus());
      field->setText(QString::fromLatin1(typed));
      QTest::keyClick(field, Qt::Key_Return);
      QCOMPARE(vw::findProject(*f.state().projects, second)->name, std::string(expected));
      // The focus rests on the renamed project's row, so a second Enter creates nothing.
      QTRY_VERIFY(QApplication::focusWidget());
      QCOMPARE(QApplication::focusWidget(), dialog->rowOf(second));
      QCOMPARE(QApplication::focusWidget()->accessibleName(), QString::fromLatin1(expected));
      QCOMPARE(dialog->picked(), std::optional<std::string>(second));
    }

    f.store().updateSettings({.confirmBeforeDelete = true});
    QString question;
    answerNextQuestion(QMessageBox::Cancel, &question);
    QPushButton* del = buttonIn(rowOf(dialog, second), QStringLiteral("Delete"));
    QVERIFY(del);
    del->click();
    QCOMPARE(question, QStringLiteral("Delete project \"Lamp\"?"));
    QCOMPARE(f.state().projects->size(), size_t(2));
    answerNextQuestion(QMessageBox::Ok, &question);
    del->click();
    QCOMPARE(f.state().projects->size(), size_t(1));
    QVERIFY(f.window->openDialog());
  }

  // A click anywhere on a row that is not a button picks it, with the list staying where it is; a
  // double click opens the project.
  void projectRowsPickOnAClickAndOpenOnADoubleClick() {
    AppFixture f;
    std::vector<std::string> ids{*f.state().activeProjectId};
    for (int i = 1; i < 8; ++i) {
      f.clock.advance(60'000);
      ids.push_back(f.store().createProject("Project " + std::to_string(i)));
    }
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    QScrollBar* bar = dialog->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const std::string oldest = ids.front();  // the lowest of the rows
    dialog->scrollArea()->ensureWidgetVisible(dialog->rowOf(oldest));
    const int scrolled = bar->value();
    QVERIFY(scrolled > 0);
    QFrame* row = dialog->rowOf(oldest);
    for (const char* part : {"projectName", "projectDetails", "projectAge"}) {
      auto* label = row->findChild<QLabel*>(QLatin1String(part));
      QVERIFY2(label, part);
      QTest::mouseClick(label, Qt::LeftButton);
      QCOMPARE(dialog->picked(), std::optional<std::string>(oldest));
      QCOMPARE(*f.state().activeProjectId, ids.back());  // picking opens nothing
      QVERIFY(f.window->openDialog());
      QCOMPARE(bar->value(), scrolled);
      QCOMPARE(row->property("picked").toBool(), true);
    }
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 3));  // the row's own padding
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(dialog->rowOf(ids[3])->property("picked").toBool(), false);

    QTest::mouseDClick(row->findChild<QLabel*>(QStringLiteral("projectDetails")), Qt::LeftButton);
    QCOMPARE(*f.state().activeProjectId, oldest);
    QVERIFY(!f.window->openDialog());
  }

  // The row being renamed stays in view, from Rename to Enter.
  void theListKeepsTheRowBeingRenamedInView() {
    AppFixture f;
    std::vector<std::string> ids{*f.state().activeProjectId};
    for (int i = 1; i < 8; ++i) {
      f.clock.advance(60'000);
      ids.push_back(f.store().createProject("Project " + std::to_string(i)));
    }
    QApplication::setActiveWindow(f.window.get());
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    QScrollArea* area = dialog->scrollArea();
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    const auto shown = [area](QWidget* w) {
      const int top = w->mapTo(area->viewport(), QPoint(0, 0)).y();
      return top >= 0 && top + w->height() <= area->viewport()->height();
    };
    for (const std::string& id : {ids.front(), ids[4]}) {
      area->ensureWidgetVisible(dialog->rowOf(id));
      QVERIFY(shown(dialog->rowOf(id)));
      buttonIn(dialog->rowOf(id), QStringLiteral("Rename"))->click();
      auto* field = dialog->rowOf(id)->findChild<QLineEdit*>(QStringLiteral("renameField"));
      QVERIFY(field && field->hasFocus());
      QVERIFY(shown(dialog->rowOf(id)));
      field->setText(QStringLiteral("Renamed %1").arg(QString::fromStdString(id)));
      QTest::keyClick(field, Qt::Key_Return);
      QVERIFY(shown(dialog->rowOf(id)));
      QTest::qWait(20);  // nothing moves it later either
      QVERIFY(shown(dialog->rowOf(id)));
      QCOMPARE(QApplication::focusWidget(), dialog->rowOf(id));
    }
    // A click on another row ends the renaming, which keeps its name, and picks that row.
    buttonIn(dialog->rowOf(ids[4]), QStringLiteral("Rename"))->click();
    auto* field = dialog->rowOf(ids[4])->findChild<QLineEdit*>(QStringLiteral("renameField"));
    QVERIFY(field && field->hasFocus());
    field->setText(QStringLiteral("Clicked away"));
    area->ensureWidgetVisible(dialog->rowOf(ids[5]));
    QVERIFY(shown(dialog->rowOf(ids[4])) && shown(dialog->rowOf(ids[5])));
    QTest::mouseClick(dialog->rowOf(ids[5])->findChild<QLabel*>(QStringLiteral("projectDetails")), Qt::LeftButton);
    QCOMPARE(vw::findProject(*f.state().projects, ids[4])->name, std::string("Clicked away"));
    QCOMPARE(dialog->picked(), std::optional<std::string>(ids[5]));
    QTRY_COMPARE(QApplication::focusWidget(), dialog->rowOf(ids[5]));
    QVERIFY(shown(dialog->rowOf(ids[5])));

    // A copy made from a row far down opens, and the list shows it at the top.
    area->ensureWidgetVisible(dialog->rowOf(ids.front()));
    buttonIn(dialog->rowOf(ids.front()), QStringLiteral("Duplicate"))->click();
    QVERIFY(shown(dialog->rowOf(*f.state().activeProjectId)));
  }

  // Each row tells its count of circuits and the date of its last save, in the locale's way.
  void projectRowsShowTheirCircuitsAndDate() {
    AppFixture f;
    f.store().addCircuit();
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    const vw::Project& project = *f.state().activeProject();
    const QString date = QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(project.updatedAt)), QLocale::ShortFormat);
    QCOMPARE(dialog->rowOf(project.id)->findChild<QLabel*>(QStringLiteral("projectDetails"))->text(),
             QStringLiteral("2 circuits · %1").arg(date));
    const QString one = ProjectsPanel::detailsText(1, 1.75e12, QLocale(QLocale::German, QLocale::Germany));
    QVERIFY2(QRegularExpression(QStringLiteral("^1 circuit · \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$")).match(one).hasMatch(),
             qPrintable(one));
  }

  void examplesOpenAsNewProjectsInOneClick() {
    AppFixture f;
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    QVERIFY(dialog);
    const auto rows = dialog->findChildren<QFrame*>(QStringLiteral("exampleRow"));
    QCOMPARE(rows.size(), qsizetype(vw::examples().size()));
    for (auto* picture : dialog->findChildren<QLabel*>(QStringLiteral("examplePicture"))) {
      // The painter drew the circuit: the picture is not one flat colour.
      const QImage image = picture->pixmap().toImage();
      QVERIFY(!image.isNull());
      bool drawn = false;
      for (int x = 0; x < image.width() && !drawn; ++x)
        for (int y = 0; y < image.height() && !drawn; ++y) drawn = image.pixel(x, y) != image.pixel(0, 0);
      QVERIFY(drawn);
    }
    QPushButton* blink = buttonIn(dialog, QStringLiteral("Open example Blink"));
    QVERIFY(blink);
    blink->click();
    QVERIFY(!f.window->openDialog());  // the example shows at once
    QCOMPARE(f.state().projects->size(), size_t(2));
    QCOMPARE(f.state().activeProject()->name, std::string("Blink"));
    QVERIFY(f.component("board"));
    // It runs: the board drives its LED within the first ticks.
    f.clock.advance(1000);
    QVERIFY(f.state().editor.solveResult && f.state().editor.solveResult->converged);
  }

  void projectsExportImportsBackEqual() {
    AppFixture f;
    const std::string resistor = f.store().addComponent("resistor", 200, 200);
    const std::string id = *f.state().activeProjectId;
    auto* dialog = open<ProjectsPanel>(f, DialogKind::Projects);
    const QString path = f.dir->filePath(QStringLiteral("export.json"));
    QVERIFY(dialog->exportTo(id, path));
    QVERIFY(!dialog->exportTo("no-such-project", f.dir->filePath(QStringLiteral("none.json"))));
    QVERIFY(!QFile::exists(f.dir->filePath(QStringLiteral("none.json"))));
    QVERIFY(dialog->importFrom(path));
    QVERIFY(!dialog->importError()->isVisibleTo(dialog));
    QCOMPARE(f.state().projects->size(), size_t(2));
    // The import opens, and its name tells it from the project it came from.
    const auto& copy = *f.state().projects->back();
    QCOMPARE(*f.state().activeProjectId, copy.id);
    QVERIFY(!f.window->openDialog());
    QVERIFY(copy.id != id);
    QCOMPARE(copy.name, std::string("Untitled Project (imported)"));
    QCOMPARE(copy.circuits.front().circuit.components->front()->id, resistor);
    open<ProjectsPanel>(f, DialogKind::Projects);
    QVERIFY(dialog->rowOf(copy.id)->y() < dialog->rowOf(id)->y());  // it stands at the top

    // Bad files: the refusal shows, nothing is added; a good file clears it again.
    for (const char* text : {"not json", R"({"version":"2","name":"x","circuits":[],"activeCircuitId":"c"})"}) {
      QFile bad(f.dir->filePath(QStringLiteral("bad.json")));
      QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
      bad.write(text);
      bad.close();
      QVERIFY(!dialog->importFrom(bad.fileName()));
      QVERIFY(dialog->importError()->isVisibleTo(dialog));
      QCOMPARE(dialog->importError()->text(), QStringLiteral("That file is not a valid project export."));
      QCOMPARE(f.state().projects->size(), size_t(2));
    }
    QVERIFY(!dialog->importFrom(f.dir->filePath(QStringLiteral("missing.json"))));
    QVERIFY(dialog->importFrom(path));
    QVERIFY(!dialog->importError()->isVisibleTo(dialog));
  }

  void settingsApplyAtOnce() {
    AppFixture f;
    f.window->openDialog(DialogKind::Settings);
    DialogFrame* frame = f.window->openDialog();
    QCOMPARE(frame->panel()->width(), 384);
    buttonIn(frame, QStringLiteral("Cyber"))->click();
    QCOMPARE(f.window->theme(), std::string("cyber"));
    QCOMPARE(frame->panel()->grab().toImage().pixelColor(frame->panel()->width() / 2, 0).name(), QStringLiteral("#ff00ff"));
    QVERIFY(QString::fromStdString(stored(f, vw::SETTINGS_KEY)).startsWith(QStringLiteral("{\"theme\":\"cyber\",")));

    // "Slow": from the next tick on, ticks come 200 ms apart.
    auto* speed = frame->findChild<QComboBox*>();
    QCOMPARE(speed->itemText(0), QStringLiteral("Slow (5 steps/s)"));
    speed->setCurrentIndex(0);
    emit speed->activated(0);
    QCOMPARE(f.state().settings.simSpeed, std::string("slow"));
    f.session->history().clear();
    f.clock.advance(1000);
    QCOMPARE(f.session->history().state().snapshots->size(), size_t(5));
    const auto& snaps = *f.session->history().state().snapshots;
    QCOMPARE(snaps[1]->tMs - snaps[0]->tMs, 200.0);
  }

  void timeTravelScrubsAndSteps() {
    AppFixture f;
    f.session->history().clear();
    auto* dialog = open<TimeTravelPanel>(f, DialogKind::TimeTravel);
    QVERIFY(dialog->notEnough()->isVisibleTo(dialog));
    QCOMPARE(dialog->notEnough()->text(), QStringLiteral("Not enough simulation history yet — give it a few seconds."));
    QVERIFY(!dialog->slider()->isVisibleTo(dialog));
    f.clock.advance(2400);  // 24 ticks at 100 ms
    const size_t n = f.session->history().state().snapshots->size();
    QCOMPARE(n, size_t(24));
    QVERIFY(!dialog->notEnough()->isVisibleTo(dialog));
    QCOMPARE(dialog->slider()->maximum(), int(n - 1));
    QCOMPARE(dialog->age()->text(), QStringLiteral("now"));
    QVERIFY(dialog->backButton()->isEnabled());
    QVERIFY(!dialog->forwardButton()->isEnabled());  // live

    dialog->slider()->setValue(0);
    QVERIFY(f.session->history().paused());
    QCOMPARE(dialog->age()->text(), QStringLiteral("-2.3s"));
    QVERIFY(!dialog->backButton()->isEnabled());
    QVERIFY(dialog->forwardButton()->isEnabled());
    QVERIFY(f.canvas()->currentFrame().viewingPast);
    f.clock.advance(1000);
    QCOMPARE(f.session->history().state().snapshots->size(), n);  // paused: no ticks

    // The right end still pauses, reads "now" and cannot step forward.
    dialog->slider()->setValue(int(n - 1));
    QCOMPARE(*f.session->history().state().scrubIndex, n - 1);
    QCOMPARE(dialog->age()->text(), QStringLiteral("now"));
    QVERIFY(!dialog->forwardButton()->isEnabled());
    dialog->backButton()->click();
    QCOMPARE(*f.session->history().state().scrubIndex, n - 2);
    dialog->forwardButton()->click();
    QCOMPARE(*f.session->history().state().scrubIndex, n - 1);

    // Closing keeps the pause; a circuit tab change returns to live with an empty history.
    f.window->openDialog()->closeButton()->click();
    QVERIFY(f.session->history().paused());
    QVERIFY(f.canvas()->currentFrame().viewingPast);
    f.store().addCircuit("Circuit 2");
    QVERIFY(!f.session->history().paused());
    QVERIFY(dialog->notEnough()->isVisibleTo(dialog));
    f.clock.advance(200);
    dialog->liveButton()->click();
    QVERIFY(!f.canvas()->currentFrame().viewingPast);
  }

  void timeTravelSerialTail() {
    AppFixture f;
    auto* dialog = open<TimeTravelPanel>(f, DialogKind::TimeTravel);
    auto& history = f.session->history();
    history.clear();
    vw::SerialMap serial;
    serial.set("b1", {"one", "two", "three"});
    std::vector<std::string> many;
    for (int i = 1; i <= 20; ++i) many.push_back("line " + std::to_string(i));
    serial.set("b2", many);
    history.pushSnapshot(0, vw::emptyValue<vw::SolveResult>(), vw::emptyValue<vw::OledFramebufferMap>(),
                         vw::emptyValue<vw::RgbActivityMap>(), {});
    history.pushSnapshot(100, vw::emptyValue<vw::SolveResult>(), vw::emptyValue<vw::OledFramebufferMap>(),
                         vw::emptyValue<vw::RgbActivityMap>(), serial);
    QCOMPARE(dialog->serialBox()->toPlainText(),
             QStringLiteral("one\ntwo\nthree\nline 16\nline 17\nline 18\nline 19\nline 20"));
    QVERIFY(dialog->serialBox()->maximumHeight() <= 112);
    history.setScrubIndex(0);  // no board yet: no serial box
    QVERIFY(!dialog->serialBox()->isVisibleTo(dialog));
    QCOMPARE(dialog->age()->text(), QStringLiteral("-0.1s"));
  }

  void diagnosticsFollowEditsAndShowThePart() {
    AppFixture f;
    auto* dialog = open<DiagnosticsPanel>(f, DialogKind::Diagnostics);
    QVERIFY(dialog->emptyText()->isVisibleTo(dialog));
    QCOMPARE(dialog->emptyText()->text(), QStringLiteral("No issues detected."));
    const std::string resistor = f.store().addComponent("resistor", 200, 200);
    f.store().selectComponent(std::nullopt);
    QCOMPARE(dialog->list()->count(), 2);
    QCOMPARE(dialog->findings()[0].id, std::string("no-power-source"));
    QCOMPARE(dialog->findings()[1].id, "unwired-" + resistor);
    QVERIFY(dialog->list()->item(1)->text().endsWith(QStringLiteral("resistor isn't wired to anything yet.")));
    // A finding without parts selects nothing; one with parts selects the first.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, dialog->list()->visualItemRect(dialog->list()->item(0)).center());
    QVERIFY(!f.state().editor.selectedId);
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, dialog->list()->visualItemRect(dialog->list()->item(1)).center());
    QCOMPARE(*f.state().editor.selectedId, resistor);
    QVERIFY(f.window->openDialog());
    f.store().deleteComponent(resistor);
    QVERIFY(dialog->emptyText()->isVisibleTo(dialog));
  }

  // Each row shows its whole text, wrapped at the dialog's width, in its severity's colours; the
  // list grows with its rows rather than scrolling, and a short is said once.
  void diagnosticsRowsShowTheirWholeText() {
    AppFixture f;
    const std::string battery = f.store().addComponent("battery", 200, 200);
    f.store().addWire(f.component(battery)->terminals[0].id, f.component(battery)->terminals[1].id);
    for (int i = 0; i < 6; ++i) f.store().addComponent("resistor", 200 + 80 * i, 400);
    f.store().selectComponent(std::nullopt);
    f.clock.advance(100);
    auto* dialog = open<DiagnosticsPanel>(f, DialogKind::Diagnostics);
    QListWidget* list = dialog->list();
    QCOMPARE(list->count(), 7);  // the solver's error, which explains the short, and six unwired resistors
    QCOMPARE(dialog->findings()[0].id, std::string("solver-error"));
    QCOMPARE(dialog->findings()[1].id, "unwired-" + dialog->findings()[1].componentIds.front());
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("⛔ Singular matrix")));
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("ℹ resistor")));

    QLabel* error = dialog->rowBox(0);
    QVERIFY(error);
    QVERIFY(error->text().endsWith(QStringLiteral("\nThe 5 V battery is shorted: a wire joins its two terminals.")));
    const QRect shown = list->visualItemRect(list->item(0));
    QVERIFY(shown.height() >= 2 * error->fontMetrics().lineSpacing());
    QCOMPARE(error->geometry(), shown);
    QVERIFY(error->heightForWidth(shown.width()) <= shown.height());
    // Seven rows fit without scrolling.
    QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    QVERIFY(f.window->openDialog()->panel()->height() <= f.window->centralWidget()->height() * 8 / 10);
    QVERIFY(!list->hasFocus());

    // The colours of each severity, and the row's border.
    const auto colours = [](QLabel* row) {
      const QImage picture = row->grab().toImage();
      return std::pair{picture.pixelColor(picture.width() / 2, 0).name(), picture.pixelColor(picture.width() / 2, 3).name()};
    };
    QCOMPARE(colours(error), (std::pair{QStringLiteral("#ffa3a3"), QStringLiteral("#fef2f2")}));
    QCOMPARE(colours(dialog->rowBox(1)), (std::pair{QStringLiteral("#d1d5dc"), QStringLiteral("#f9fafb")}));
    QCOMPARE(dialog->rowBox(1)->palette().color(QPalette::WindowText).name(), QStringLiteral("#364153"));
  }

  void learnTicksSurviveReopenAndRestart() {
    auto dir = std::make_shared<QTemporaryDir>();
    {
      AppFixture f(dir);
      auto* dialog = open<LearnPanel>(f, DialogKind::Learn);
      QCOMPARE(f.window->openDialog()->title(), QStringLiteral("Learn Voltwick"));
      QCOMPARE(f.window->openDialog()->panel()->size(), QSize(640, 512));
      QCOMPARE(dialog->progressLine()->text(), QStringLiteral("0 / 12 lessons complete"));
      QCOMPARE(dialog->lessonButtons().size(), size_t(12));
      QVERIFY(dialog->placeholder()->isVisibleTo(dialog));
      dialog->lessonButtons()[1]->click();
      QVERIFY(!dialog->placeholder()->isVisibleTo(dialog));
      QVERIFY(!dialog->completeBox()->isChecked());
      QApplication::processEvents();  // the choice laid out
      std::vector<QRect> places;
      for (auto* b : dialog->lessonButtons()) places.push_back(b->geometry());
      dialog->completeBox()->click();
      QApplication::processEvents();
      for (size_t i = 0; i < places.size(); ++i) QCOMPARE(dialog->lessonButtons()[i]->geometry(), places[i]);  // nothing moves
      QCOMPARE(dialog->progressLine()->text(), QStringLiteral("1 / 12 lessons complete"));
      QVERIFY(dialog->lessonButtons()[1]->text().startsWith(QStringLiteral("✅")));
      f.window->openDialog()->closeButton()->click();
      // A change made elsewhere is read at the next opening, which starts with no lesson chosen.
      vw::setLessonComplete(f.session->storage(), vw::loadCourseProgress(f.session->storage()), "microcontrollers",
                            "peripherals", true);
      open<LearnPanel>(f, DialogKind::Learn);
      QCOMPARE(dialog->progressLine()->text(), QStringLiteral("2 / 12 lessons complete"));
      QVERIFY(dialog->placeholder()->isVisibleTo(dialog));
    }
    AppFixture f(dir);
    auto* dialog = open<LearnPanel>(f, DialogKind::Learn);
    QVERIFY(dialog->lessonButtons()[1]->text().startsWith(QStringLiteral("✅")));
    QVERIFY(dialog->lessonButtons()[0]->text().startsWith(QStringLiteral("⬜")));
    dialog->selectLesson(0, 1);
    dialog->completeBox()->click();  // unticking
    QCOMPARE(vw::loadCourseProgress(f.session->storage()).completedLessons,
             std::vector<std::string>{"microcontrollers:peripherals"});
  }

  // My Projects and the chat rebuild nothing while closed, and are current as soon as they show.
  void hiddenViewsSleepAndCatchUpWhenShown() {
    AppFixture f;
    auto* projects = open<ProjectsPanel>(f, DialogKind::Projects);
    f.window->openDialog()->closeButton()->click();
    auto* chat = open<AssistantChatPanel>(f, DialogKind::Assistant);
    f.window->openDialog()->closeButton()->click();
    const int projectRebuilds = projects->rebuildCount(), chatRebuilds = chat->rebuildCount();

    for (int i = 0; i < 3; ++i) {
      f.store().addComponent("resistor", 200 + 80 * i, 200);
      f.clock.advance(vw::AUTOSAVE_DELAY_MS);  // each autosave replaces the list
    }
    f.store().createProject("Second");
    f.session->assistant().sendChatMessage("hello", "");
    QCOMPARE(projects->rebuildCount(), projectRebuilds);
    QCOMPARE(chat->rebuildCount(), chatRebuilds);

    open<ProjectsPanel>(f, DialogKind::Projects);
    QCOMPARE(projects->rebuildCount(), projectRebuilds + 1);
    QVERIFY(buttonIn(projects, QStringLiteral("Open project Second")));
    f.window->openDialog()->closeButton()->click();
    open<AssistantChatPanel>(f, DialogKind::Assistant);
    QCOMPARE(chat->rebuildCount(), chatRebuilds + 1);
    QCOMPARE(chat->bubbleTexts(), QStringList{QStringLiteral("hello")});
    QVERIFY(chat->thinkingShown());
  }

  void escapeClosesAndFirstControlTakesFocus() {
    AppFixture f;
    for (const DialogSpec& dialog : DIALOGS) {
      const QString title = QString::fromUtf8(dialog.button);
      f.window->activateWindow();
      f.window->openDialog(dialog.kind);
      DialogFrame* frame = f.window->openDialog();
      QVERIFY(frame);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY2(focus && frame->panel()->isAncestorOf(focus), qPrintable(title));
      if (title == QStringLiteral("Settings")) QCOMPARE(focus->accessibleName(), QStringLiteral("Light"));
      if (title == QStringLiteral("AI Assistant")) QVERIFY2(qobject_cast<QLineEdit*>(focus), focus->metaObject()->className());
      if (title == QStringLiteral("My Projects")) QCOMPARE(focus->accessibleName(), QStringLiteral("Open project Untitled Project"));
      // Tab and Shift+Tab go round the dialog's controls, never to the window behind it.
      for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, i % 3 == 2 ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY2(frame->panel()->isAncestorOf(QApplication::focusWidget()), qPrintable(title));
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY2(!f.window->openDialog(), qPrintable(title));
    }
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
