// The window's store: a project survives closing and reopening, and a second start hands over to the first.
#include <QAbstractButton>
#include <QMessageBox>
#include <sqlite3.h>

#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include "appfixture.h"
#include "singleinstance.h"
#include "state/project.h"
#include "toolbarwidget.h"

class PersistenceTest : public QObject {
  Q_OBJECT

 private slots:
  void aProjectSurvivesReopening() {
    auto folder = std::make_shared<QTemporaryDir>();
    std::string id;
    {
      AppFixture f(folder);
      id = f.store().addComponent("battery", 120, 200);
      f.clock.advance(600);  // the autosave delay
    }
    AppFixture again(folder);
    QVERIFY(again.component(id));
    QCOMPARE(again.state().activeProject()->circuits.size(), size_t(1));
  }

  // A start that ends before the window shows the circuit simulated (a crash) is not repeated: the
  // next start opens a fresh project, keeps every project and says so once.
  void aStartThatNeverGotGoingIsNotRepeated() {
    auto folder = std::make_shared<QTemporaryDir>();
    std::string crashed;
    // The run that dies, and its session: never closed while the test runs, only freed once it is over.
    auto dying = std::make_unique<AppFixture>(folder);
    std::unique_ptr<AppSession> neverClosed;
    {
      AppFixture& f = *dying;
      f.store().addComponent("battery", 120, 200);
      f.store().saveActiveCircuit();
      crashed = *f.state().activeProjectId;
      QTRY_VERIFY(f.canvas()->paintedFrames() > 0);
      QVERIFY(f.session->storage().get(vw::START_MARK_KEY));  // no tick shown yet
      // The process dies here: the window goes, the session is never closed.
      f.window.reset();
      neverClosed = std::move(f.session);
    }
    std::string fresh;
    {
      AppFixture f(folder);
      QTRY_VERIFY(f.window->findChild<QMessageBox*>(QStringLiteral("freshStartNotice")));
      auto* notice = f.window->findChild<QMessageBox*>(QStringLiteral("freshStartNotice"));
      QVERIFY(notice->text().startsWith(QStringLiteral("Voltwick did not finish starting last time")));
      fresh = *f.state().activeProjectId;
      QVERIFY(fresh != crashed);
      QCOMPARE(f.state().projects->size(), size_t(2));
      QCOMPARE(f.state().projects->front()->id, crashed);
      QCOMPARE(f.state().projects->front()->circuits.front().circuit.components->size(), size_t(1));
      // Once a frame shows a tick's results, the start has got going.
      f.clock.advance(150);
      QTRY_VERIFY(!f.session->storage().get(vw::START_MARK_KEY));
    }
    AppFixture again(folder);
    QTest::qWait(50);
    QCOMPARE(*again.state().activeProjectId, fresh);
    QVERIFY(!again.window->findChild<QMessageBox*>(QStringLiteral("freshStartNotice")));
  }

