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
  bool dragging() const { return mode_ == PointerMode::Dragging; }
  // Frames painted so far (for tests and measurements).
  int paintedFrames() const { return paintedFrames_; }
  // Whether the frame timer runs: only while something on the surface moves or a change waits to be shown.
  bool frameLoopRunning() const { return frameTimer_.isActive(); }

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
  // Idle; Wiring while a pending wire exists (from a press on a terminal to the next press);
  // Dragging from a press on a part's body until a button is released. They never overlap.
  enum class PointerMode { Idle, Wiring, Dragging };
  void onFrame();
  // The drawing inputs may have changed: the next frame shows them if they draw differently.
  void inputsChanged();
  void pressedIdle(QPointF pos, const vw::ComponentList& components);
  void pointerMoved(QPointF pos);
  void pointerReleased();
  void endDrag();

  AppSession& session_;
  QTimer frameTimer_;
  std::string theme_ = "light";
  PointerMode mode_ = PointerMode::Idle;
  std::optional<vw::PendingWire> pendingWire_;  // while Wiring
  std::string dragId_;                           // while Dragging
  QPointF dragOffset_;
  double frameLoopStartMs_ = 0;
  vw::CanvasFrame painted_;  // what the last frame showed
  bool dirty_ = true;        // the inputs draw differently from painted_
  bool animated_ = false;    // painted_ changes with the animation time
  bool shownOnce_ = false;
  int paintedFrames_ = 0;
  vw::Subscription storeSubscription_;
  vw::Subscription historySubscription_;
};
