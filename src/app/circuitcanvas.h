// The circuit canvas: draws the editor's circuit every display frame and turns pointer input into store actions.
#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "canvas_painter.h"
#include "state/state_container.h"

class AppSession;

class CircuitCanvas final : public QWidget {
  Q_OBJECT

 public:
  explicit CircuitCanvas(AppSession& session, QWidget* parent = nullptr);
  ~CircuitCanvas() override;

  // The theme the canvas draws from its next frame on.
  void setTheme(const std::string& theme);
  // What the next frame draws, read from the stores now.
  vw::CanvasFrame currentFrame() const;
  const std::optional<vw::PendingWire>& pendingWire() const { return pendingWire_; }
  bool dragging() const { return dragId_.has_value(); }
  // Frames painted so far (for tests and measurements).
  int paintedFrames() const { return paintedFrames_; }

 signals:
  void firstFramePainted();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class PointerMode { Idle, Wiring, Dragging };
  void onFrame();
  void pointerMoved(QPointF pos);
  void pointerReleased();
  bool moving() const;

  AppSession& session_;
  QTimer frameTimer_;
  std::string theme_ = "light";
  std::optional<vw::PendingWire> pendingWire_;
  std::optional<std::string> dragId_;
  QPointF dragOffset_;
  double frameLoopStartMs_ = 0;
  bool dirty_ = true;
  bool shownOnce_ = false;
  int paintedFrames_ = 0;
  vw::Subscription storeSubscription_;
  vw::Subscription historySubscription_;
};
