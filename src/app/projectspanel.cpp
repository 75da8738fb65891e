// The body of the My Projects dialog: the project list, newest first, with its row actions, New Project and Import.
#include "projectspanel.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "appsession.h"
#include "confirmdelete.h"
#include "sidecolumn.h"
#include "state/circuit_file.h"
#include "state/project_file.h"
#include "themestyle.h"
#include "viewrefresh.h"

namespace {


// Rounds to the nearest whole number, halves up.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

// A row's action button; the theme sheet gives the delete action its red.
QPushButton* smallButton(const QString& text, const char* name = "projectAction") {
  auto* b = new QPushButton(text);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(text);
  return b;
}

}  // namespace

QString ProjectsPanel::ageText(double nowMs, double updatedAtMs) {
  const double m = roundHalfUp((nowMs - updatedAtMs) / 60000);
  if (m < 1) return QStringLiteral("just now");
  if (m < 60) return QStringLiteral("%1m ago").arg(m, 0, 'f', 0);
  const double h = roundHalfUp(m / 60);
  if (h < 24) return QStringLiteral("%1h ago").arg(h, 0, 'f', 0);
  return QStringLiteral("%1d ago").arg(roundHalfUp(h / 24), 0, 'f', 0);
}

ProjectsPanel::ProjectsPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new QWidget;
  rows_->setObjectName(QStringLiteral("projectRows"));
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  scroll_->setWidget(rows_);
  column->addWidget(scroll_);

  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setObjectName(QStringLiteral("projectsRule"));
  column->addWidget(line);
  auto* footer = new QHBoxLayout;
  auto* create = create_ = new QPushButton(QStringLiteral("New Project"));
  create->setAccessibleName(create->text());
  connect(create, &QPushButton::clicked, this, [this] { session_.store().createProject(vw::DEFAULT_PROJECT_NAME); });
  footer->addWidget(create);
  auto* import = import_ = new QPushButton(QStringLiteral("Import"));
  import->setAccessibleName(import->text());
  connect(import, &QPushButton::clicked, this, &ProjectsPanel::askImport);
  footer->addWidget(import);
  importError_ = new QLabel(QString::fromUtf8(vw::INVALID_EXPORT_MESSAGE));
  importError_->setObjectName(QStringLiteral("importError"));
  importError_->setWordWrap(true);
  importError_->hide();
  footer->addWidget(importError_, 1);
  column->addLayout(footer);

  refresh_ = new ViewRefresh(this, [this] { rebuildRows(); }, ViewRefresh::OnShow::Always);
  subscription_ = session_.store().container().subscribe([this](const auto& next, const auto& previous) {
    if (next.projects != previous.projects || next.activeProjectId != previous.activeProjectId) refresh_->changed();
  });
  refresh();
}

void ProjectsPanel::refresh() { refresh_->rebuild(); }

int ProjectsPanel::rebuildCount() const { return refresh_->count(); }

