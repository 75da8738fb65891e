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
  // How long the note about a project list set aside at start stays.
  static constexpr double KEPT_NOTICE_MS = 15000;
  // The status while the open project holds work that is not saved; where the toolbar has no room
  // for it (as at the start width), its dot alone shows, with the text as its tooltip.
  static constexpr const char* UNSAVED_MARK = QT_TR_NOOP("\u25CF Unsaved changes");
  static constexpr const char* UNSAVED_DOT = "\u25CF";

  explicit ToolbarWidget(AppSession& session, QWidget* parent = nullptr);

  QPushButton* button(const QString& text) const;
  // Asks "Delete this component?" when the settings say so, then deletes the selected component.
  void deleteSelected();
  QSize sizeHint() const override;
  // The status beside the buttons: a failed write of the store until the next good one; otherwise
  // "Saved" after Save, or once at start where an unreadable project list was kept; otherwise the
  // unsaved mark while there is work that closing the window would lose.
  QString statusText() const;
  // What the status shows (the unsaved mark may show as its dot alone).
  QString shownStatus() const;

 signals:
  void dialogRequested(DialogKind kind);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutStrip();
  void follow();
  void save();
  // Shows notice for ms milliseconds, unless a newer notice replaced it by then.
  void showNotice(const QString& notice, double ms);
  void showStatus();

  AppSession& session_;
  QWidget* strip_ = nullptr;
  QPushButton* rotate_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* undo_ = nullptr;
  QPushButton* redo_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* status_ = nullptr;
  QString notice_;
  bool keptListTold_ = false;
  vw::Subscription subscription_;
};
