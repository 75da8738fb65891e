// The modal dialog frame: a dim layer over the whole window with a titled panel and "Close" centred on it.
#include "dialogframe.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The scrolling body of a dialog: as tall as its content at the panel's width (word-wrapped texts
// whole), within its maximum height, and scrolling beyond it.
class BodyArea final : public QScrollArea {
 public:
  explicit BodyArea(int contentWidth) : contentWidth_(contentWidth) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dialogBody"));
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the body lies on the panel's colour
    viewport()->setAutoFillBackground(false);
    content->installEventFilter(this);
  }

  QSize sizeHint() const override {
    const QWidget* content = widget();
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(contentWidth_) : content->sizeHint().height();
    return {contentWidth_, std::max(wanted, content->minimumSizeHint().height())};
  }
  QSize minimumSizeHint() const override { return {contentWidth_, 0}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The content's size changed (a text grew, a part showed): the panel fits it again, and the
    // scroll bar follows when the panel can grow no more.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      chooseScrollBar();
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::eventFilter(watched, event);
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Resize) chooseScrollBar();
    return QScrollArea::event(event);
  }

 private:
  // Wrapped content is measured at the whole width: a bar shown once (which narrows the content and
  // so lengthens it) is taken away again as soon as the content fits without it.
  void chooseScrollBar() {
    const QWidget* content = widget();
    if (!content->hasHeightForWidth()) {
      setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      return;
    }
    const QSize room = contentsRect().size();  // the viewport without a bar
    const bool fits = content->heightForWidth(room.width()) <= room.height();
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  }

  int contentWidth_;
};

// The padding around the panel's content, and the room between its header and body.
constexpr int PADDING = 16;

}  // namespace

DialogFrame::DialogFrame(const QString& title, QWidget* host, int width) : QWidget(host) {
  setObjectName(QStringLiteral("dialogLayer"));
  layer_ = new QVBoxLayout(this);
  layer_->setContentsMargins(0, 0, 0, 0);
  panel_ = new QWidget;
  panel_->setObjectName(QStringLiteral("dialogPanel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setFixedWidth(width);
  auto* shadow = new QGraphicsDropShadowEffect(panel_);
  shadow->setBlurRadius(40);
  shadow->setOffset(0, 12);
  shadow->setColor(QColor(0, 0, 0, 90));
  panel_->setGraphicsEffect(shadow);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
  column->setSpacing(PADDING);
  auto* header = new QHBoxLayout;
  header_ = header;
  title_ = new QLabel(title);
  QFont titleFont = title_->font();
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  header->addWidget(title_);
  header->addStretch(1);
  close_ = new QPushButton(QStringLiteral("Close"));
  close_->setAccessibleName(QStringLiteral("Close"));
  connect(close_, &QPushButton::clicked, this, &DialogFrame::dismiss);
  header->addWidget(close_);
  column->addLayout(header);
  bodyArea_ = new BodyArea(width - 2 * PADDING);
  body_ = new QVBoxLayout(bodyArea_->widget());
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(PADDING);
  column->addWidget(bodyArea_, 1);
  // As tall as its content needs, within its limit. It opens centred and then keeps its top edge
  // as its content grows, so that nothing under the pointer moves; it moves up only to stay inside.
  layer_->addWidget(panel_, 0, Qt::AlignHCenter | Qt::AlignTop);
  layer_->addStretch(1);
  panel_->installEventFilter(this);
  host->installEventFilter(this);
  qApp->installEventFilter(this);
  hide();
}

DialogFrame::~DialogFrame() { qApp->removeEventFilter(this); }

QString DialogFrame::title() const { return title_->text(); }

void DialogFrame::open() {
  fitHost();
  show();
  raise();
  centrePanel();
  emit opened();
  focusFirstControl();
}

void DialogFrame::dismiss() {
  if (!isVisible()) return;
  hide();
  emit closed();
}

bool DialogFrame::isPanelControl(const QWidget* w) const {
  // A scrolling area is no control of its own; its content is.
  return panel_->isAncestorOf(w) && w->isVisibleTo(panel_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
         !qobject_cast<const QScrollArea*>(w);
}

void DialogFrame::focusFirstControl() {
  // Walks the focus chain from "Close": the body's controls come after it in creation order.
  for (QWidget* w = close_->nextInFocusChain(); w && w != close_; w = w->nextInFocusChain()) {
    if (isPanelControl(w)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  close_->setFocus(Qt::TabFocusReason);
}

// Tab and Shift+Tab go round the panel's own controls and never leave the dialog for the window behind it.
bool DialogFrame::cycleFocus(const QKeyEvent& key) {
  const bool forward = key.key() == Qt::Key_Tab && !(key.modifiers() & ~Qt::KeypadModifier);
  const bool backward = key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && key.modifiers() == Qt::ShiftModifier);
  if (!forward && !backward) return false;
  QWidget* from = QApplication::focusWidget();
  if (!from || !panel_->isAncestorOf(from)) from = close_;
  // A text area that takes Tab as text keeps it.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(from); edit && !edit->tabChangesFocus()) return false;
  if (auto* edit = qobject_cast<QTextEdit*>(from); edit && !edit->tabChangesFocus()) return false;
  for (QWidget* w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
       w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (isPanelControl(w)) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void DialogFrame::fitHost() {
  setGeometry(parentWidget()->rect());
  // The panel is at most 80 % of the window's height; its body scrolls within what is left of it.
  const int chrome = 3 * PADDING + header_->sizeHint().height();
  bodyArea_->setMaximumHeight(std::max(0, height() * 8 / 10 - chrome));
  if (isVisible()) centrePanel();
}

int DialogFrame::wantedPanelHeight() const {
  return std::clamp(panel_->sizeHint().height(), panel_->minimumHeight(), panel_->maximumHeight());
}

void DialogFrame::centrePanel() {
  top_ = std::max(0, (height() - wantedPanelHeight()) / 2);
  layer_->setContentsMargins(0, top_, 0, 0);
  layer_->activate();
}

void DialogFrame::keepPanelInside() {
  const int top = std::clamp(height() - wantedPanelHeight(), 0, top_);
  if (top == layer_->contentsMargins().top()) return;
  layer_->setContentsMargins(0, top, 0, 0);
}

void DialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 77));
}

// A click on the dim layer does nothing.
void DialogFrame::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool DialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitHost();
  if (watched == panel_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) && isVisible())
    keepPanelInside();
  // While open, keys reach only the panel's own controls, and Escape closes the dialog.
  if (isVisible() && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
      watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() == window() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      if (event->type() == QEvent::KeyPress)
        dismiss();
      else
        event->accept();  // no shortcut takes Escape from the dialog
      return true;
    }
    if (target->window() == window() && !isAncestorOf(target) && target != this) return true;
    if (event->type() == QEvent::KeyPress && panel_->isAncestorOf(target) && cycleFocus(*static_cast<QKeyEvent*>(event)))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}
