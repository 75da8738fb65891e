// The circuit canvas: draws the editor's circuit every display frame and turns pointer input into store actions.
#include "circuitcanvas.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QLineF>
#include <algorithm>
#include <array>
#include <cmath>

#include "appsession.h"
#include "keyfocus.h"
#include "model/geometry.h"
#include "model/sensor_curves.h"
#include "palettetile.h"
#include "symbols.h"
#include "state/shown_moment.h"
#include "themestyle.h"

namespace {
constexpr int FRAME_INTERVAL_MS = 16;
// The room kept between the surface and the widget's edges when the view fits.
constexpr double FIT_MARGIN = 24;
// Zooms are whole 32nds, so that the surface covers whole pixels and its layer is copied, not repainted.
constexpr double ZOOM_QUANTUM = 32;
constexpr std::array<double, 13> ZOOM_STEPS{0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 1.25, 1.5, 2, 2.5, 3, 4};

// Snaps a zoom to a 32nd and then holds it to the limits: 0.85 becomes 27.2, then 27/32 = 0.84375.
// The 1e-9 matters with std::floor, where a product that falls a hair short of 27 would otherwise
// drop to 26.
double quantised(double zoom, double (*round)(double) = std::round) {
  return std::clamp(round(zoom * ZOOM_QUANTUM + 1e-9) / ZOOM_QUANTUM, CircuitCanvas::MIN_ZOOM, CircuitCanvas::MAX_ZOOM);
}
QPointF wholePixels(QPointF p) { return QPointF(std::round(p.x()), std::round(p.y())); }
}  // namespace

CircuitCanvas::CircuitCanvas(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("canvas"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(240, 160);
  setFocusPolicy(Qt::ClickFocus);
  setAcceptDrops(true);
  // Qt does not clear the background with this attribute set, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("Circuit canvas"));
  frameTimer_.setTimerType(Qt::PreciseTimer);
  frameTimer_.setInterval(FRAME_INTERVAL_MS);
  connect(&frameTimer_, &QTimer::timeout, this, &CircuitCanvas::onFrame);
  hint_ = new QLabel(emptyHint(), this);
  hint_->setObjectName(QStringLiteral("emptyCanvasHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  // The hint lies on top of the canvas; this lets a press on it reach the canvas underneath.
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName(QStringLiteral("zoomLevel"));
  zoomLabel_->setAccessibleName(QStringLiteral("Zoom level"));
  zoomLabel_->setToolTip(QStringLiteral("Ctrl + wheel or Ctrl + \u201c+\u201d / \u201c\u2212\u201d zooms; Ctrl + 0 fits the circuit; "
                                        "drag with the middle button or Space to pan"));
  // Needs both labels to exist already, since it measures and moves them.
  placeOverlays();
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

QString CircuitCanvas::emptyHint() {
  return QStringLiteral("Drag a part from the left onto the grid \u2014 or open an example from My Projects");
}

void CircuitCanvas::setView(double zoom, QPointF origin) {
  // Both zoomAround and panBy come through here, so either one stops the refitting in resizeEvent.
  fitted_ = false;
  zoom_ = quantised(zoom);
  origin_ = wholePixels(origin);
  viewMoved();
}

void CircuitCanvas::viewMoved() {
  placeOverlays();
  update();
  emit viewChanged();
}

void CircuitCanvas::placeOverlays() {
  zoomLabel_->setText(zoomText());
  zoomLabel_->adjustSize();
  zoomLabel_->move(width() - zoomLabel_->width() - 8, height() - zoomLabel_->height() - 8);
  // Cut to the widget, so that the hint is centred on the part of the surface in sight, also when
  // zoomed in.
  const QRectF surface = view().mapRect(QRectF(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT)).intersected(QRectF(rect()));
  // Leaves 16 pixels on each side within 120 to 420: a visible surface 300 wide gives a hint of
  // 268.
  const int hintWidth = std::min(420, std::max(120, static_cast<int>(surface.width()) - 32));
  hint_->setFixedWidth(hintWidth);
  // The height depends on how the text wraps at the width just set, so it is settled before
  // centring.
  hint_->adjustSize();
  hint_->move((surface.center() - QPointF(hint_->width() / 2.0, hint_->height() / 2.0)).toPoint());
  hint_->setVisible(vw::app::editorComponents(session_.store().state())->empty());
}

QString CircuitCanvas::zoomText() const { return QStringLiteral("%1%").arg(std::lround(zoom_ * 100)); }

void CircuitCanvas::zoomAround(double zoom, QPointF anchor) {
  // Snapped before the origin is worked out, so that the origin matches the zoom setView will
  // really use. From zoom 1 and origin 0, zooming to 1.25 around 100 gives origin 100 - 125 = -25,
  // and canvas point 100 stays at widget point 100, apart from the rounding of the origin.
  const double next = quantised(zoom);
  const QPointF canvasPoint = toCanvas(anchor);
  setView(next, anchor - canvasPoint * next);
}

void CircuitCanvas::zoomIn() {
  // Finds the first step strictly above the present zoom: 0.84375 goes to 0.875, and 1 goes to
  // 1.25. Past the last step it stays at the maximum.
  const auto it = std::upper_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), zoom_ + 1e-9);
  zoomAround(it == ZOOM_STEPS.end() ? MAX_ZOOM : *it, QRectF(rect()).center());
}

void CircuitCanvas::zoomOut() {
  // Finds the first step not below the present zoom and takes the one before it: 0.84375 finds
  // 0.875 and goes to 0.75, while 1 finds itself and goes to 0.875.
  const auto it = std::lower_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), zoom_ - 1e-9);
  zoomAround(it == ZOOM_STEPS.begin() ? MIN_ZOOM : *std::prev(it), QRectF(rect()).center());
}

