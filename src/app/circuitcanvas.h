// The circuit canvas: draws the editor's circuit every display frame and turns pointer input into store actions.
// The surface is shown through a view (a zoom and the place of the surface's corner in the widget): every
// pointer position is turned into canvas units before any rule sees it.
#pragma once

#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <optional>
#include <string>

#include "canvas_painter.h"
#include "state/state_container.h"

class AppSession;
class QLabel;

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
  bool turning() const { return mode_ == PointerMode::Turning; }
  // Canvas units of pointer travel (right or up) that turn a knob from one end to the other.
  static constexpr double KNOB_TRAVEL = 160;
  // Frames painted so far (for tests and measurements).
  int paintedFrames() const { return paintedFrames_; }
  // Whether the frame timer runs: only while something on the surface moves or a change waits to be shown.
  bool frameLoopRunning() const { return frameTimer_.isActive(); }

  static constexpr double MIN_ZOOM = 0.25;
  static constexpr double MAX_ZOOM = 4;
  // The zoom (widget pixels per canvas unit) and where the surface's top-left corner lies in the widget.
  double zoom() const { return zoom_; }
  QPointF origin() const { return origin_; }
  QTransform view() const { return QTransform::fromTranslate(origin_.x(), origin_.y()).scale(zoom_, zoom_); }
  QPointF toCanvas(QPointF widgetPoint) const { return (widgetPoint - origin_) / zoom_; }
  QPointF toWidget(QPointF canvasPoint) const { return canvasPoint * zoom_ + origin_; }
  // Sets the view as given (the zoom held to its limits); the view then stays put when the widget resizes.
  void setView(double zoom, QPointF origin);
  // Zooms in or out one step, keeping the middle of the widget in place.
  void zoomIn();
  void zoomOut();
  // Shows the whole surface and every part lying beyond it, as large as fits. Until the user zooms or
  // pans, the view fits again whenever the widget changes size.
  void fitCircuit();
  // The text of the zoom shown in the corner, "85%".
  QString zoomText() const;
  // Ends the wire being drawn, if any, adding nothing.
  void cancelPendingWire();
  // The hint shown while the circuit is empty.
  static QString emptyHint();

 signals:
  void firstFramePainted();
  void viewChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Idle; Wiring while a pending wire exists (from a press on a terminal to the next press);
  // Dragging from a press on a part's body, and Turning from a press on a knob's handle, until a
  // button is released. They never overlap.
  enum class PointerMode { Idle, Wiring, Dragging, Turning };
  void onFrame();
  // The drawing inputs may have changed: the next frame shows them if they draw differently.
  void inputsChanged();
  void pressedIdle(QPointF pos, const vw::ComponentList& components);
  void pointerMoved(QPointF pos);
  void pointerReleased();
  void endDrag();
  // Zooms to zoom, keeping the widget point anchor over the same canvas point.
  void zoomAround(double zoom, QPointF anchor);
  void panBy(QPointF delta);
  void updateCursor();
  void viewMoved();
  // Puts the zoom level in the bottom-right corner and the empty-canvas hint in the surface's middle.
  void placeOverlays();

  AppSession& session_;
  QTimer frameTimer_;
  std::string theme_ = "light";
  PointerMode mode_ = PointerMode::Idle;
  std::optional<vw::PendingWire> pendingWire_;  // while Wiring
  std::string dragId_;                           // while Dragging
  QPointF dragOffset_;
  QPointF turnFrom_;       // while Turning: the press, and the knob's slider position then
  double turnStart_ = 0;
  double zoom_ = 1;
  QPointF origin_;
  bool fitted_ = true;         // the view follows the widget's size until the user zooms or pans
  bool spaceHeld_ = false;     // Space is down: a left-button drag pans
  std::optional<QPointF> panFrom_;  // the widget point of the last pan step, while panning
  QLabel* hint_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  double frameLoopStartMs_ = 0;
  vw::CanvasFrame painted_;  // what the last frame showed
  bool dirty_ = true;        // the inputs draw differently from painted_
  bool animated_ = false;    // painted_ changes with the animation time
  bool shownOnce_ = false;
  int paintedFrames_ = 0;
  vw::Subscription storeSubscription_;
  vw::Subscription historySubscription_;
};
