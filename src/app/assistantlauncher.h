// Starts the bundled assistant service when the program uses the local one and nothing answers there.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QProcess;

class AssistantLauncher final : public QObject {
 public:
  explicit AssistantLauncher(QObject* parent = nullptr);
  // Stops the service it started, if any.
  ~AssistantLauncher() override;

  // When the build's base URL is the local origin, checks (without waiting) whether anything
  // listens there; when nothing does, starts program (by default `voltwick-assistant` beside this
  // executable) when that file exists.
  void startIfNeeded(const QString& program = defaultProgram());
  static QString defaultProgram();
  bool started() const { return process_ != nullptr; }

  // For a request that found the local service gone: when nothing listens on its port and the
  // service it started is no longer running (or it started none), starts program again and calls
  // back once the port answers (true), or when it cannot start it or it does not come up within
  // RESTART_WAIT_MS (false). Calls made while a start is under way wait for the same start.
  void restart(std::function<void(bool up)> ready, const QString& program = defaultProgram());
  static constexpr int RESTART_WAIT_MS = 5000;

  // Makes the process, once started, end when this program ends, also when this program is killed
  // without a chance to stop it (Linux; elsewhere the destructor's stop is all there is).
  static void endWithThisProgram(QProcess& process);

 private:
  void launch(const QString& program);
  // Tries the port until it answers or the time is up, then calls every waiting callback.
  void awaitPort(int triesLeft);
  void finishRestart(bool up);

  QProcess* process_ = nullptr;
  std::vector<std::function<void(bool)>> waiting_;  // callbacks of the restart under way
};
