// Starts the bundled assistant service when the program uses the local one and nothing answers there.
#include "assistantlauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "assist/api_client.h"
#include "qthttptransport.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#endif

AssistantLauncher::AssistantLauncher(QObject* parent) : QObject(parent) {}

AssistantLauncher::~AssistantLauncher() {
  if (!process_) return;
  process_->terminate();
  if (!process_->waitForFinished(3000)) {
    process_->kill();
    process_->waitForFinished(1000);
  }
}

QString AssistantLauncher::defaultProgram() {
  QString name = QStringLiteral("voltwick-assistant");
#ifdef Q_OS_WIN
  name += QStringLiteral(".exe");
#endif
  const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
#ifdef VOLTWICK_BUILD_TREE_ASSISTANT
  // Run from the build tree, the service sits in its own folder rather than beside the window.
  if (!QFileInfo::exists(beside)) return QStringLiteral(VOLTWICK_BUILD_TREE_ASSISTANT);
#endif
  return beside;
}

void AssistantLauncher::startIfNeeded(const QString& program) {
  if (QString::fromStdString(std::string(vw::DEFAULT_API_BASE_URL)) != QLatin1String(LOCAL_ASSISTANT_ORIGIN)) return;
  const QFileInfo file(program);
  if (!file.exists() || !file.isExecutable()) return;
  const QUrl local(QString::fromLatin1(LOCAL_ASSISTANT_ORIGIN));
  auto* probe = new QTcpSocket(this);
  connect(probe, &QTcpSocket::connected, probe, [probe] {
    probe->abort();
    probe->deleteLater();
  });
  connect(probe, &QTcpSocket::errorOccurred, this, [this, probe, program] {
    probe->deleteLater();
    launch(program);
  });
  probe->connectToHost(local.host(), static_cast<quint16>(local.port()));
}

void AssistantLauncher::restart(std::function<void(bool)> ready, const QString& program) {
  if (!waiting_.empty()) {
    waiting_.push_back(std::move(ready));
    return;
  }
  const QFileInfo file(program);
  const bool local = QString::fromStdString(std::string(vw::DEFAULT_API_BASE_URL)) == QLatin1String(LOCAL_ASSISTANT_ORIGIN);
  // A service of its own still running was not gone: the request failed for another reason.
  if (!local || !file.exists() || !file.isExecutable() || (process_ && process_->state() != QProcess::NotRunning)) {
    ready(false);
    return;
  }
  waiting_.push_back(std::move(ready));
  const QUrl url(QString::fromLatin1(LOCAL_ASSISTANT_ORIGIN));
  auto* probe = new QTcpSocket(this);
  connect(probe, &QTcpSocket::connected, this, [this, probe] {
    // Something else answers there now: no start of ours would help.
    probe->abort();
    probe->deleteLater();
    finishRestart(false);
  });
  connect(probe, &QTcpSocket::errorOccurred, this, [this, probe, program] {
    probe->deleteLater();
    if (process_) {
      process_->deleteLater();
      process_ = nullptr;
    }
    launch(program);
    awaitPort(RESTART_WAIT_MS / 100);
  });
  probe->connectToHost(url.host(), static_cast<quint16>(url.port()));
}

void AssistantLauncher::awaitPort(int triesLeft) {
  // A process that ended (or never started) will not answer.
  if (triesLeft <= 0 || !process_ || process_->state() == QProcess::NotRunning) {
    finishRestart(false);
    return;
  }
  const QUrl url(QString::fromLatin1(LOCAL_ASSISTANT_ORIGIN));
  auto* probe = new QTcpSocket(this);
  connect(probe, &QTcpSocket::connected, this, [this, probe] {
    probe->abort();
    probe->deleteLater();
    finishRestart(true);
  });
  connect(probe, &QTcpSocket::errorOccurred, this, [this, probe, triesLeft] {
    probe->deleteLater();
    QTimer::singleShot(100, this, [this, triesLeft] { awaitPort(triesLeft - 1); });
  });
  probe->connectToHost(url.host(), static_cast<quint16>(url.port()));
}

void AssistantLauncher::finishRestart(bool up) {
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& ready : waiting) ready(up);
}

void AssistantLauncher::endWithThisProgram([[maybe_unused]] QProcess& process) {
#ifdef Q_OS_LINUX
  const pid_t parent = getpid();
  // Runs in the child between fork and exec: only async-signal-safe calls.
  process.setChildProcessModifier([parent] {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program may have ended before the request took effect; then nothing would send the signal.
    if (getppid() != parent) _exit(1);
  });
#endif
}

void AssistantLauncher::launch(const QString& program) {
  if (process_) return;
  process_ = new QProcess(this);
  endWithThisProgram(*process_);
  // A token for this session's requests, so that the service counts them apart from every other
  // local program. It goes to the service in its environment, never on a command line.
  QByteArray token(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
  token = token.toHex();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VOLTWICK_ASSISTANT_TOKEN"), QString::fromLatin1(token));
  process_->setProcessEnvironment(environment);
  setAssistantToken(QString::fromLatin1(LOCAL_ASSISTANT_ORIGIN), token);
  process_->setProgram(program);
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  process_->start();
}
