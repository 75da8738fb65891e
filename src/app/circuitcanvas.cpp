// The circuit canvas: draws the editor's circuit every display frame and turns pointer input into store actions.
#include "circuitcanvas.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "appsession.h"
#include "model/geometry.h"
#include "palettetile.h"
#include "themestyle.h"

namespace {
constexpr int FRAME_INTERVAL_MS = 16;
}

CircuitCanvas::CircuitCanvas(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("canvas"));
  setFixedSize(vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT);
  setAcceptDrops(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("Circuit canvas"));
  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(FRAME_INTERVAL_MS);
  connect(&frameTimer_, &QTimer::timeout, this, &CircuitCanvas::onFrame);
  storeSubscription_ = session_.store().container().subscribe([this](const auto&, const auto&) { inputsChanged(); });
  historySubscription_ = session_.history().container().subscribe([this](const auto&, const auto&) { inputsChanged(); });
}

CircuitCanvas::~CircuitCanvas() {
  qApp->removeEventFilter(this);
}

void CircuitCanvas::setTheme(const std::string& theme) {
  theme_ = theme;
  inputsChanged();
}

void CircuitCanvas::inputsChanged() {
  // A tick replaces the results even when they are the same: such a change shows nothing new.
  if (!dirty_ && vw::sameStill(currentFrame(), painted_)) {
    // The frame on screen already shows these results.
    if (paintedFrames_ > 0) session_.framePainted();
    return;
  }
  dirty_ = true;
  if (isVisible() && !frameTimer_.isActive()) frameTimer_.start();
}

vw::CanvasFrame CircuitCanvas::currentFrame() const {
  using namespace vw::app;
  const StoreState& s = session_.store().state();
  vw::CanvasFrame frame;
  frame.circuit = vw::Circuit(editorComponents(s), editorWires(s));
  if (const auto snapshot = session_.history().viewedSnapshot()) {
    frame.solveResult = snapshot->solveResult;
    frame.oledFramebuffers = snapshot->oledFramebuffers;
    frame.rgbActivity = snapshot->rgbActivity;
    frame.viewingPast = true;
  } else {
    frame.solveResult = editorSolveResult(s);
    if (s.editor.solveFailure && frame.solveResult && !frame.solveResult->converged) {
      frame.solveFailureText = s.editor.solveFailure->text;
      frame.blamedIds = s.editor.solveFailure->componentIds;
    }
    frame.oledFramebuffers = editorOledFramebuffers(s);
    frame.rgbActivity = editorRgbActivity(s);
  }
  frame.selectedId = editorSelectedId(s);
  frame.pendingWire = pendingWire_;
  frame.theme = theme_;
  frame.gridVisible = s.settings.gridVisible;
  frame.timeSeconds = (session_.scheduler().monotonicMs() - frameLoopStartMs_) / 1000.0;
  return frame;
}

void CircuitCanvas::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shownOnce_) {
    shownOnce_ = true;
    session_.start();
    frameLoopStartMs_ = session_.scheduler().monotonicMs();
    qApp->installEventFilter(this);
  }
  frameTimer_.start();
}

void CircuitCanvas::hideEvent(QHideEvent* event) {
  frameTimer_.stop();
  QWidget::hideEvent(event);
}

void CircuitCanvas::onFrame() {
  // A still frame with nothing new would paint the same picture: the timer rests until the inputs change.
  if (dirty_ || animated_) update();
  else frameTimer_.stop();
}

