// The body of the Settings dialog: theme buttons, grid, speed, delete confirmation and auto-save.
#pragma once

#include <QWidget>
#include <vector>

#include "state/state_container.h"

class AppSession;
class QCheckBox;
class QComboBox;
class QPushButton;

class SettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPanel(AppSession& session, QWidget* parent = nullptr);

 private:
  void follow();

  AppSession& session_;
  std::vector<QPushButton*> themeButtons_;
  QCheckBox* grid_ = nullptr;
  QComboBox* speed_ = nullptr;
  QCheckBox* confirm_ = nullptr;
  QCheckBox* autoSave_ = nullptr;
  vw::Subscription subscription_;
};
