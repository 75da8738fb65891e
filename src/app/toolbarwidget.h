// The toolbar: the product mark, component editing, undo and redo, the dialog buttons and Save.
#pragma once

#include <QWidget>

#include "dialogkinds.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QPushButton;

class ToolbarWidget final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double SAVED_NOTICE_MS = 1500;

  explicit ToolbarWidget(AppSession& session, QWidget* parent = nullptr);

  QPushButton* button(const QString& text) const;
  QSize sizeHint() const override;
  QString statusText() const;

 signals:
  void dialogRequested(DialogKind kind);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutStrip();
  void follow();
  void save();
  void deleteSelected();

  AppSession& session_;
  QWidget* strip_ = nullptr;
  QPushButton* rotate_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* undo_ = nullptr;
  QPushButton* redo_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* status_ = nullptr;
  vw::Subscription subscription_;
};
