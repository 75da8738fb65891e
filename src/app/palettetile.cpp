// One palette tile: a part's label that can be dragged onto the canvas, carrying the part's type id.
#include "palettetile.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

// Turns a left press followed by enough movement into a copy drag that carries the type id as
// UTF-8 bytes under MIME_TYPE. The press records where it began, the move measures from there and
// starts the drag, and the release ends the pressed state.
PaletteTile::PaletteTile(const QString& type, const QString& label, QWidget* parent)
    : QLabel(label, parent), type_(type) {
  setObjectName(QStringLiteral("paletteTile"));
  setCursor(Qt::OpenHandCursor);
  setWordWrap(true);
  setAccessibleName(label);
  setToolTip(QStringLiteral("Drag onto the canvas"));
}

void PaletteTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  pressPos_ = event->position().toPoint();
  setCursor(Qt::ClosedHandCursor);
}

void PaletteTile::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || (event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before exec, which blocks until the drag ends. The drag can swallow the mouse release,
  // so neither this flag nor the cursor below can wait for mouseReleaseEvent.
  pressed_ = false;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(MIME_TYPE), type_.toUtf8());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  drag->setPixmap(grab());
  drag->setHotSpot(pressPos_);
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  setCursor(Qt::OpenHandCursor);
}

void PaletteTile::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  setCursor(Qt::OpenHandCursor);
}
