// The circuit tabs bar: one tab per circuit of the open project, and "+" to add one.
#pragma once

#include <QWidget>
#include <vector>

#include "state/state_container.h"

class AppSession;
class CircuitTab;
class QHBoxLayout;
class QToolButton;

class CircuitTabsBar final : public QWidget {
  Q_OBJECT

 public:
  explicit CircuitTabsBar(AppSession& session, QWidget* parent = nullptr);

  const std::vector<CircuitTab*>& tabs() const { return tabs_; }
  QToolButton* addButton() const { return add_; }

 private:
  void follow();
  void deleteCircuit(const QString& circuitId);

  AppSession& session_;
  QHBoxLayout* row_ = nullptr;
  std::vector<CircuitTab*> tabs_;
  QToolButton* add_ = nullptr;
  vw::Subscription subscription_;
};
