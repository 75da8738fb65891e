// voltwick: the desktop window of the circuit simulator and ESP32 sketch sandbox.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "appsession.h"
#include "assistantlauncher.h"
#include "circuitcanvas.h"
#include "mainwindow.h"
#include "qtscheduler.h"
#include "singleinstance.h"
#include "startupclock.h"
#include "voltwick_version.h"

int main(int argc, char** argv) {
  StartupClock::msSinceProcessStart();
  // --measure-startup: print the milliseconds from process start to the first painted canvas frame, then quit.
  bool measureStartup = false;
  for (int i = 1; i < argc; ++i) {
    measureStartup = measureStartup || std::strcmp(argv[i], "--measure-startup") == 0;
    // --version: print the version and quit, without a display.
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("voltwick %s\n", VOLTWICK_VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Voltwick"));
  QApplication::setApplicationDisplayName(QStringLiteral("Voltwick"));
  QApplication::setApplicationVersion(QStringLiteral(VOLTWICK_VERSION));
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
  // The bundled assistant service (started on a port it chooses, stopped on exit) and everything else
  // the first picture does not need wait until the canvas has painted once. A request made before it
  // has said its port waits for it.
  AssistantLauncher assistant;
  (*session)->useBundledService(assistant);
  AppSession& started = **session;
  QObject::connect(window.canvas(), &CircuitCanvas::firstFramePainted, &app, [&assistant, &started, measureStartup] {
    if (measureStartup) {
      std::printf("%.1f\n", StartupClock::msSinceProcessStart());
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, &QApplication::quit);
      return;
    }
    // Not needed while the learner's own service is the one used; a request starts it when it is.
    QTimer::singleShot(0, &assistant, [&assistant, &started] {
      if (!started.typedServiceAddress()) assistant.start();
    });
  });
  window.show();
  return app.exec();
}
