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
#include "filefolder.h"
#include "assistviews.h"

namespace {

// Sends a chosen photo to the session's assistant and shows what comes back. choosePhoto reads the
// file and passes it on as a data URL; the assistant keeps the photo, the request and the result
// in its photoDialog state. Each change of that state reaches refresh through the subscription,
// and refresh alone decides which lines and boxes show. The import button passes the result to the
// store through the assistant, so the panel itself holds little beyond its widgets and the last
// preview drawn.
QWidget* box(const QString& name, QVBoxLayout*& column) {
  auto* w = new QWidget;
  w->setObjectName(name);
  w->setAttribute(Qt::WA_StyledBackground);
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
  noVision_ = new QLabel(QStringLiteral(
      "The assistant service here has no vision model, so it can't read photos: a photo you choose won't be rebuilt. "
      "You can still build the circuit from the palette."));
  noVision_->setWordWrap(true);
  noVision_->setObjectName(QStringLiteral("noVisionNote"));
  noVision_->hide();
  column->addWidget(noVision_);
  choose_ = new QPushButton(QStringLiteral("Choose Photo…"));
  connect(choose_, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import from Photo"),
                                                      chooserFolder(session_.storage()),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
    // Runs on a cancelled chooser too, with an empty path; only the photo itself is skipped in
    // that case.
    rememberChosenFile(session_.storage(), path);
    if (!path.isEmpty()) choosePhoto(path);
  });
  column->addWidget(choose_, 0, Qt::AlignLeft);
  preview_ = new QLabel;
  preview_->setAccessibleName(QStringLiteral("Uploaded circuit photo"));
  preview_->setToolTip(QStringLiteral("Uploaded circuit photo"));
  preview_->hide();
  column->addWidget(preview_);
  busy_ = assistNote(QStringLiteral("Analyzing photo…"), NoteLook::Status);
  column->addWidget(busy_);
  error_ = assistErrorLine();
  column->addWidget(error_);

  QVBoxLayout* inner = nullptr;
  // The helper points inner at the new box's own layout, so the rows added next land inside this
  // box. The call for foundBox_ below moves the same pointer on to the second box.
  emptyBox_ = box(QStringLiteral("emptyBox"), inner);
  auto* none = new QLabel(QStringLiteral("Didn’t find a recognizable circuit in that photo."));
  none->setObjectName(QStringLiteral("photoNothing"));
  none->setWordWrap(true);
  inner->addWidget(none);
  emptyNotes_ = new QLabel;
  emptyNotes_->setWordWrap(true);
  emptyNotes_->setObjectName(QStringLiteral("photoNothingNotes"));
  inner->addWidget(emptyNotes_);
  column->addWidget(emptyBox_);

  foundBox_ = box(QStringLiteral("foundBox"), inner);
  foundCounts_ = new QLabel;
  foundCounts_->setObjectName(QStringLiteral("photoCounts"));
  inner->addWidget(foundCounts_);
  foundNotes_ = assistNote(QString(), NoteLook::Italic);
  inner->addWidget(foundNotes_);
  import_ = new QPushButton(QStringLiteral("Import into circuit"));
  connect(import_, &QPushButton::clicked, this, [this] {
    session_.assistant().importReconstruction(session_.store(), session_.ids(), session_.scheduler().wallClockMs());
  });
  inner->addWidget(import_, 0, Qt::AlignLeft);
  column->addWidget(foundBox_);

  imported_ = new QLabel(QStringLiteral("✅ Imported — check the canvas and fix up anything that looks wrong."));
  imported_->setWordWrap(true);
  imported_->setObjectName(QStringLiteral("photoImported"));
  column->addWidget(imported_);
  column->addStretch(1);
  // The container reports changes to the whole assistant state. Comparing just the photo part
  // avoids redrawing this view when another part changes.
  subscription_ = session_.assistant().container().subscribe([this](const auto& next, const auto& previous) {
    if (next.photoDialog != previous.photoDialog) refresh(next.photoDialog);
  });
  // The subscription reports later changes only, so the state as it stands now has to be drawn
  // once by hand. This also hides the lines and boxes that do not apply yet.
  refresh(session_.assistant().state().photoDialog);
}