  // A store whose writes fail (as on a full disk) says so in the toolbar until a write succeeds.
  void aFailedSaveShowsInTheToolbarUntilTheNextGoodOne() {
    AppFixture f;
    QVERIFY(f.window->toolbar()->statusText().isEmpty());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(f.session->path()).constData(), &db), SQLITE_OK);
    const auto run = [db](const char* sql) { QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK); };
    run("CREATE TRIGGER full_insert BEFORE INSERT ON key_values BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
        "CREATE TRIGGER full_update BEFORE UPDATE ON key_values BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    f.store().addComponent("battery", 120, 200);
    f.clock.advance(600);  // the autosave fails
    QCOMPARE(f.window->toolbar()->statusText(), QStringLiteral("Not saved: cannot write the store: database or disk is full"));
    f.clock.advance(5000);
    QVERIFY(f.window->toolbar()->statusText().startsWith(QStringLiteral("Not saved")));  // no timer hides it
    run("DROP TRIGGER full_insert; DROP TRIGGER full_update;");
    f.store().addComponent("resistor", 240, 200);
    f.clock.advance(600);
    QVERIFY(f.window->toolbar()->statusText().isEmpty());
    sqlite3_close(db);
  }

  void aProjectListSetAsideAtStartIsToldOnce() {
    auto folder = std::make_shared<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("data/voltwick.sqlite"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
      auto store = vw::SqliteStore::open(QFile::encodeName(path).toStdString());
      QVERIFY(store.ok());
      QVERIFY((*store)->write(vw::PROJECTS_KEY, "not json at all").ok());
    }
    AppFixture f(folder);
    const auto& kept = f.state().storage.keptUnreadableKey;
    QVERIFY(kept);
    const QString told = f.window->toolbar()->statusText();
    QVERIFY2(told.contains(QString::fromStdString(*kept)), qPrintable(told));
    f.clock.advance(ToolbarWidget::KEPT_NOTICE_MS);
    QVERIFY(f.window->toolbar()->statusText().isEmpty());
    f.store().addComponent("battery", 120, 200);  // later changes do not tell it again
    QVERIFY(f.window->toolbar()->statusText().isEmpty());
  }

  // The components stored for the first circuit of the open project.
  static size_t storedParts(AppFixture& f) {
    auto list = vw::projectListFromText(f.session->storage().get(vw::PROJECTS_KEY).value_or("[]"));
    const auto* project = list ? vw::findProject(*list, *f.state().activeProjectId) : nullptr;
    return project ? project->circuits.front().circuit.components->size() : 0;
  }
  // Answers the question the window asks when it closes, and tells which it was.
  static void answerOnClose(QMessageBox::StandardButton answer, QString* asked) {
    QTimer::singleShot(0, [answer, asked] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      *asked = box->objectName();
      box->button(answer)->click();
    });
  }

  void closingWithUnsavedWorkAsksToSave_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<size_t>("stored");
    QTest::newRow("Save") << int(QMessageBox::Save) << true << size_t(1);
    QTest::newRow("Discard") << int(QMessageBox::Discard) << true << size_t(0);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << size_t(0);
  }
  void closingWithUnsavedWorkAsksToSave() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(size_t, stored);
    AppFixture f;
    f.store().updateSettings({.autoSaveEnabled = false});
    const QString mark = ToolbarWidget::tr(ToolbarWidget::UNSAVED_MARK);
    QVERIFY(f.window->toolbar()->statusText().isEmpty());
    f.store().addComponent("battery", 120, 200);
    QCOMPARE(f.window->toolbar()->statusText(), mark);
    f.clock.advance(5000);
    QCOMPARE(f.window->toolbar()->statusText(), mark);  // no autosave comes to write it
    QString asked;
    answerOnClose(static_cast<QMessageBox::StandardButton>(answer), &asked);
    QCOMPARE(f.window->close(), closes);
    QCOMPARE(asked, QString::fromLatin1(MainWindow::UNSAVED_QUESTION_NAME));
    QCOMPARE(f.window->isVisible(), !closes);
    QCOMPARE(storedParts(f), stored);
    QCOMPARE(f.window->toolbar()->statusText().isEmpty(), stored == 1);
  }

  // With auto-save on, closing inside the autosave delay writes the edit at once, asking nothing.
  void closingWritesAPendingAutosave() {
    AppFixture f;
    f.store().addComponent("battery", 120, 200);
    f.clock.advance(100);
    QVERIFY(f.window->toolbar()->statusText().isEmpty());  // the pending autosave will write it
    QString asked;
    answerOnClose(QMessageBox::Cancel, &asked);
    QVERIFY(f.window->close());
    QVERIFY(asked.isEmpty());
    QCOMPARE(storedParts(f), size_t(1));
  }

  // Saving is tried once more on closing; when it fails again the window says so and stays.
  void closingAfterAFailedSaveKeepsTheWindow() {
    AppFixture f;
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(f.session->path()).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER full BEFORE UPDATE ON key_values BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    f.store().addComponent("battery", 120, 200);
    f.clock.advance(600);  // the autosave fails
    QString asked, warned;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      asked = box->informativeText();
      QTimer::singleShot(0, [&] {
        if (auto* warning = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          warned = warning->text();
          warning->button(QMessageBox::Ok)->click();
        }
      });
      box->button(QMessageBox::Save)->click();
    });
    QVERIFY(!f.window->close());
    QVERIFY2(asked.contains(QStringLiteral("disk full")), qPrintable(asked));
    QVERIFY2(warned.contains(QStringLiteral("disk full")), qPrintable(warned));
    QCOMPARE(sqlite3_exec(db, "DROP TRIGGER full", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QVERIFY(f.window->close());  // auto-save is on: the close writes it, asking nothing
    QCOMPARE(storedParts(f), size_t(1));
  }

  void aSecondStartHandsOverAndExits() {
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("voltwick.sqlite"));
    SingleInstance first(store);
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(store);
    QVERIFY(!second.claim());
    QSignalSpy handedOver(&second, &SingleInstance::handedOver);
    second.handOver();
    QTRY_COMPARE(raised.count(), 1);
    QTRY_COMPARE(handedOver.count(), 1);
  }

  void anUnreadableStoreIsLeftAlone() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voltwick.sqlite"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a database, but someone's notes\n");
    file.close();
    vw::ManualScheduler clock;
    QVERIFY(!AppSession::open(path, clock).ok());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a database, but someone's notes\n"));
  }
};

QTEST_MAIN(PersistenceTest)
#include "persistence_test.moc"
