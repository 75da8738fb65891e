// The window's store: a project survives closing and reopening, and a second start hands over to the first.
#include <QSignalSpy>

#include "appfixture.h"
#include "singleinstance.h"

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
