// The scope strip under the canvas: the circuit's traces over the time travel history, their menus and their export.
#pragma once

#include <QWidget>
#include <optional>

#include "model/circuit.h"
#include "scope_painter.h"
#include "state/state_container.h"

class AppSession;
class CircuitCanvas;
class QPushButton;

// The painted plot; a right click on a trace's lane offers to remove it.
class ScopeView final : public QWidget {
  Q_OBJECT

 public:
  explicit ScopeView(AppSession& session, QWidget* parent = nullptr);
  void setFrame(vw::ScopeFrame frame);
  const vw::ScopeFrame& frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  AppSession& session_;
  vw::ScopeFrame frame_;
};

// Hidden while the circuit has no trace. It samples the history afresh when a tick adds a moment,
// the traces change or time travel moves, and shows the cursor while a past moment is viewed.
class ScopeStrip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PLOT_HEIGHT = 200;
  explicit ScopeStrip(AppSession& session, QWidget* parent = nullptr);
  ~ScopeStrip() override;

  // Adds the canvas's menu of a part or a board pin ("Add Current to Scope", …).
  void attachCanvas(CircuitCanvas* canvas);
  ScopeView* view() const { return view_; }
  // The plot at twice its size, as the PNG export saves it.
  QImage picture() const;
  void exportPicture();
  void exportCsv();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  AppSession& session_;
  ScopeView* view_ = nullptr;
  CircuitCanvas* canvas_ = nullptr;
  vw::Subscription storeSubscription_;
  vw::Subscription historySubscription_;
};

// The properties panel's "Add to Scope" button for a part: a menu of its current and its voltage.
// Null for a part without a reading of its own.
QPushButton* newAddToScopeButton(AppSession& session, const vw::Component& component);
