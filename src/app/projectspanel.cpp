// The body of the My Projects dialog: the project list, newest first, with its row actions, New Project and Import.
#include "projectspanel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "appsession.h"
#include "confirmdelete.h"
#include "model/geometry.h"
#include "filefolder.h"
#include "showntext.h"
#include "sidecolumn.h"
#include "canvas_painter.h"
#include "state/circuit_file.h"
#include "state/examples.h"
#include "state/project_file.h"
#include "themestyle.h"
#include "viewrefresh.h"

namespace {


// Rounds to the nearest whole number, halves up.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

// A row's action button; the theme sheet gives the delete action its red.
QPushButton* smallButton(const QString& text, const char* name = "projectAction") {
  // The button has no parent here; the row's layout adopts it, so it is deleted together with its
  // row.
  auto* b = new QPushButton(text);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(text);
  return b;
}

}  // namespace

// Each unit is rounded from the already rounded smaller one, halves up. 29 seconds give 0 minutes
// and "just now", 30 seconds give "1m ago", 59.5 minutes become 60 and so "1h ago", and 36 hours
// become "2d ago". A save time later than nowMs gives a negative m and also reads "just now".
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
  auto* listContent = new QWidget;
  listContent->setObjectName(QStringLiteral("projectRows"));
  auto* listColumn = new QVBoxLayout(listContent);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(16);
  rows_ = new QWidget;
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  listColumn->addWidget(rows_);
  examples_ = buildExamples();
  listColumn->addWidget(examples_);
  listColumn->addStretch(1);
  scroll_->setWidget(listContent);
  column->addWidget(scroll_);

  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setObjectName(QStringLiteral("projectsRule"));
  column->addWidget(line);
  auto* footer = new QHBoxLayout;
  auto* create = create_ = new QPushButton(tr("New Project"));
  create->setAccessibleName(create->text());
  connect(create, &QPushButton::clicked, this, [this] { session_.store().createProject(vw::DEFAULT_PROJECT_NAME); });
  footer->addWidget(create);
  auto* import = import_ = new QPushButton(tr("Import"));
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

// Goes through ViewRefresh instead of calling rebuildRows directly, since rebuildCount reports the
// count kept there.
void ProjectsPanel::refresh() { refresh_->rebuild(); }

int ProjectsPanel::rebuildCount() const { return refresh_->count(); }

QString ProjectsPanel::detailsText(size_t circuits, double updatedAtMs, const QLocale& locale) {
  const QString count = circuits == 1 ? tr("1 circuit") : tr("%1 circuits").arg(locale.toString(qulonglong(circuits)));
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(updatedAtMs));
  //: The count of a project's circuits, then the date and time of its last save.
  return tr("%1 · %2").arg(count, locale.toString(when, QLocale::ShortFormat));
}

QFrame* ProjectsPanel::rowOf(const std::string& projectId) const {
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    auto* row = qobject_cast<QFrame*>(rowsLayout_->itemAt(i)->widget());
    if (row && row->property("projectId").toString().toStdString() == projectId) return row;
  }
  return nullptr;
}

void ProjectsPanel::pick(const std::string& projectId) {
  picked_ = projectId;
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (QWidget* row = rowsLayout_->itemAt(i)->widget())
      ThemeStyle::mark(row, "picked", row->property("projectId").toString().toStdString() == projectId);
}

void ProjectsPanel::openProject(const std::string& projectId) {
  session_.store().switchProject(projectId);
  emit projectOpened();
}