void ProjectsPanel::rebuildRows() {
  // Rows go later: a row's own signal may be what asked for the rebuild.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const auto& s = session_.store().state();
  std::vector<vw::ProjectPtr> order(s.projects->begin(), s.projects->end());
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a->updatedAt > b->updatedAt; });
  const double now = session_.scheduler().wallClockMs();
  QWidget* focusTarget = nullptr;
  std::vector<QWidget*> tabOrder;
  for (const auto& project : order) {
    const std::string id = project->id;
    const std::string name = project->name;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("projectRow"));
    row->setProperty("projectId", QString::fromStdString(id));
    ThemeStyle::setSelected(row, s.activeProjectId == id);
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(10, 8, 10, 8);
    rowColumn->setSpacing(6);
    auto* top = new QHBoxLayout;
    if (renaming_ == id) {
      auto* field = new QLineEdit(qtext(name));
      field->setObjectName(QStringLiteral("renameField"));
      field->setAccessibleName(QStringLiteral("Project name"));
      connect(field, &QLineEdit::editingFinished, this, [this, id, field] { finishRename(id, field->text()); });
      top->addWidget(field, 1);
      tabOrder.push_back(field);
      focusTarget = field;
    } else {
      auto* nameButton = new QPushButton(qtext(name));
      nameButton->setObjectName(QStringLiteral("projectName"));
      nameButton->setAccessibleName(qtext(name));
      nameButton->setCursor(Qt::PointingHandCursor);
      connect(nameButton, &QPushButton::clicked, this, [this, id] { session_.store().switchProject(id); });
      top->addWidget(nameButton);
      tabOrder.push_back(nameButton);
      auto* age = new QLabel(ageText(now, project->updatedAt));
      age->setObjectName(QStringLiteral("projectAge"));
      top->addWidget(age);
      top->addStretch(1);
    }
    rowColumn->addLayout(top);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto* rename = smallButton(QStringLiteral("Rename"));
    connect(rename, &QPushButton::clicked, this, [this, id] { startRename(id); });
    auto* duplicate = smallButton(QStringLiteral("Duplicate"));
    connect(duplicate, &QPushButton::clicked, this, [this, id] { session_.store().duplicateProject(id); });
    auto* exportButton = smallButton(QStringLiteral("Export"));
    connect(exportButton, &QPushButton::clicked, this, [this, id] { askExport(id); });
    auto* remove = smallButton(QStringLiteral("Delete"), "projectDelete");
    connect(remove, &QPushButton::clicked, this, [this, id, name] { removeProject(id, name); });
    for (auto* b : {rename, duplicate, exportButton, remove}) {
      actions->addWidget(b);
      tabOrder.push_back(b);
    }
    actions->addStretch(1);
    rowColumn->addLayout(actions);
    rowsLayout_->addWidget(row);
    row->show();  // at once, so that the new rows can take the focus
  }
  rowsLayout_->addStretch(1);
  // Rows made after the footer still come before it in the focus order.
  tabOrder.push_back(create_);
  tabOrder.push_back(import_);
  for (size_t i = 1; i < tabOrder.size(); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  fitHeight();
  if (focusTarget) {
    focusTarget->setFocus();
    static_cast<QLineEdit*>(focusTarget)->selectAll();
  }
}

void ProjectsPanel::fitHeight() {
  // The panel is at most 80 % of the window's height; the list scrolls within what is left of it.
  const int limit = window()->height() * 8 / 10;
  if (parentWidget()) parentWidget()->setMaximumHeight(limit);
  const int chrome = 140;  // title row, footer and the panel's padding
  int wanted = 0;
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (QWidget* row = rowsLayout_->itemAt(i)->widget()) wanted += row->sizeHint().height() + rowsLayout_->spacing();
  scroll_->setFixedHeight(std::max(60, std::min(wanted + 2, limit - chrome)));
}

void ProjectsPanel::startRename(const std::string& projectId) {
  renaming_ = projectId;
  refresh();
}

void ProjectsPanel::finishRename(const std::string& projectId, const QString& text) {
  if (renaming_ != projectId) return;  // Enter and the focus leaving both end the one editing
  renaming_.reset();
  const QString trimmed = text.trimmed();
  if (!trimmed.isEmpty()) session_.store().renameProject(projectId, trimmed.toStdString());
  refresh();
}

void ProjectsPanel::removeProject(const std::string& projectId, const std::string& name) {
  const QString question = QStringLiteral("Delete project \"%1\"?").arg(qtext(name));
  if (confirmDeleteIfNeeded(this, session_.store().state().settings.confirmBeforeDelete, question))
    session_.store().deleteProject(projectId);
}

bool ProjectsPanel::exportTo(const std::string& projectId, const QString& path) {
  const auto text = session_.store().exportProject(projectId);
  if (!text) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text->data(), static_cast<qint64>(text->size()));
  return file.commit();
}

bool ProjectsPanel::importFrom(const QString& path) {
  std::optional<std::string> id;
  if (const auto text = vw::readFileText(QFile::encodeName(path).toStdString())) id = session_.store().importProject(*text);
  importError_->setVisible(!id);
  return id.has_value();
}

void ProjectsPanel::askExport(const std::string& projectId) {
  const auto* project = vw::findProject(*session_.store().state().projects, projectId);
  if (!project) return;
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString suggested = folder + QLatin1Char('/') + qtext(vw::exportFileName(project->name));
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Project"), suggested,
                                                    QStringLiteral("JSON files (*.json)"));
  if (path.isEmpty()) return;
  if (!exportTo(projectId, path))
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The project could not be saved to %1.").arg(path));
}

void ProjectsPanel::askImport() {
  // A fresh chooser each time, so choosing the same file again imports it again.
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Project"), QString(),
                                                    QStringLiteral("JSON files (*.json)"));
  if (path.isEmpty()) return;
  importFrom(path);
}
