// The Import from Photo view: choosing a photo, its reconstruction by the assistant and its import.
#include "photoimportpanel.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "appsession.h"
#include "assist/reconstruction.h"
#include "assistviews.h"

namespace {

QWidget* box(const QString& name, const QString& style, QVBoxLayout*& column) {
  auto* w = new QWidget;
  w->setObjectName(name);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(name, style));
  column = new QVBoxLayout(w);
  return w;
}

}  // namespace

PhotoImportPanel::PhotoImportPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(assistNote(QStringLiteral(
      "Photograph a real breadboard circuit and the AI will try to rebuild it here. This is genuinely hard for any "
      "model — expect to fix up connections it gets wrong, especially on busy or poorly-lit photos.")));
  choose_ = new QPushButton(QStringLiteral("Choose Photo…"));
  connect(choose_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import from Photo"), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
    if (!path.isEmpty()) choosePhoto(path);
  });
  column->addWidget(choose_, 0, Qt::AlignLeft);
  preview_ = new QLabel;
  preview_->setAccessibleName(QStringLiteral("Uploaded circuit photo"));
  preview_->setToolTip(QStringLiteral("Uploaded circuit photo"));
  preview_->hide();
  column->addWidget(preview_);
  busy_ = assistNote(QStringLiteral("Analyzing photo…"), false, 13);
  column->addWidget(busy_);
  error_ = assistErrorLine();
  column->addWidget(error_);

  QVBoxLayout* inner = nullptr;
  emptyBox_ = box(QStringLiteral("emptyBox"), QStringLiteral("border: 1px solid #fee685; background: #fffbeb;"), inner);
  auto* none = new QLabel(QStringLiteral("Didn’t find a recognizable circuit in that photo."));
  none->setStyleSheet(QStringLiteral("color: #953d00;"));
  none->setWordWrap(true);
  inner->addWidget(none);
  emptyNotes_ = new QLabel;
  emptyNotes_->setWordWrap(true);
  emptyNotes_->setStyleSheet(QStringLiteral("color: #b75000; font-size: 12px; font-style: italic;"));
  inner->addWidget(emptyNotes_);
  column->addWidget(emptyBox_);

  foundBox_ = box(QStringLiteral("foundBox"), QStringLiteral("border: 1px solid #d1d5dc; background: white;"), inner);
  foundCounts_ = new QLabel;
  foundCounts_->setStyleSheet(QStringLiteral("color: #1e2939;"));
  inner->addWidget(foundCounts_);
  foundNotes_ = assistNote(QString(), true);
  inner->addWidget(foundNotes_);
  import_ = new QPushButton(QStringLiteral("Import into circuit"));
  connect(import_, &QPushButton::clicked, this, [this] { importIntoCircuit(); });
  inner->addWidget(import_, 0, Qt::AlignLeft);
  column->addWidget(foundBox_);

  imported_ = new QLabel(QStringLiteral("✅ Imported — check the canvas and fix up anything that looks wrong."));
  imported_->setWordWrap(true);
  imported_->setStyleSheet(QStringLiteral("color: #008138;"));
  column->addWidget(imported_);
  column->addStretch(1);
  refresh();
}

PhotoImportPanel::~PhotoImportPanel() { *alive_ = false; }

void PhotoImportPanel::choosePhoto(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() && info.size() > MAX_PHOTO_BYTES) {
    errorText_ = "That image is too large — try a smaller photo (under 6MB).";
    refresh();
    return;
  }
  errorText_.reset();
  reconstruction_.reset();
  importedFlag_ = false;
  busyFlag_ = true;
  QFile file(path);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.read(MAX_PHOTO_BYTES + 1);
  if (!file.isOpen() || file.error() != QFileDevice::NoError || bytes.size() > MAX_PHOTO_BYTES) {
    errorText_ = vw::photoErrorMessage(vw::TransportError{"the photo could not be read"});
    busyFlag_ = false;
    refresh();
    return;
  }
  const QString mediaType = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).name();
  previewUrl_ = QStringLiteral("data:%1;base64,").arg(mediaType) + QString::fromLatin1(bytes.toBase64());
  QPixmap picture;
  if (picture.loadFromData(bytes) && !picture.isNull()) {
    preview_->setPixmap(picture.height() > 192 ? picture.scaledToHeight(192, Qt::SmoothTransformation) : picture);
    preview_->show();
  } else {
    preview_->hide();
  }
  refresh();
  vw::apiReconstructCircuit(session_.apiClient(), {previewUrl_->toStdString()},
                            [this, alive = alive_](vw::ApiResult<vw::Reconstruction> reply) {
                              if (!*alive) return;
                              if (reply.ok())
                                reconstruction_ = *reply;
                              else
                                errorText_ = vw::photoErrorMessage(reply.error());
                              busyFlag_ = false;
                              refresh();
                            });
}

void PhotoImportPanel::importIntoCircuit() {
  if (!reconstruction_ || importedFlag_) return;
  auto placed = vw::placeReconstruction(*reconstruction_, session_.ids(), session_.scheduler().wallClockMs());
  session_.store().importCircuit(placed.components, placed.wires);
  importedFlag_ = true;
  refresh();
}

void PhotoImportPanel::refresh() {
  busy_->setVisible(busyFlag_);
  showOptional(error_, errorText_);
  const bool showResult = reconstruction_ && !importedFlag_;
  const bool empty = showResult && reconstruction_->components.empty();
  emptyBox_->setVisible(empty);
  foundBox_->setVisible(showResult && !empty);
  if (showResult) {
    const auto& notes = reconstruction_->notes;
    showOptional(empty ? emptyNotes_ : foundNotes_, notes);
    foundCounts_->setText(QStringLiteral("Found %1 component(s), %2 connection(s)")
                              .arg(reconstruction_->components.size())
                              .arg(reconstruction_->connections.size()));
  }
  imported_->setVisible(importedFlag_);
}