bool ProjectsPanel::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere on a row that no button takes (its name, age, details or background) picks the
  // row; a double click opens its project.
  const bool press = event->type() == QEvent::MouseButtonPress, twice = event->type() == QEvent::MouseButtonDblClick;
  if ((press || twice) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (auto* row = qobject_cast<QFrame*>(watched); row && row->objectName() == QLatin1String("projectRow")) {
      const std::string id = row->property("projectId").toString().toStdString();
      if (renaming_ == id) return false;
      if (twice) {
        openProject(id);
        return true;
      }
      // Taking the focus may end a renaming, which builds the rows anew: the new row is then picked.
      row->setFocus(Qt::MouseFocusReason);
      pick(id);
      if (QFrame* now = rowOf(id); now && now != row) now->setFocus(Qt::MouseFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ProjectsPanel::rebuildRows() {
  // The list keeps its place: the rows come back where they were, and the row being renamed (or just
  // renamed) is brought into view.
  const int scrolled = scroll_->verticalScrollBar()->value();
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
  if (picked_ && !vw::findProject(*s.projects, *picked_)) picked_.reset();
  const double now = session_.scheduler().wallClockMs();
  QWidget* focusTarget = nullptr;
  QWidget* inView = nullptr;
  std::vector<QWidget*> tabOrder;
  for (const auto& project : order) {
    const std::string id = project->id;
    // A stored name may be of any length: the row lays out, names and asks about only its start.
    const QString name = shownText(project->name);
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("projectRow"));
    row->setProperty("projectId", QString::fromStdString(id));
    row->setAccessibleName(name);
    row->setFocusPolicy(Qt::ClickFocus);
    row->installEventFilter(this);
    ThemeStyle::setSelected(row, s.activeProjectId == id);
    ThemeStyle::mark(row, "picked", picked_ == id);
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(10, 8, 10, 8);
    rowColumn->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (renaming_ == id) {
      // A name longer than is shown starts the field cut: the field is left as it came, the whole name is kept.
      auto* field = new QLineEdit(name);
      field->setObjectName(QStringLiteral("renameField"));
      field->setAccessibleName(tr("Project name"));
      connect(field, &QLineEdit::editingFinished, this, [this, id, field, name] {
        finishRename(id, field->text() == name ? std::nullopt : std::optional(field->text()));
      });
      top->addWidget(field, 1);
      tabOrder.push_back(field);
      focusTarget = field;
      inView = row;
    } else {
      auto* nameLabel = new QLabel;
      nameLabel->setObjectName(QStringLiteral("projectName"));
      nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, NAME_WIDTH));
      if (nameLabel->text() != name) nameLabel->setToolTip(name);
      top->addWidget(nameLabel);
      auto* age = new QLabel(ageText(now, project->updatedAt));
      age->setObjectName(QStringLiteral("projectAge"));
      top->addWidget(age);
      top->addStretch(1);
      if (renamed_ == id) focusTarget = inView = row;
    }
    // A project opened from the dialog (New Project, Duplicate) comes into view where it stands.
    if (!inView && s.activeProjectId == id && shownActiveId_ != id) inView = row;
    auto* open = new QPushButton(tr("Open"));
    open->setObjectName(QStringLiteral("openProject"));
    open->setAccessibleName(tr("Open project %1").arg(name));
    connect(open, &QPushButton::clicked, this, [this, id] { openProject(id); });
    top->addWidget(open, 0, Qt::AlignVCenter);
    tabOrder.push_back(open);
    rowColumn->addLayout(top);
    auto* details = new QLabel(detailsText(project->circuits.size(), project->updatedAt));
    details->setObjectName(QStringLiteral("projectDetails"));
    rowColumn->addWidget(details);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto* rename = smallButton(tr("Rename"));
    connect(rename, &QPushButton::clicked, this, [this, id] { startRename(id); });
    auto* duplicate = smallButton(tr("Duplicate"));
    connect(duplicate, &QPushButton::clicked, this, [this, id] { session_.store().duplicateProject(id); });
    auto* exportButton = smallButton(tr("Export"));
    connect(exportButton, &QPushButton::clicked, this, [this, id] { askExport(id); });
    auto* remove = smallButton(tr("Delete"), "projectDelete");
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
  // Rows made after the examples and the footer still come before them in the focus order.
  for (QWidget* open : exampleButtons_) tabOrder.push_back(open);
  tabOrder.push_back(create_);
  tabOrder.push_back(import_);
  for (size_t i = 1; i < tabOrder.size(); ++i) QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
  shownActiveId_ = s.activeProjectId;
  fitHeight();
  // Lay the new rows out now, so that the list can go back to where it was before anything is drawn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  scroll_->verticalScrollBar()->setValue(scrolled);
  if (inView) scroll_->ensureWidgetVisible(inView, 0, 8);
  if (focusTarget) {
    focusTarget->setFocus();
    if (auto* field = qobject_cast<QLineEdit*>(focusTarget)) field->selectAll();
  }
}

// Gives the list the height its content wants, but no more than the window leaves and never less
// than 60. With a window 700 high the limit is 560, and the list gets at most 560 - 140 = 420.
// With one 200 high only 20 would be left, so the 60 applies.
void ProjectsPanel::fitHeight() {
  // The dialog is at most 80 % of the window's height; the list scrolls within what is left of it.
  const int limit = window()->height() * 8 / 10;
  const int chrome = 140;  // title row, footer and the panel's padding
  // The 16 is the spacing that the constructor sets between the project rows and the examples.
  int wanted = examples_->sizeHint().height() + 16;
  for (int i = 0; i < rowsLayout_->count(); ++i)
    if (QWidget* row = rowsLayout_->itemAt(i)->widget()) wanted += row->sizeHint().height() + rowsLayout_->spacing();
  scroll_->setFixedHeight(std::max(60, std::min(wanted + 2, limit - chrome)));
}

// Draws the example's active circuit into a 120 by 80 picture, scaled to fit and centred. An
// unknown id, or an example whose file cannot be had, gives the plain white picture.
QPixmap ProjectsPanel::examplePicture(std::string_view exampleId) {
  const QSize size(120, 80);
  QPixmap picture(size);
  picture.fill(Qt::white);
  const vw::Example* example = vw::findExample(exampleId);
  const auto file = example ? vw::exampleFile(*example) : std::nullopt;
  if (!file) return picture;
  vw::CanvasFrame frame;
  frame.circuit = file->circuits[file->activeIndex].circuit;
  frame.gridVisible = false;
  // The picture shows the parts as large as they fit, with a grid step of room around them.
  QRectF area;
  // Uniting with the null rectangle returns the other one, so the first component's bounds start
  // the area without pulling in the origin.
  for (const auto& c : *frame.circuit.components) {
    const auto b = vw::getComponentBounds(*c);
    area = area.united(QRectF(b.left, b.top, b.width, b.height));
  }
  area = area.adjusted(-vw::GRID_SIZE, -vw::GRID_SIZE, vw::GRID_SIZE, vw::GRID_SIZE)
             .intersected(QRectF(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT));
  // The scale below divides by the width and height, so an empty area must not get through.
  if (area.isEmpty()) area = QRectF(0, 0, vw::CANVAS_WIDTH, vw::CANVAS_HEIGHT);
  // The smaller ratio makes both sides fit. An area of 240 by 80 gives min(0.5, 1) = 0.5 and is
  // drawn 120 by 40, with 20 left free above and below.
  const double scale = std::min(size.width() / area.width(), size.height() / area.height());
  QPainter painter(&picture);
  // The painter applies the last call first: a point is moved so that the area's corner is the
  // origin, then scaled, then shifted to the centre. In another order the offsets would be scaled
  // too.
  painter.translate((size.width() - area.width() * scale) / 2, (size.height() - area.height() * scale) / 2);
  painter.scale(scale, scale);
  painter.translate(-area.topLeft());
  vw::paintCanvasFrame(painter, frame);
  return picture;
}

QWidget* ProjectsPanel::buildExamples() {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* heading = new QLabel(QStringLiteral("Examples"));
  heading->setObjectName(QStringLiteral("examplesHeading"));
  column->addWidget(heading);
  for (const vw::Example& example : vw::examples()) {
    const std::string id(example.id);
    const QString name = QString::fromUtf8(example.name.data(), static_cast<qsizetype>(example.name.size()));
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("exampleRow"));
    row->setProperty("exampleId", QString::fromStdString(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(10);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("examplePicture"));
    picture->setPixmap(examplePicture(id));
    picture->setAccessibleName(QStringLiteral("Picture of the %1 example").arg(name));
    line->addWidget(picture, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QLabel(name);
    title->setObjectName(QStringLiteral("exampleName"));
    text->addWidget(title);
    auto* about = new QLabel(QString::fromUtf8(example.description.data(), static_cast<qsizetype>(example.description.size())));
    about->setObjectName(QStringLiteral("exampleDescription"));
    about->setWordWrap(true);
    text->addWidget(about);
    text->addStretch(1);
    line->addLayout(text, 1);
    auto* open = new QPushButton(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("openExample"));
    open->setAccessibleName(QStringLiteral("Open example %1").arg(name));
    connect(open, &QPushButton::clicked, this, [this, id] {
      if (session_.store().openExample(id)) emit projectOpened();
    });
    line->addWidget(open, 0, Qt::AlignVCenter);
    exampleButtons_.push_back(open);
    column->addWidget(row);
  }
  return section;
}

// Renaming is state of this panel and not of the store, so no subscription fires and the rows are
// rebuilt from here.
void ProjectsPanel::startRename(const std::string& projectId) {
  renaming_ = projectId;
  refresh();
}

void ProjectsPanel::finishRename(const std::string& projectId, const std::optional<QString>& text) {
  if (renaming_ != projectId) return;  // Enter and the focus leaving both end the one editing
  renaming_.reset();
  // The focus goes back to the project's row, not on to the next button of the dialog.
  renamed_ = projectId;
  picked_ = projectId;
  // No text: the field was left as it came, and the name stays as it is.
  const QString trimmed = text ? text->trimmed() : QString();
  if (!trimmed.isEmpty()) session_.store().renameProject(projectId, trimmed.toStdString());
  refresh();
  renamed_.reset();
}

void ProjectsPanel::removeProject(const std::string& projectId, const QString& name) {
  const QString question = QStringLiteral("Delete project \"%1\"?").arg(name);
  if (confirmDeleteIfNeeded(this, session_.store().state().settings.confirmBeforeDelete, question))
    session_.store().deleteProject(projectId);
}

bool ProjectsPanel::exportTo(const std::string& projectId, const QString& path) {
  const auto text = session_.store().exportProject(projectId);
  if (!text) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The result is not checked here because QSaveFile remembers a failed write, and commit then
  // returns false and leaves an existing file at path as it was.
  file.write(text->data(), static_cast<qint64>(text->size()));
  return file.commit();
}

bool ProjectsPanel::importFrom(const QString& path) {
  std::optional<std::string> id;
  // The learner imported it to work on it: it opens at once.
  if (const auto text = vw::readFileText(QFile::encodeName(path).toStdString()))
    id = session_.store().openImportedProject(*text);
  importError_->setVisible(!id);
  if (id) emit projectOpened();
  return id.has_value();
}

void ProjectsPanel::askExport(const std::string& projectId) {
  // The project is looked up anew by its id, for its current name in the suggested file name; if
  // it is gone, no chooser opens.
  const auto* project = vw::findProject(*session_.store().state().projects, projectId);
  if (!project) return;
  const QString suggested = chooserFolder(session_.storage()) + QLatin1Char('/') + qtext(vw::exportFileName(project->name));
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Project"), suggested,
                                                    QStringLiteral("JSON files (*.json)"));
  rememberChosenFile(session_.storage(), path);
  if (path.isEmpty()) return;
  // Only a real failure is reported; a cancelled chooser gave an empty path and has returned
  // above.
  if (!exportTo(projectId, path))
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The project could not be saved to %1.").arg(path));
}

void ProjectsPanel::askImport() {
  // A fresh chooser each time, so choosing the same file again imports it again.
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Project"), chooserFolder(session_.storage()),
                                                    QStringLiteral("JSON files (*.json)"));
  rememberChosenFile(session_.storage(), path);
  if (path.isEmpty()) return;
  importFrom(path);
}
