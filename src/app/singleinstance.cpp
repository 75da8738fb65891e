// One window per user store: the first start holds a lock and a local socket; a later start asks it to come forward and exits.
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr char RAISE_REQUEST[] = "raise\n";

// A socket name of this user's own: in the user's runtime folder when there is one.
QString socketNameFor(const QString& storePath) {
  const QByteArray hash = QCryptographicHash::hash(QFileInfo(storePath).absoluteFilePath().toUtf8(),
                                                   QCryptographicHash::Sha256).toHex().left(16);
  const QString name = QStringLiteral("voltwick-") + QString::fromLatin1(hash);
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString inRuntime = runtime + QLatin1Char('/') + name;
  // Unix socket paths are limited to about 100 bytes.
  if (!runtime.isEmpty() && QFile::encodeName(inRuntime).size() < 100) return inRuntime;
  return name;
}

}  // namespace

SingleInstance::SingleInstance(const QString& storePath, QObject* parent)
    : QObject(parent), serverName_(socketNameFor(storePath)), lock_(storePath + QStringLiteral(".lock")) {
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::claim() {
  QDir().mkpath(QFileInfo(lock_.fileName()).absolutePath());
  if (!lock_.tryLock(0)) {
    // A lock whose holder is gone is taken over; a live holder keeps it.
    if (lock_.error() != QLockFile::LockFailedError || !lock_.removeStaleLockFile() || !lock_.tryLock(0))
      return lock_.error() != QLockFile::LockFailedError;  // an unwritable folder: run on, unguarded
  }
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(serverName_);
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().startsWith("raise")) emit raiseRequested();
        socket->disconnectFromServer();
      });
    }
  });
  server_->listen(serverName_);
  return true;
}

void SingleInstance::handOver() {
  auto* socket = new QLocalSocket(this);
  auto done = std::make_shared<bool>(false);
  auto finish = [this, socket, done] {
    if (std::exchange(*done, true)) return;
    socket->deleteLater();
    emit handedOver();
  };
  connect(socket, &QLocalSocket::connected, this, [socket] { socket->write(RAISE_REQUEST); });
  connect(socket, &QLocalSocket::bytesWritten, this, [socket] { socket->disconnectFromServer(); });
  connect(socket, &QLocalSocket::disconnected, this, finish);
  connect(socket, &QLocalSocket::errorOccurred, this, [socket, finish](QLocalSocket::LocalSocketError error) {
    if (error != QLocalSocket::PeerClosedError || socket->state() == QLocalSocket::UnconnectedState) finish();
  });
  socket->connectToServer(serverName_);
}
