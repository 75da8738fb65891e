// The toolbar: the product mark, component editing, undo and redo, the dialog buttons and Save.
#include "toolbarwidget.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "appsession.h"
#include "confirmdelete.h"
#include "sidecolumn.h"
#include "themestyle.h"

namespace {

// Builds a row of buttons that act on the session's store and shows back what the store allows.
// Clicks call the store or emit dialogRequested; the store's subscription then runs follow(),
// which sets the enabled states, the pointers, the Save button and the status text. The items live
// on strip_, which no layout of the toolbar manages, so layoutStrip() has to run whenever the
// toolbar's size or the strip's natural width changes.
QWidget* separator() {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(4, 0, 4, 0);
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("separator"));
  line->setAttribute(Qt::WA_StyledBackground);
  line->setFixedSize(1, 20);
  layout->addWidget(line);
  return holder;
}

}  // namespace

ToolbarWidget::ToolbarWidget(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("toolbar"));
  setAttribute(Qt::WA_StyledBackground);
  // The items sit on a strip of their natural width: on a narrow window the toolbar's end is cut
  // off rather than the window widened or the buttons squeezed.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  strip_ = new QWidget(this);
  auto* row = new QHBoxLayout(strip_);
  // Slightly closer than the panels' usual 8 px, so that every item fits a window of the start width.
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(6);

  auto* mark = new QLabel;
  mark->setPixmap(QPixmap(QStringLiteral(":/voltwick-mark.png")));
  mark->setFixedSize(24, 24);
  mark->setScaledContents(true);
  mark->setAccessibleName(QStringLiteral("Voltwick mark"));
  row->addWidget(mark);
  auto* name = new QLabel(QStringLiteral("Voltwick"));
  QFont nameFont = name->font();
  nameFont.setWeight(QFont::DemiBold);
  name->setFont(nameFont);
  row->addWidget(name);
  row->addWidget(separator());

  auto makeButton = [](const QString& text) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(text);
    b->setFocusPolicy(Qt::TabFocus);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
  };
  auto addButton = [&](const QString& text) {
    QPushButton* b = makeButton(text);
    row->addWidget(b);
    return b;
  };
  // A disabled widget shows the pointer of its nearest enabled parent with one of its own: each button that
  // can be disabled sits in a holder that shows the not-allowed pointer while the button is disabled.
  auto addHeldButton = [&](const QString& text) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("buttonHolder"));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* b = makeButton(text);
    layout->addWidget(b);
    row->addWidget(holder);
    return b;
  };
  auto& store = session_.store();
  rotate_ = addHeldButton(QStringLiteral("Rotate"));
  connect(rotate_, &QPushButton::clicked, this, [&store] {
    if (auto id = vw::app::editorSelectedId(store.state())) store.rotateComponent(*id);
  });
  delete_ = addHeldButton(QStringLiteral("Delete"));
  delete_->setObjectName(QStringLiteral("deleteButton"));
  connect(delete_, &QPushButton::clicked, this, &ToolbarWidget::deleteSelected);
  row->addWidget(separator());
  undo_ = addHeldButton(QStringLiteral("Undo"));
  connect(undo_, &QPushButton::clicked, this, [&store] { store.undo(); });
  redo_ = addHeldButton(QStringLiteral("Redo"));
  connect(redo_, &QPushButton::clicked, this, [&store] { store.redo(); });
  for (const DialogSpec& dialog : DIALOGS) {
    if (dialog.groupStart) row->addWidget(separator());
    connect(addButton(QString::fromUtf8(dialog.button)), &QPushButton::clicked, this,
            [this, kind = dialog.kind] { emit dialogRequested(kind); });
  }
  save_ = addButton(QStringLiteral("Save"));
  connect(save_, &QPushButton::clicked, this, &ToolbarWidget::save);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("statusText"));
  row->addWidget(status_);
  row->addStretch(1);

  subscription_ = store.container().subscribe([this](const auto&, const auto&) { follow(); });
  follow();
}

// The strip sits in no layout of this widget, so its natural size is passed on by hand; the fixed
// vertical policy takes the toolbar's height from here.
QSize ToolbarWidget::sizeHint() const { return strip_->sizeHint(); }

void ToolbarWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutStrip();
}

void ToolbarWidget::layoutStrip() {
  // The unsaved mark shows whole where the toolbar has room for it, otherwise as its dot.
  const QString told = status_->accessibleName();
  if (told == tr(UNSAVED_MARK)) {
    status_->setText(told);
    if (strip_->sizeHint().width() > width()) status_->setText(QString::fromUtf8(UNSAVED_DOT));
  }
  strip_->setGeometry(0, 0, std::max(width(), strip_->sizeHint().width()), height());
}

QPushButton* ToolbarWidget::button(const QString& text) const {
  for (auto* b : findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

QString ToolbarWidget::statusText() const { return status_->accessibleName(); }

QString ToolbarWidget::shownStatus() const { return status_->text(); }

void ToolbarWidget::follow() {
  const auto& s = session_.store().state();
  const bool selected = vw::app::selectedComponent(s) != nullptr;
  rotate_->setEnabled(selected);
  delete_->setEnabled(selected);
  undo_->setEnabled(vw::app::canUndo(s));
  redo_->setEnabled(vw::app::canRedo(s));
  // Save belongs on the bar just when auto-save is off, so equal values mean that the button is in
  // the wrong state. isVisibleTo() ignores whether the window itself is shown, which matters for
  // the first follow() in the constructor.
  if (save_->isVisibleTo(this) == s.settings.autoSaveEnabled) {
    save_->setVisible(!s.settings.autoSaveEnabled);
    strip_->adjustSize();
    layoutStrip();
  }
  for (auto* b : {rotate_, delete_, undo_, redo_})
    b->parentWidget()->setCursor(b->isEnabled() ? Qt::ArrowCursor : Qt::ForbiddenCursor);
  if (s.storage.keptUnreadableKey && !keptListTold_) {
    // follow() runs on every store change while the key stays in the state; the flag keeps the
    // notice from starting anew each time.
    keptListTold_ = true;
    showNotice(QStringLiteral("Your saved projects could not be read, so a new list was started; the old text was kept "
                              "in the store under \"%1\".")
                   .arg(qtext(*s.storage.keptUnreadableKey)),
               KEPT_NOTICE_MS);
  }
  showStatus();
}

void ToolbarWidget::showStatus() {
  const auto& store = session_.store();
  const auto& failed = store.state().storage.writeError;
  QString text = failed ? QStringLiteral("Not saved: %1").arg(qtext(*failed)) : notice_;
  // Work that closing the window would lose; a pending autosave is about to write it, so is not marked.
  const bool unsaved = text.isEmpty() && store.hasUnsavedWork();
  if (unsaved) text = tr(UNSAVED_MARK);
  if (status_->accessibleName() == text) return;
  status_->setAccessibleName(text);
  status_->setToolTip(unsaved ? text : QString());
  ThemeStyle::mark(status_, "unsaved", unsaved);
  status_->setText(text);
  layoutStrip();
}

void ToolbarWidget::showNotice(const QString& notice, double ms) {
  notice_ = notice;
  showStatus();
  // The timer belongs to the session's scheduler and may fire after the toolbar is gone; the
  // QPointer is then null and the callback returns.
  session_.scheduler().startTimer(ms, [self = QPointer<ToolbarWidget>(this), notice] {
    if (!self || self->notice_ != notice) return;
    self->notice_.clear();
    self->showStatus();
  });
}

void ToolbarWidget::deleteSelected() {
  auto& store = session_.store();
  const auto id = vw::app::editorSelectedId(store.state());
  if (!id) return;
  // The id is copied before the question is asked, so the answer applies to the component selected
  // at that moment, even if the selection changes meanwhile.
  const std::string target = *id;
  if (confirmDeleteIfNeeded(window(), store.state().settings.confirmBeforeDelete, QStringLiteral("Delete this component?")))
    store.deleteComponent(target);
}

void ToolbarWidget::save() {
  session_.store().saveActiveCircuit();
  showNotice(QStringLiteral("Saved"), SAVED_NOTICE_MS);
}
