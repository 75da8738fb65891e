// The body of the My Projects dialog: the project list, newest first, with its row actions, the built-in
// examples, New Project and Import.
#pragma once

#include <QLocale>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/state_container.h"

class AppSession;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ViewRefresh;

class ProjectsPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectsPanel(AppSession& session, QWidget* parent = nullptr);

  // The widest a project's name shows in its row before it is cut with an ellipsis.
  static constexpr int NAME_WIDTH = 220;

  // "just now", "5m ago", "3h ago" or "2d ago" for a project saved at updatedAtMs, seen at nowMs.
  static QString ageText(double nowMs, double updatedAtMs);
  // The line under a project's name: its count of circuits and the date and time of its last save, as
  // the locale writes them ("2 circuits · 04/01/2027 21:17").
  static QString detailsText(size_t circuits, double updatedAtMs, const QLocale& locale = QLocale());

  // Writes the project's export file to path, replacing the file only once the whole text is written.
  // False, with nothing written, when the project is gone or the file cannot be written.
  bool exportTo(const std::string& projectId, const QString& path);
  // Imports the export file at path; shows the refusal text when it is no valid export.
  bool importFrom(const QString& path);
  QLabel* importError() const { return importError_; }
  // The row of a project, or null; the picked row (a click on it picks it) shows its own border.
  QFrame* rowOf(const std::string& projectId) const;
  const std::optional<std::string>& picked() const { return picked_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // Rebuilds the rows, working out the ages anew. Showing the dialog does this too; while it is
  // hidden, changes of the list wait for the next showing.
  void refresh();
  // How often the rows were rebuilt (for tests).
  int rebuildCount() const;
  // The small picture of an example's circuit, as the canvas draws it.
  static QPixmap examplePicture(std::string_view exampleId);

 signals:
  // A project (one of the list, an example or an import) was opened: the dialog has done its work.
  void projectOpened();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pick(const std::string& projectId);
  void openProject(const std::string& projectId);
  void askExport(const std::string& projectId);
  void askImport();
  void startRename(const std::string& projectId);
  void finishRename(const std::string& projectId, const std::optional<QString>& text);
  void removeProject(const std::string& projectId, const QString& name);
  void fitHeight();
  void rebuildRows();
  QWidget* buildExamples();

  AppSession& session_;
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QWidget* examples_ = nullptr;
  std::vector<QWidget*> exampleButtons_;
  QPushButton* create_ = nullptr;
  QPushButton* import_ = nullptr;
  QLabel* importError_ = nullptr;
  std::optional<std::string> renaming_;
  std::optional<std::string> renamed_;  // the project whose renaming just ended: its row takes the focus
  std::optional<std::string> picked_;   // the row picked by a click
  std::optional<std::string> shownActiveId_;  // the open project when the rows were last built
  ViewRefresh* refresh_ = nullptr;
  vw::Subscription subscription_;
};
