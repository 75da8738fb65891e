// The body of the Diagnostics dialog: the findings of the editor's circuit, kept current while the dialog shows.
#pragma once

#include <QWidget>
#include <vector>

#include "assist/diagnostics.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QListWidget;
class QVBoxLayout;

class DiagnosticsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit DiagnosticsPanel(AppSession& session, QWidget* parent = nullptr);

  // The findings the list shows, one row each, in order.
  const std::vector<vw::Finding>& findings() const { return findings_; }
  QListWidget* list() const { return list_; }
  // The box that shows the whole text of row index, wrapped at the list's width.
  QLabel* rowBox(int index) const;
  QLabel* emptyText() const { return empty_; }
  // The place under the list for actions on the findings.
  QVBoxLayout* footer() const { return footer_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void recompute();
  // Gives each row the height of its wrapped text, and the list the height of its rows.
  void fitRows();

  AppSession& session_;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QVBoxLayout* footer_ = nullptr;
  std::vector<vw::Finding> findings_;
  vw::Subscription subscription_;
};
