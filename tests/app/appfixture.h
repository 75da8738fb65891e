// A window on a fresh store file, with the test clock: time moves only when a test advances it.
#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appsession.h"
#include "circuitcanvas.h"
#include "mainwindow.h"
#include "model/geometry.h"

struct AppFixture {
  std::shared_ptr<QTemporaryDir> dir;
  vw::ManualScheduler clock{1.75e12};
  std::unique_ptr<AppSession> session;
  std::unique_ptr<MainWindow> window;

  // A window on the store file of dir (a fresh folder when none is given).
  explicit AppFixture(std::shared_ptr<QTemporaryDir> folder = std::make_shared<QTemporaryDir>()) : dir(std::move(folder)) {
    auto opened = AppSession::open(dir->filePath(QStringLiteral("data/voltwick.sqlite")), clock);
    if (!opened) qFatal("cannot open the store: %s", opened.error().c_str());
    session = std::move(*opened);
    session->setWelcomeExample({});  // the tests start from an empty canvas
    window = std::make_unique<MainWindow>(*session);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
    // One widget pixel per canvas unit, the surface's corner at the widget's: test points are canvas points.
    window->canvas()->setView(1, QPointF(0, 0));
  }
  ~AppFixture() {
    window.reset();
    session.reset();
  }

  vw::app::Store& store() { return session->store(); }
  const vw::app::StoreState& state() { return session->store().state(); }
  CircuitCanvas* canvas() { return window->canvas(); }
  size_t undoSteps() { return state().editor.past->size(); }
  vw::ComponentPtr component(const std::string& id) {
    for (const auto& c : *vw::app::editorComponents(state()))
      if (c->id == id) return c;
    return nullptr;
  }
  // A point inside the component's body, away from its terminals.
  QPoint bodyOf(const std::string& id) {
    const auto b = vw::getComponentBounds(*component(id));
    return QPoint(static_cast<int>(b.left + b.width / 2), static_cast<int>(b.top + b.height / 2));
  }
  QPoint terminalOf(const std::string& id, size_t index) {
    const auto& t = component(id)->terminals.at(index);
    return QPoint(static_cast<int>(t.x), static_cast<int>(t.y));
  }
  void press(QPoint p) {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, p);
  }
};
