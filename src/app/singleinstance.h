// One window per user store: the first start holds a lock and a local socket; a later start asks it to come forward and exits.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  // key names the store (its file path); the lock file lies beside the store.
  SingleInstance(const QString& storePath, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Decides, without waiting on the event loop: true when this start is the first (it then
  // listens for later starts); false when another start holds the store (call handOver).
  bool claim();
  // Asks the running start to come forward; emits handedOver once the request is sent or has failed.
  void handOver();
  QString serverName() const { return serverName_; }

 signals:
  void raiseRequested();
  void handedOver();

 private:
  QString serverName_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
};