void CircuitCanvas::fitCircuit() {
  QRectF area(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT);
  for (const auto& c : *vw::app::editorComponents(session_.store().state())) {
    const auto b = vw::getComponentBounds(*c);
    area = area.united(QRectF(b.left, b.top, b.width, b.height));
  }
  // The tighter direction decides. A widget smaller than its margins gives a negative value, which
  // quantised raises to the minimum zoom.
  const double room = std::min((width() - 2 * FIT_MARGIN) / area.width(), (height() - 2 * FIT_MARGIN) / area.height());
  // Rounded down, as rounding up could push the edges out of view: 0.68 is 21.76 32nds and becomes
  // 21/32, not 22/32. At the minimum zoom a large area may still not fit.
  zoom_ = quantised(room, std::floor);
  origin_ = wholePixels(QRectF(rect()).center() - area.center() * zoom_);
  // Set here directly, without setView, which would clear the flag.
  fitted_ = true;
  viewMoved();
}

void CircuitCanvas::panBy(QPointF delta) { setView(zoom_, origin_ + delta); }

void CircuitCanvas::cancelPendingWire() {
  if (mode_ != PointerMode::Wiring) return;
  pendingWire_.reset();
  mode_ = PointerMode::Idle;
  inputsChanged();
}

void CircuitCanvas::updateCursor() {
  if (panFrom_) setCursor(Qt::ClosedHandCursor);
  else if (spaceHeld_) setCursor(Qt::OpenHandCursor);
  else unsetCursor();
}

void CircuitCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A view the user has chosen keeps its zoom and origin; just the overlays follow the new size.
  if (fitted_) fitCircuit();
  else placeOverlays();
}

void CircuitCanvas::wheelEvent(QWheelEvent* event) {
  const QPoint steps = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // A notch is a quarter more or less; the smallest change is one 32nd, so slow wheels still zoom.
    const double wanted = zoom_ * std::pow(1.25, steps.y() / 120.0);
    const double step = 1 / ZOOM_QUANTUM;
    // A notch is 120 units, so zoom 1 goes to 1.25. A delta of 5 wants about 1.009, which would
    // snap back to 1; taking at least one 32nd makes it 1.03125.
    if (steps.y() != 0) zoomAround(steps.y() > 0 ? std::max(wanted, zoom_ + step) : std::min(wanted, zoom_ - step), event->position());
  } else {
    // Without a pixel delta, a notch of 120 pans by 40 pixels.
    const QPoint pixels = event->pixelDelta().isNull() ? steps / 3 : event->pixelDelta();
    // Shift swaps the axes, so an ordinary vertical wheel pans sideways.
    panBy(event->modifiers() & Qt::ShiftModifier ? QPointF(pixels.y(), pixels.x()) : QPointF(pixels));
  }
  event->accept();
}

void CircuitCanvas::inputsChanged() {
  if (hint_ && hint_->isVisible() != vw::app::editorComponents(session_.store().state())->empty()) {
    // The hint comes or goes with the whole picture: paint it all now rather than only the hint's place.
    placeOverlays();
    dirty_ = true;
    update();
  }
  // A tick replaces the results even when they are the same: such a change shows nothing new.
  if (!dirty_ && vw::sameStill(currentFrame(), painted_)) {
    // The frame on screen already shows these results.
    if (paintedFrames_ > 0) session_.framePainted();
    return;
  }
  dirty_ = true;
  // The whole surface is due now: a paint that some other change asks for first (the reading label's
  // new text, which shows the canvas through its corners) then paints all of it, not the label's piece
  // alone while counting the new frame as shown.
  update();
  if (isVisible() && !frameTimer_.isActive()) frameTimer_.start();
}

