// The reading under the pointer: when the pointer rests on a part or a board pin of the canvas, a small label says what it reads.
#include "readingtip.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

#include "appsession.h"
#include "circuitcanvas.h"
#include "model/geometry.h"
#include "showntext.h"
#include "state/shown_moment.h"

namespace {

// Space between the part's box and the label in widget pixels. place() adds it after mapping to
// the screen, so it does not grow with the zoom.
constexpr double GAP = 6;

std::optional<size_t> indexOf(const vw::ComponentList& components, const std::string& id) {
  for (size_t i = 0; i < components.size(); ++i)
    if (components[i]->id == id) return i;
  return std::nullopt;
}

}  // namespace

// A terminal hit counts only on an "esp32" with a labelled terminal. Any other terminal hit falls
// through to the part test, which walks the list backwards so that later components win where
// parts overlap.
std::optional<CanvasTarget> canvasTargetAt(const vw::ComponentList& components, QPointF point) {
  if (const auto hit = vw::findTerminalAt(components, point.x(), point.y())) {
    if (hit->component->type == "esp32" && hit->terminal->label)
      return CanvasTarget{hit->component->id, *hit->terminal->label};
  }
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (vw::hitTestComponent(**it, point.x(), point.y())) return CanvasTarget{(*it)->id, std::nullopt};
  }
  return std::nullopt;
}

QString readingTipText(AppSession& session, const CanvasTarget& target) {
  const vw::ShownMoment moment = vw::shownMoment(session.store().state(), session.history().state());
  // A reading names a pin by its label, which a document may make of any length.
  return shownMessage(vw::shownReadingText(moment, target.componentId, target.pin));
}

ReadingTip::ReadingTip(CircuitCanvas* canvas, AppSession& session)
    : QObject(canvas), canvas_(canvas), session_(session), label_(new QLabel(canvas)) {
  label_->setObjectName(QStringLiteral("readingTip"));
  // The label lies on top of the canvas, so it lets mouse events through to it.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->hide();
  rest_.setSingleShot(true);
  rest_.setInterval(REST_MS);
  connect(&rest_, &QTimer::timeout, this, &ReadingTip::rested);
  // Without tracking, Qt reports moves only while a button is held, and a resting pointer would
  // never start the timer.
  canvas_->setMouseTracking(true);
  canvas_->installEventFilter(this);

  auto* keyboard = new QAction(QStringLiteral("Show Reading"), canvas_);
  keyboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  keyboard->setShortcutContext(Qt::WindowShortcut);
  connect(keyboard, &QAction::triggered, this, [this] {
    if (const auto& id = session_.store().state().editor.selectedId) showFor({*id, std::nullopt});
  });
  canvas_->addAction(keyboard);

  storeSubscription_ = session_.store().container().subscribe([this](const auto&, const auto&) { refresh(); });
  historySubscription_ = session_.history().container().subscribe([this](const auto&, const auto&) { refresh(); });
}

// Both callbacks capture this, so they are removed before the object goes away.
ReadingTip::~ReadingTip() {
  storeSubscription_.unsubscribe();
  historySubscription_.unsubscribe();
}

// The target stays in shown_ even when it has no reading now, so a later store or history change
// can bring the label up by itself.
void ReadingTip::showFor(const CanvasTarget& target) {
  shown_ = target;
  refresh();
}

void ReadingTip::hide() {
  shown_.reset();
  label_->hide();
}

// Looks up the target again at the last pointer position, since the circuit may have changed while
// the timer ran.
void ReadingTip::rested() {
  if (const auto target = canvasTargetAt(*session_.store().state().components, pointer_)) {
    showFor(*target);
  } else {
    hide();
  }
}

void ReadingTip::refresh() {
  if (!shown_) return;
  const QString text = readingTipText(session_, *shown_);
  if (text.isEmpty()) {
    label_->hide();
    return;
  }
  // Runs on every store and history change, so an unchanged visible text is left alone. The label
  // is resized before place(), which computes the position from its size.
  if (label_->text() != text || !label_->isVisible()) {
    label_->setText(text);
    label_->adjustSize();
    place();
    label_->show();
    label_->raise();
  }
}

// Beside the part, never over it: above its box, else below; a pin's label goes out to the pin's side of the board.
void ReadingTip::place() {
  // Positions come from the live circuit, even when the text is from an earlier moment. If the
  // part is no longer there, the label keeps its old position.
  const auto& components = *session_.store().state().components;
  const auto index = indexOf(components, shown_->componentId);
  if (!index) return;
  const vw::Component& c = *components[*index];
  const vw::ComponentBounds bounds = vw::getComponentBounds(c);
  // The part's box as it stands on the screen, at the canvas's zoom and pan.
  const QRectF box = canvas_->view().mapRect(QRectF(bounds.left, bounds.top, bounds.width, bounds.height));
  const QSizeF size = label_->size();
  // Held at zero or more because std::clamp needs its upper bound not to be below the lower one,
  // which a label larger than the canvas would break.
  const double maxX = std::max(0.0, canvas_->width() - size.width());
  const double maxY = std::max(0.0, canvas_->height() - size.height());
  QPointF at;
  const vw::Terminal* pin = nullptr;
  for (const auto& t : c.terminals)
    if (shown_->pin && t.label == *shown_->pin) pin = &t;
  if (pin) {
    const QPointF pinAt = canvas_->toWidget(QPointF(pin->x, pin->y));
    // With a box from x 100 to 200 and a label 50 wide, a pin at 110 puts the label at 100 - 6 -
    // 50 = 44, and a pin at 190 puts it at 206.
    const bool left = pinAt.x() < box.center().x();
    const double x = left ? box.left() - GAP - size.width() : box.right() + GAP;
    at = QPointF(x, pinAt.y() - size.height() / 2);
  } else {
    // With the box top at 20 and a label 30 high, y is 20 - 6 - 30 = -16, so the label moves below
    // the box instead.
    at = QPointF(box.center().x() - size.width() / 2, box.top() - GAP - size.height());
    if (at.y() < 0) at.setY(box.bottom() + GAP);
  }
  label_->move(static_cast<int>(std::clamp(at.x(), 0.0, maxX)), static_cast<int>(std::clamp(at.y(), 0.0, maxY)));
}

// Only observes the canvas: each event goes on to the base filter, so the canvas still handles it.
bool ReadingTip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPointF at = canvas_->toCanvas(static_cast<QMouseEvent*>(event)->position());
      const auto target = canvasTargetAt(*session_.store().state().components, at);
      // Moves within the same target leave the label up. It goes as soon as the pointer reaches
      // another target or empty canvas.
      if (shown_ && target != shown_) hide();
      pointer_ = at;
      // start() restarts a running timer, so the rest time counts from the last move. Moves with a
      // button held, as in a drag, do not start it.
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) rest_.start();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Leave:
    case QEvent::Hide:
      rest_.stop();
      hide();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
