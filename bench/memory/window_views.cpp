// How long the window takes to open one of its views on a project, and the longest the interface
// thread then stalls while the simulation runs: bench/memory/text-fields runs it under GNU time for
// the peak memory beside.
//
//   voltwick_window_views PROJECT.json VIEW [SECONDS]
//
// The project (an export) is imported into a fresh store and opened in the window on the offscreen
// platform or the display given, on the real clock. VIEW is one of:
//   window       the window alone
//   projects     My Projects
//   diagnostics  Diagnostics
//   timetravel   Time Travel
//   assistant    the assistant's chat
//   challenge    the challenge panel
//   parts        every part of the circuit selected in turn (the properties panel and its fields)
//   readings     the reading label of every part in turn
// Prints one line: VIEW, the milliseconds it took to open, the longest stall in milliseconds over
// the following SECONDS (default 3) of running.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "appsession.h"
#include "circuitcanvas.h"
#include "dialogkinds.h"
#include "mainwindow.h"
#include "qtscheduler.h"

namespace {

// Runs the event loop for ms, returning the longest gap between two 5 ms ticks of a timer.
double longestStallOver(double ms) {
  QElapsedTimer gap;
  gap.start();
  double longest = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
    gap.restart();
  });
  tick.start();
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
  return longest;
}

// Handles everything posted, laid out and painted because of the last action.
void settle(QWidget& window) {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  window.repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROJECT.json VIEW [SECONDS]\n", argv[0]);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString view = QString::fromLocal8Bit(argv[2]);
  const double seconds = argc > 3 ? std::atof(argv[3]) : 3;
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  const QByteArray text = file.readAll();

  QTemporaryDir dir;
  QtScheduler scheduler;
  auto opened = AppSession::open(dir.filePath(QStringLiteral("data/voltwick.sqlite")), scheduler);
  if (!opened) {
    std::fprintf(stderr, "cannot open a store: %s\n", opened.error().c_str());
    return 2;
  }
  AppSession& session = **opened;
  session.setWelcomeExample({});
  if (!session.store().openImportedProject(std::string_view(text.constData(), static_cast<size_t>(text.size())))) {
    std::fprintf(stderr, "the project was not imported\n");
    return 2;
  }
  MainWindow window(session);
  window.resize(MainWindow::START_WIDTH, MainWindow::START_HEIGHT);
  QElapsedTimer clock;
  clock.start();
  window.show();
  settle(window);
  const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  longestStallOver(500);

  const std::map<QString, DialogKind> dialogs{{QStringLiteral("projects"), DialogKind::Projects},
                                              {QStringLiteral("diagnostics"), DialogKind::Diagnostics},
                                              {QStringLiteral("timetravel"), DialogKind::TimeTravel},
                                              {QStringLiteral("assistant"), DialogKind::Assistant},
                                              {QStringLiteral("challenge"), DialogKind::Challenge}};
  clock.restart();
  if (view == QStringLiteral("window")) {
    // The window's own opening, measured above.
  } else if (const auto it = dialogs.find(view); it != dialogs.end()) {
    window.openDialog(it->second);
    settle(window);
  } else if (view == QStringLiteral("parts") || view == QStringLiteral("readings")) {
    QAction* reading = nullptr;
    for (auto* a : window.canvas()->actions())
      if (a->text() == QStringLiteral("Show Reading")) reading = a;
    for (const auto& c : *session.store().state().components) {
      session.store().selectComponent(c->id);
      if (view == QStringLiteral("readings") && reading) reading->trigger();
      settle(window);
    }
  } else {
    std::fprintf(stderr, "unknown view %s\n", argv[2]);
    return 2;
  }
  const double openMs = view == QStringLiteral("window") ? shown : static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double stall = longestStallOver(seconds * 1000);
  std::printf("%s %.1f %.1f\n", argv[2], openMs, stall);
  return 0;
}