vw::CanvasFrame CircuitCanvas::currentFrame() const {
  using namespace vw::app;
  const StoreState& s = session_.store().state();
  vw::CanvasFrame frame;
  frame.circuit = vw::Circuit(editorComponents(s), editorWires(s));
  // The live parts and wires, with the results of the moment shown.
  const vw::ShownMoment moment = vw::shownMoment(s, session_.history().state());
  frame.solveResult = moment.solveResult;
  frame.oledFramebuffers = moment.oledFramebuffers;
  frame.rgbActivity = moment.rgbActivity;
  frame.viewingPast = moment.viewingPast();
  if (moment.solveFailure && !moment.solveResult->converged) {
    frame.solveFailureText = moment.solveFailure->text;
    frame.blamedIds = moment.solveFailure->componentIds;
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
  // Happens at the first showing alone. The start time survives hiding, so the animation time runs
  // on instead of beginning again.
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
  painter.fillRect(rect(), ThemeStyle::CENTRE);
  painter.setTransform(view());
  vw::paintCanvasFrame(painter, painted_);
  // The surface's rounded corners and border, drawn in widget pixels so that the border stays one pixel.
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF surface = view().mapRect(QRectF(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT));
  QPainterPath outside;
  outside.addRect(surface);
  QPainterPath rounded;
  rounded.addRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(outside.subtracted(rounded), ThemeStyle::CENTRE);
  painter.setPen(QPen(ThemeStyle::CANVAS_EDGE, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rounded);
  session_.framePainted();
  if (++paintedFrames_ == 1) emit firstFramePainted();
}

void CircuitCanvas::mousePressEvent(QMouseEvent* event) {
  // The middle button, or the left one while Space is held, pans the view.
  if (event->button() == Qt::MiddleButton || (spaceHeld_ && event->button() == Qt::LeftButton)) {
    panFrom_ = event->position();
    updateCursor();
    return;
  }
  const QPointF p = toCanvas(event->position());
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
    case PointerMode::Turning:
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
  // A press on a knob's handle turns the knob (the part is selected, and a click changes nothing).
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    const auto knob = vw::knobPlace(**it);
    if (!knob || QLineF(*knob, p).length() > vw::KNOB_REACH) continue;
    const auto position = vw::sensorSliderPosition((*it)->type, (*it)->properties.number("resistance").value_or(0));
    if (!position) continue;
    dragId_ = (*it)->id;
    turnFrom_ = p;
    turnStart_ = *position;
    mode_ = PointerMode::Turning;
    store.selectComponent(dragId_);
    return;
  }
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
  // The filter sees the events of the whole application; those for other windows and for objects
  // that are not widgets pass untouched. The type check also makes the cast valid.
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window())
    return QWidget::eventFilter(watched, event);
  // Moves and releases count anywhere in the window, also beyond the canvas's edges.
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event may belong to another widget with its own coordinates, so the global position is
    // converted to this one's.
    const QPointF at = mapFromGlobal(mouse->globalPosition());
    if (panFrom_) {
      if (event->type() == QEvent::MouseMove) {
        const QPointF delta = at - *panFrom_;
        // Moved along with the pointer, as each delta must cover the latest step alone.
        panFrom_ = at;
        panBy(delta);
      } else {
        panFrom_.reset();
        updateCursor();
      }
    } else if (event->type() == QEvent::MouseMove) {
      pointerMoved(toCanvas(at));
    } else {
      pointerReleased();
    }
  }
  // Space held over the canvas turns a left-button drag into panning (a text field keeps its spaces).
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && !keepsPlainKeys(QApplication::focusWidget())) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    // A first press counts only with the pointer over the canvas; elsewhere it goes on to its own
    // widget. Once Space is held, repeats are taken wherever the pointer is.
    if (press && !spaceHeld_ && !underMouse()) return QWidget::eventFilter(watched, event);
    if (!key->isAutoRepeat() && spaceHeld_ != press) {
      spaceHeld_ = press;
      updateCursor();
    }
    return true;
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
    case PointerMode::Turning: {
      const auto& components = *vw::app::editorComponents(session_.store().state());
      const auto it = std::find_if(components.begin(), components.end(), [&](const auto& c) { return c->id == dragId_; });
      if (it == components.end()) return;
      // Right or up turns it up, left or down turns it down.
      const double travel = (pos.x() - turnFrom_.x()) - (pos.y() - turnFrom_.y());
      const auto ohms = vw::sensorSliderOhms((*it)->type, turnStart_ + travel / KNOB_TRAVEL);
      if (!ohms || (*it)->properties.number("resistance") == *ohms) return;
      auto& store = session_.store();
      store.beginTransaction();
      store.setProperty(dragId_, "resistance", *ohms);
      return;
    }
    case PointerMode::Idle:
      return;
  }
}

// A release ends a drag; a pending wire stays (a wire is made with two presses).
void CircuitCanvas::pointerReleased() {
  if (mode_ == PointerMode::Dragging || mode_ == PointerMode::Turning) endDrag();
}

void CircuitCanvas::endDrag() {
  // Reset before the store is called, so that whatever its change sets off already finds the
  // canvas idle.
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
  // Data without the palette's format comes back empty and adds nothing.
  if (type.isEmpty()) return;
  const QPointF p = toCanvas(event->position());
  session_.store().addComponent(type.toStdString(), p.x(), p.y());
  event->acceptProposedAction();
}