void CircuitCanvas::paintEvent(QPaintEvent*) {
  painted_ = currentFrame();
  dirty_ = false;
  animated_ = vw::frameAnimated(painted_);
  QPainter painter(this);
  vw::paintCanvasFrame(painter, painted_);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outside;
  outside.addRect(QRectF(rect()));
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(outside.subtracted(rounded), ThemeStyle::CENTRE);
  painter.setPen(QPen(ThemeStyle::CANVAS_EDGE, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rounded);
  session_.framePainted();
  if (++paintedFrames_ == 1) emit firstFramePainted();
}

void CircuitCanvas::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  const vw::CanvasFrame frame = currentFrame();
  for (const QRectF& notice : vw::canvasNoticeRects(frame))
    if (notice.contains(p)) return;
  const vw::ComponentList& components = *frame.circuit.components;
  switch (mode_) {
    case PointerMode::Wiring: {
      // The press ends the wiring, joining the start to another terminal under the pointer.
      const auto terminal = vw::findTerminalAt(components, p.x(), p.y());
      const std::string from = pendingWire_->fromTerminalId;
      pendingWire_.reset();
      mode_ = PointerMode::Idle;
      if (terminal && terminal->terminal->id != from) session_.store().addWire(from, terminal->terminal->id);
      inputsChanged();
      return;
    }
    case PointerMode::Dragging:
      // A second button pressed during a drag: the drag ends and the press counts as a fresh one.
      endDrag();
      pressedIdle(p, components);
      return;
    case PointerMode::Idle:
      pressedIdle(p, components);
      return;
  }
}

void CircuitCanvas::pressedIdle(QPointF p, const vw::ComponentList& components) {
  if (const auto terminal = vw::findTerminalAt(components, p.x(), p.y())) {
    pendingWire_ = vw::PendingWire{terminal->terminal->id, p.x(), p.y()};
    mode_ = PointerMode::Wiring;
    inputsChanged();
    return;
  }
  auto& store = session_.store();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (vw::hitTestComponent(**it, p.x(), p.y())) {
      dragId_ = (*it)->id;
      dragOffset_ = p - QPointF((*it)->x, (*it)->y);
      mode_ = PointerMode::Dragging;
      store.selectComponent(dragId_);
      return;
    }
  }
  store.selectComponent(std::nullopt);
}

bool CircuitCanvas::eventFilter(QObject* watched, QEvent* event) {
  // Moves and releases count anywhere in the window, also beyond the canvas's edges.
  if ((event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseMove)
      pointerMoved(mapFromGlobal(mouse->globalPosition()));
    else
      pointerReleased();
  }
  return QWidget::eventFilter(watched, event);
}

void CircuitCanvas::pointerMoved(QPointF pos) {
  switch (mode_) {
    case PointerMode::Wiring: {
      const auto& components = *vw::app::editorComponents(session_.store().state());
      const auto terminal = vw::findTerminalAt(components, pos.x(), pos.y());
      if (terminal && terminal->terminal->id != pendingWire_->fromTerminalId)
        pos = QPointF(terminal->terminal->x, terminal->terminal->y);
      pendingWire_->toX = pos.x();
      pendingWire_->toY = pos.y();
      inputsChanged();
      return;
    }
    case PointerMode::Dragging: {
      auto& store = session_.store();
      store.beginTransaction();
      const QPointF to = pos - dragOffset_;
      store.moveComponent(dragId_, to.x(), to.y());
      return;
    }
    case PointerMode::Idle:
      return;
  }
}

// A release ends a drag; a pending wire stays (a wire is made with two presses).
void CircuitCanvas::pointerReleased() {
  if (mode_ == PointerMode::Dragging) endDrag();
}

void CircuitCanvas::endDrag() {
  mode_ = PointerMode::Idle;
  dragId_.clear();
  session_.store().endTransaction();
}

void CircuitCanvas::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(PaletteTile::MIME_TYPE)) event->acceptProposedAction();
}

void CircuitCanvas::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(PaletteTile::MIME_TYPE)) event->acceptProposedAction();
}

void CircuitCanvas::dropEvent(QDropEvent* event) {
  const QByteArray type = event->mimeData()->data(PaletteTile::MIME_TYPE);
  if (type.isEmpty()) return;
  const QPointF p = event->position();
  session_.store().addComponent(type.toStdString(), p.x(), p.y());
  event->acceptProposedAction();
}
