// The bundled service ends with the window, also when the window is killed without a chance to stop it.
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "assistantlauncher.h"

namespace {

constexpr char PARENT_MODE[] = "VOLTWICK_TEST_LAUNCHER_PARENT";

// Whether the process is gone: no such process, or a zombie waiting to be reaped.
bool gone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close < 0 || line.mid(close + 2, 1) == "Z";
}

// As the window does: starts a long-running child through the launcher's set-up, prints its id and waits.
int runAsParent(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QProcess child;
  AssistantLauncher::endWithThisProgram(child);
  child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  if (!child.waitForStarted(5000)) return 1;
  std::printf("%lld\n", static_cast<long long>(child.processId()));
  std::fflush(stdout);
  return app.exec();
}

}  // namespace

class AssistantLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void childEndsWhenTheProgramIsKilled() {
#ifndef Q_OS_LINUX
    QSKIP("ending with the parent is a Linux facility");
#endif
    QProcess parent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(PARENT_MODE), QStringLiteral("1"));
    parent.setProcessEnvironment(env);
    parent.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(parent.waitForStarted(5000));
    QVERIFY(parent.waitForReadyRead(10000));
    const qint64 child = parent.readLine().trimmed().toLongLong();
    QVERIFY(child > 0);
    QVERIFY(!gone(child));
    ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
    QVERIFY(parent.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(gone(child), 5000);
  }

  void aRestartWithNoProgramToStartSaysTheServiceIsNotUp() {
    AssistantLauncher launcher;
    int calls = 0;
    bool up = true;
    launcher.restart([&](bool answered) {
      ++calls;
      up = answered;
    }, QStringLiteral("/nonexistent/voltwick-assistant"));
    QCOMPARE(calls, 1);
    QVERIFY(!up);
    QVERIFY(!launcher.started());
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(PARENT_MODE)) return runAsParent(argc, argv);
  QCoreApplication app(argc, argv);
  AssistantLauncherTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "assistantlauncher_test.moc"
