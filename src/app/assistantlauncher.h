// Starts the bundled assistant service on a port of its own choosing and learns that port from it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QProcess;
class QTimer;

class AssistantLauncher final : public QObject {
 public:
  // program: by default `voltwick-assistant` beside this executable.
  explicit AssistantLauncher(QString program = defaultProgram(), QObject* parent = nullptr);
  // Stops the service it started, if any.
  ~AssistantLauncher() override;
  static QString defaultProgram();

  // Starts the service, unless it is running or starting, without waiting for it. It listens on a free
  // loopback port and says which on its standard output; until it has, the service has no address.
  void start();
  // Calls back with the origin ("http://127.0.0.1:PORT") of the service this launcher started, at once
  // when it is running and has said its port, otherwise once it has (starting it first when it is not
  // running). Calls back with nothing when it cannot be started, ends, or says no port within
  // START_WAIT_MS. Never waits: a start under way keeps the callbacks until it is decided.
  void whenReady(std::function<void(std::optional<QString> origin)> ready);
  static constexpr int START_WAIT_MS = 10000;
  // The origin of the running service, empty until it has said its port and again once it ended.
  const QString& origin() const { return origin_; }
  bool started() const { return process_ != nullptr; }
  // The process id of the service, 0 when none runs.
  qint64 processId() const;
  // How long a start may take before its waiting callbacks hear nothing (tests shorten it).
  void setStartWaitMs(int ms) { startWaitMs_ = ms; }

  // For a request that got no answer from the service: when the service it started is no longer
  // running, starts it again and calls back with whether it came up (with its new port). A service
  // still running was not gone, so nothing is restarted (false).
  void restart(std::function<void(bool up)> ready);

  // Makes the process, once started, end when this program ends, also when this program is killed
  // without a chance to stop it (Linux; elsewhere the destructor's stop is all there is).
  static void endWithThisProgram(QProcess& process);

 private:
  void launch();
  void readPort();
  void ended();
  void finishStart(std::optional<QString> origin);

  QString program_;
  QProcess* process_ = nullptr;
  QTimer* startDeadline_ = nullptr;
  QByteArray output_;  // standard output not yet read as a whole line
  QString origin_;
  int startWaitMs_ = START_WAIT_MS;
  std::vector<std::function<void(std::optional<QString>)>> waiting_;  // callbacks of the start under way
};
