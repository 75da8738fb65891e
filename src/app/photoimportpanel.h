// The Import from Photo view: choosing a photo, its reconstruction by the assistant and its import.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "assist/reconstruction_record.h"

class AppSession;
class QLabel;
class QPushButton;

class PhotoImportPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 480;
  static constexpr qint64 MAX_PHOTO_BYTES = 6000000;

  explicit PhotoImportPanel(AppSession& session, QWidget* parent = nullptr);
  ~PhotoImportPanel() override;

  // Runs the steps of choosing the photo at path (the chooser calls this).
  void choosePhoto(const QString& path);

  QPushButton* chooseButton() const { return choose_; }
  QPushButton* importButton() const { return import_; }
  QLabel* errorLine() const { return error_; }
  QLabel* busyLine() const { return busy_; }
  QLabel* importedLine() const { return imported_; }
  QLabel* preview() const { return preview_; }
  const std::optional<QString>& previewDataUrl() const { return previewUrl_; }
  const std::optional<vw::Reconstruction>& reconstruction() const { return reconstruction_; }

 private:
  void importIntoCircuit();
  void refresh();

  AppSession& session_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<QString> previewUrl_;
  bool busyFlag_ = false;
  std::optional<std::string> errorText_;
  std::optional<vw::Reconstruction> reconstruction_;
  bool importedFlag_ = false;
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
};