std::optional<QString> PhotoImportPanel::previewDataUrl() const {
  const auto& url = session_.assistant().state().photoDialog.previewDataUrl;
  return url ? std::optional<QString>(QString::fromStdString(*url)) : std::nullopt;
}

const vw::Shared<vw::Reconstruction>& PhotoImportPanel::reconstruction() const {
  return session_.assistant().state().photoDialog.reconstruction.value;
}

void PhotoImportPanel::choosePhoto(const QString& path) {
  auto& assistant = session_.assistant();
  const QFileInfo info(path);
  // The size on disk is checked first, so a file known to be too large is refused without being
  // read.
  if (info.exists() && info.size() > MAX_PHOTO_BYTES) {
    assistant.refusePhoto();
    return;
  }
  QFile file(path);
  QByteArray bytes;
  // Reading one byte past the limit tells a file of exactly the limit from a larger one, and caps
  // the memory used even if the file grew after the size check.
  if (file.open(QIODevice::ReadOnly)) bytes = file.read(MAX_PHOTO_BYTES + 1);
  if (!file.isOpen() || file.error() != QFileDevice::NoError || bytes.size() > MAX_PHOTO_BYTES) {
    // A file that cannot be opened or read, or that turns out too large here, is reported to the
    // assistant as having no data, which leaves the outcome to its state and so to refresh.
    assistant.reconstructPhoto(std::nullopt);
    return;
  }
  // The type is worked out from both the name and the contents. For a PNG file it gives image/png,
  // and the URL then starts with "data:image/png;base64,".
  const QString mediaType = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).name();
  assistant.reconstructPhoto(
      (QStringLiteral("data:%1;base64,").arg(mediaType) + QString::fromLatin1(bytes.toBase64())).toStdString());
}

// Draws the preview from the data URL, once per photo.
void PhotoImportPanel::showPreview(const std::optional<std::string>& dataUrl) {
  // refresh runs on every change of the photo state, such as loading starting or ending. Without
  // this check each of those would decode the same picture again.
  if (dataUrl == shownPreview_) return;
  // Remembered before decoding, so a URL that yields no picture is not tried again either.
  shownPreview_ = dataUrl;
  QPixmap picture;
  if (dataUrl) {
    // The base64 data starts after the first comma. With no comma, or with data Qt cannot decode,
    // the picture stays null and the preview is hidden below.
    const auto comma = dataUrl->find(',');
    if (comma != std::string::npos)
      picture.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(dataUrl->substr(comma + 1))));
  }
  if (picture.isNull()) {
    preview_->clear();
    preview_->hide();
    return;
  }
  // Only tall pictures are scaled, keeping their proportions: 800 by 384 becomes 400 by 192, while
  // one 150 high keeps its size.
  preview_->setPixmap(picture.height() > 192 ? picture.scaledToHeight(192, Qt::SmoothTransformation) : picture);
  preview_->show();
}

void PhotoImportPanel::refresh(const vw::PhotoDialogState& state) {
  showPreview(state.previewDataUrl);
  noVision_->setVisible(state.photosReadable == false);
  const auto& request = state.reconstruction;
  busy_->setVisible(request.loading);
  showOptional(error_, request.error);
  const auto& reconstruction = request.value;
  // A finished import hides the result boxes even though the reconstruction is still in the state,
  // and the imported line takes their place.
  const bool showResult = reconstruction && !state.imported;
  // showResult comes first so that a missing reconstruction is never dereferenced. At most one of
  // the two boxes is visible: the empty one for a result without components, the found one
  // otherwise.
  const bool empty = showResult && reconstruction->components.empty();
  emptyBox_->setVisible(empty);
  foundBox_->setVisible(showResult && !empty);
  if (showResult) {
    // The notes go to the label inside whichever box is showing.
    showOptional(empty ? emptyNotes_ : foundNotes_, reconstruction->notes);
    foundCounts_->setText(QStringLiteral("Found %1 component(s), %2 connection(s)")
                              .arg(reconstruction->components.size())
                              .arg(reconstruction->connections.size()));
  }
  imported_->setVisible(state.imported);
}
