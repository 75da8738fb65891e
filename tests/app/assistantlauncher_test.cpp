// The bundled service: started on the port it chooses and found there, restarted on its new port when
// it dies, and ended with the window, also when the window is killed without a chance to stop it.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "assistantlauncher.h"
#include "qthttptransport.h"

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

// Waits (a bounded while) for the launcher to call back.
std::optional<std::optional<QString>> ready(AssistantLauncher& launcher) {
  std::optional<std::optional<QString>> got;
  launcher.whenReady([&](std::optional<QString> origin) { got = std::move(origin); });
  (void)QTest::qWaitFor([&] { return got.has_value(); }, 15000);
  return got;
}

// Whether the service at origin answers a request of the window's, token and all.
bool answers(const QString& origin) {
  QtHttpTransport transport({origin});
  std::optional<vw::Expected<vw::HttpResponse>> result;
  transport.send({"POST", (origin + "/api/ai/narrate").toStdString(), {{"Content-Type", "application/json"}},
                  std::string(R"({"events":["LED (l) turned on."],"circuitSummary":""})")},
                 [&](vw::Expected<vw::HttpResponse> r) { result = std::move(r); });
  (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
  return result && result->ok() && (*result)->status == 200;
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
    AssistantLauncher launcher(QStringLiteral("/nonexistent/voltwick-assistant"));
    int calls = 0;
    bool up = true;
    launcher.restart([&](bool answered) {
      ++calls;
      up = answered;
    });
    QCOMPARE(calls, 1);
    QVERIFY(!up);
    QVERIFY(!launcher.started());
    const auto got = ready(launcher);
    QVERIFY(got && !*got);
  }

  // Asked before the service has said its port, every caller waits and hears the port it chose; the
  // window's requests (with its token) are answered there.
  void theBundledServiceIsFoundOnThePortItChose() {
    AssistantLauncher launcher;
    if (!QFileInfo(AssistantLauncher::defaultProgram()).isExecutable()) QSKIP("the service is not built");
    launcher.start();
    QVERIFY(launcher.origin().isEmpty());
    std::vector<std::optional<QString>> heard;
    for (int i = 0; i < 2; ++i) launcher.whenReady([&](std::optional<QString> origin) { heard.push_back(origin); });
    QVERIFY(heard.empty());  // nothing waits on the interface thread
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), size_t(2), 15000);
    QVERIFY(heard[0] && heard[0] == heard[1]);
    const QUrl origin(*heard[0]);
    QCOMPARE(origin.scheme(), QStringLiteral("http"));
    QCOMPARE(origin.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(origin.port() > 0 && origin.port() != 3000);
    QCOMPARE(launcher.origin(), *heard[0]);
    QVERIFY(answers(*heard[0]));
    // Once known, at once.
    bool atOnce = false;
    launcher.whenReady([&](std::optional<QString> o) { atOnce = o == heard[0]; });
    QVERIFY(atOnce);
  }

  // A service that died is started again and found on its new port; one still running is not.
  void aDeadServiceIsStartedAgainOnANewPort() {
    AssistantLauncher launcher;
    if (!QFileInfo(AssistantLauncher::defaultProgram()).isExecutable()) QSKIP("the service is not built");
    const auto first = ready(launcher);
    QVERIFY(first && *first);
    std::optional<bool> up;
    launcher.restart([&](bool u) { up = u; });
    QCOMPARE(up, std::optional<bool>(false));  // still running: the failure was something else

    ::kill(static_cast<pid_t>(launcher.processId()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(launcher.origin().isEmpty(), 5000);
    up.reset();
    launcher.restart([&](bool u) { up = u; });
    QTRY_VERIFY_WITH_TIMEOUT(up.has_value(), 15000);
    QVERIFY(*up);
    QVERIFY(!launcher.origin().isEmpty());
    QVERIFY(answers(launcher.origin()));
  }

  // Started by hand with --listen and no token, the service says its port and answers all the same.
  void aServiceStartedByHandSaysItsPort() {
    const QString program = AssistantLauncher::defaultProgram();
    if (!QFileInfo(program).isExecutable()) QSKIP("the service is not built");
    QProcess service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VOLTWICK_ASSISTANT_TOKEN"));
    service.setProcessEnvironment(env);
    service.start(program, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(service.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(service.canReadLine(), 10000);
    const QByteArray line = service.readLine();
    QVERIFY2(line.startsWith("port ") && line.endsWith("\n"), line.constData());
    const int port = line.mid(5).trimmed().toInt();
    QVERIFY(port > 0);
    QVERIFY(answers(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    service.terminate();
    QVERIFY(service.waitForFinished(5000));
  }

  // A program that never says a port is no service: its callers hear nothing, within the wait.
  void aServiceThatSaysNoPortIsNeverUsed() {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("silent"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho listening somewhere\nexec sleep 30\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AssistantLauncher launcher(script);
    launcher.setStartWaitMs(300);
    const auto got = ready(launcher);
    QVERIFY(got && !*got);
    QVERIFY(launcher.origin().isEmpty());
    // Asked again while it still runs: another wait, and nothing again.
    const auto again = ready(launcher);
    QVERIFY(again && !*again);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(PARENT_MODE)) return runAsParent(argc, argv);
  QCoreApplication app(argc, argv);
  AssistantLauncherTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "assistantlauncher_test.moc"
