// Starts the bundled assistant service when the program uses the local one and nothing answers there.
#pragma once

#include <QObject>
#include <QString>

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

  // Makes the process, once started, end when this program ends, also when this program is killed
  // without a chance to stop it (Linux; elsewhere the destructor's stop is all there is).
  static void endWithThisProgram(QProcess& process);

 private:
  void launch(const QString& program);

  QProcess* process_ = nullptr;
};
