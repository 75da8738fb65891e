// Starts the bundled assistant service on a port of its own choosing and learns that port from it.
#include "assistantlauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include "qthttptransport.h"

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

// The service says its port as "port N" on a line of its own.
std::optional<int> portOfLine(const QByteArray& line) {
  const QByteArray text = line.trimmed();
  if (!text.startsWith("port ")) return std::nullopt;
  bool ok = false;
  const int port = text.mid(5).toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return std::nullopt;
  return port;
}

// A line of standard output is short; a service that writes more without a line end is not believed.
constexpr qsizetype MAX_OUTPUT_LINE = 256;

}  // namespace

AssistantLauncher::AssistantLauncher(QString program, QObject* parent) : QObject(parent), program_(std::move(program)) {}

AssistantLauncher::~AssistantLauncher() {
  if (!process_) return;
  // Its end is no news to anyone now.
  process_->disconnect(this);
  if (!origin_.isEmpty()) setAssistantToken({}, {});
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

void AssistantLauncher::start() {
  if (process_ && process_->state() != QProcess::NotRunning) return;
  const QFileInfo file(program_);
  if (!file.exists() || !file.isExecutable()) return;
  launch();
}

void AssistantLauncher::whenReady(std::function<void(std::optional<QString>)> ready) {
  if (!origin_.isEmpty() && process_ && process_->state() == QProcess::Running) {
    ready(origin_);
    return;
  }
  start();
  if (!process_ || process_->state() == QProcess::NotRunning) {
    ready(std::nullopt);
    return;
  }
  waiting_.push_back(std::move(ready));
  // A service that has not said its port within a wait gets another for these callers, no more.
  if (startDeadline_ && !startDeadline_->isActive()) startDeadline_->start(startWaitMs_);
}

qint64 AssistantLauncher::processId() const { return process_ ? process_->processId() : 0; }

void AssistantLauncher::restart(std::function<void(bool)> ready) {
  // A service of its own still running (or still starting) was not gone: the request failed for
  // another reason, and a second service would not help.
  if (process_ && process_->state() != QProcess::NotRunning && !origin_.isEmpty()) {
    ready(false);
    return;
  }
  whenReady([ready = std::move(ready)](std::optional<QString> origin) { ready(origin.has_value()); });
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

void AssistantLauncher::launch() {
  if (process_) {
    process_->disconnect(this);
    process_->deleteLater();
  }
  origin_.clear();
  output_.clear();
  process_ = new QProcess(this);
  endWithThisProgram(*process_);
  // A token for this session's requests, so that the service counts them apart from every other
  // local program. It goes to the service in its environment, never on a command line, and to the
  // service's origin alone once the service has said its port.
  QByteArray token(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
  token = token.toHex();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VOLTWICK_ASSISTANT_TOKEN"), QString::fromLatin1(token));
  process_->setProcessEnvironment(environment);
  process_->setProgram(program_);
  // Port 0: the system gives a free port, so no other program's listener is ever taken for it.
  process_->setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QProcess* process = process_;
  connect(process, &QProcess::readyReadStandardOutput, this, [this, process, token] {
    if (process != process_) return;
    const bool had = !origin_.isEmpty();
    readPort();
    if (!had && !origin_.isEmpty()) {
      setAssistantToken(origin_, token);
      finishStart(origin_);
    }
  });
  connect(process, &QProcess::finished, this, [this, process] {
    if (process == process_) ended();
  });
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
    if (process == process_ && error == QProcess::FailedToStart) ended();
  });
  if (!startDeadline_) {
    startDeadline_ = new QTimer(this);
    startDeadline_->setSingleShot(true);
    connect(startDeadline_, &QTimer::timeout, this, [this] {
      if (origin_.isEmpty()) finishStart(std::nullopt);
    });
  }
  startDeadline_->start(startWaitMs_);
  process_->start();
}

void AssistantLauncher::readPort() {
  output_ += process_->readAllStandardOutput();
  if (!origin_.isEmpty()) {
    output_.clear();
    return;
  }
  qsizetype end = 0;
  while ((end = output_.indexOf('\n')) >= 0) {
    const QByteArray line = output_.left(end);
    output_.remove(0, end + 1);
    if (const auto port = portOfLine(line)) {
      origin_ = QStringLiteral("http://127.0.0.1:%1").arg(*port);
      output_.clear();
      return;
    }
  }
  if (output_.size() > MAX_OUTPUT_LINE) output_.clear();
}

void AssistantLauncher::ended() {
  // Its port may be anyone's now: nothing more goes there, the token least of all.
  if (!origin_.isEmpty()) setAssistantToken({}, {});
  origin_.clear();
  finishStart(std::nullopt);
}

void AssistantLauncher::finishStart(std::optional<QString> origin) {
  if (startDeadline_) startDeadline_->stop();
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& ready : waiting) ready(origin);
}
