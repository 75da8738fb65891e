// voltwick: the desktop window of the circuit simulator and ESP32 sketch sandbox.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include "appsession.h"
#include "assistantlauncher.h"
#include "mainwindow.h"
#include "qtscheduler.h"
#include "singleinstance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Voltwick"));
  QApplication::setApplicationDisplayName(QStringLiteral("Voltwick"));
  QApplication::setApplicationVersion(QStringLiteral("0.1.9"));
  QApplication::setOrganizationName(QStringLiteral("kestrelby"));
  QApplication::setDesktopFileName(QStringLiteral("com.kestrelby.voltwick"));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 256})
    icon.addFile(QStringLiteral(":/icons/voltwick-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("sans-serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(14);
  QApplication::setFont(font);

  const QString storePath = AppSession::defaultStorePath();
  SingleInstance instance(storePath);
  if (!instance.claim()) {
    // Another window has this user's store open: bring it forward instead of opening a second one.
    QObject::connect(&instance, &SingleInstance::handedOver, &app, &QApplication::quit, Qt::QueuedConnection);
    instance.handOver();
    return app.exec();
  }

  QtScheduler scheduler;
  auto session = AppSession::open(storePath, scheduler);
  if (!session) {
    QMessageBox::critical(nullptr, QStringLiteral("Voltwick"),
                          QStringLiteral("Voltwick could not open its store at %1:\n%2\n\nThe file was left as it is.")
                              .arg(storePath, QString::fromStdString(session.error())));
    return 1;
  }
  MainWindow window(**session);
  QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &MainWindow::bringToFront);
  window.show();
  // The local assistant service, started here when nothing answers on its port and stopped on exit.
  AssistantLauncher assistant;
  assistant.startIfNeeded();
  return app.exec();
}
