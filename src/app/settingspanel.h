// The body of the Settings dialog: theme buttons, grid, speed, delete confirmation, auto-save and the assistant service.
#pragma once

#include <QWidget>
#include <vector>

#include "state/state_container.h"

class AppSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ServiceAddress;

class SettingsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPanel(AppSession& session, QWidget* parent = nullptr);
  // Why a typed assistant service address is not used; empty when it is (or nothing is typed).
  static QString refusal(const ServiceAddress& address);
  // The steps a second of a speed name, as its choice shows it.
  static QString stepsPerSecond(const char* simSpeed);

 private:
  void follow();
  void judgeService();

  AppSession& session_;
  std::vector<QPushButton*> themeButtons_;
  QCheckBox* grid_ = nullptr;
  QComboBox* speed_ = nullptr;
  QCheckBox* confirm_ = nullptr;
  QCheckBox* autoSave_ = nullptr;
  QLineEdit* service_ = nullptr;
  QLabel* serviceNote_ = nullptr;
  vw::Subscription subscription_;
};
