// The Import from Photo view: choosing a photo, its reconstruction by the assistant and its import,
// drawn from the assistant store's photo dialog state.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <optional>

#include "assist/assistant_store.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QPushButton;

class PhotoImportPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 480;
  static constexpr qint64 MAX_PHOTO_BYTES = vw::MAX_PHOTO_BYTES;

  explicit PhotoImportPanel(AppSession& session, QWidget* parent = nullptr);

  // Runs the steps of choosing the photo at path (the chooser calls this).
  void choosePhoto(const QString& path);

  QPushButton* chooseButton() const { return choose_; }
  QPushButton* importButton() const { return import_; }
  QLabel* errorLine() const { return error_; }
  // Shown when the service has said it cannot read photos.
  QLabel* noVisionLine() const { return noVision_; }
  QLabel* busyLine() const { return busy_; }
  QLabel* importedLine() const { return imported_; }
  QLabel* preview() const { return preview_; }
  std::optional<QString> previewDataUrl() const;
  const vw::Shared<vw::Reconstruction>& reconstruction() const;

 private:
  void refresh(const vw::PhotoDialogState& state);
  void showPreview(const std::optional<std::string>& dataUrl);

  AppSession& session_;
  std::optional<std::string> shownPreview_;  // the data URL the preview was drawn from
  QLabel* noVision_ = nullptr;
  QPushButton* choose_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* busy_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* emptyBox_ = nullptr;
  QLabel* emptyNotes_ = nullptr;
  QWidget* foundBox_ = nullptr;
  QLabel* foundCounts_ = nullptr;
  QLabel* foundNotes_ = nullptr;
  QPushButton* import_ = nullptr;
  QLabel* imported_ = nullptr;
  vw::Subscription subscription_;
};
