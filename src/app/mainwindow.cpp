// The main window: the workspace (toolbar, circuit tabs, palette, canvas, properties) and its theme.
#include "mainwindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appsession.h"
#include "circuitcanvas.h"
#include "circuittabsbar.h"
#include "dialogframe.h"
#include "palettewidget.h"
#include "propertiespanel.h"
#include "readingtip.h"
#include "scopestrip.h"
#include "state/project_file.h"
#include "themestyle.h"
#include "toolbarwidget.h"

MainWindow::MainWindow(AppSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setWindowTitle(QStringLiteral("Voltwick"));
  setObjectName(QStringLiteral("main"));
  resize(START_WIDTH, START_HEIGHT);
  // The stored theme shows before the first paint; the settings' own theme follows when the canvas starts.
  applyTheme(vw::loadTheme(session_.storage()));
  session_.store().setApplyThemeHook([this](std::string_view theme) { applyTheme(theme); });

  auto* workspace = new QWidget;
  workspace->setObjectName(QStringLiteral("workspace"));
  auto* column = new QVBoxLayout(workspace);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  toolbar_ = new ToolbarWidget(session_);
  connect(toolbar_, &ToolbarWidget::dialogRequested, this, qOverload<DialogKind>(&MainWindow::openDialog));
  column->addWidget(toolbar_);
  tabsBar_ = new CircuitTabsBar(session_);
  column->addWidget(tabsBar_);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  palette_ = new PaletteWidget;
  row->addWidget(palette_);
  auto* centre = new QScrollArea;
  centre->setObjectName(QStringLiteral("centre"));
  centre->setFrameShape(QFrame::NoFrame);
  centre->setWidgetResizable(true);
  auto* centreContent = new QWidget;
  centreContent->setObjectName(QStringLiteral("centre"));
  auto* centreLayout = new QGridLayout(centreContent);
  centreLayout->setContentsMargins(24, 24, 24, 24);
  canvas_ = new CircuitCanvas(session_);
  canvas_->setTheme(theme_);  // the stored theme, applied above before the canvas existed
  centreLayout->addWidget(canvas_, 0, 0, Qt::AlignCenter);
  new ReadingTip(canvas_, session_);
  scope_ = new ScopeStrip(session_);
  scope_->setFixedWidth(vw::CANVAS_WIDTH);
  scope_->attachCanvas(canvas_);
  centreLayout->addWidget(scope_, 1, 0, Qt::AlignHCenter | Qt::AlignTop);
  centre->setWidget(centreContent);
  row->addWidget(centre, 1);
  properties_ = new PropertiesPanel(session_);
  row->addWidget(properties_);
  column->addLayout(row, 1);
  setCentralWidget(workspace);

  auto* exportAction = new QAction(QStringLiteral("Export Picture…"), this);
  exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  exportAction->setShortcutContext(Qt::WindowShortcut);
  connect(exportAction, &QAction::triggered, this, &MainWindow::exportPicture);
  addAction(exportAction);

  connect(canvas_, &CircuitCanvas::firstFramePainted, this, &MainWindow::tellOfFreshStart);
  qApp->installEventFilter(this);
}

void MainWindow::tellOfFreshStart() {
  if (!session_.openedFreshProject()) return;
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Voltwick"),
                              QStringLiteral("Voltwick did not finish starting last time, so it opened a new project. "
                                             "Your projects are in My Projects."),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("freshStartNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  session_.store().setApplyThemeHook(nullptr);
}

void MainWindow::applyTheme(std::string_view theme) {
  // Setting the same sheet again would restyle every widget for nothing.
  if (theme == theme_ && !styleSheet().isEmpty()) return;
  theme_ = std::string(theme);
  setStyleSheet(ThemeStyle::styleSheet(theme));
  if (canvas_) canvas_->setTheme(theme_);
}

DialogFrame* MainWindow::openDialog() const {
  for (const auto& [kind, frame] : dialogs_)
    if (frame->isVisible()) return frame;
  return nullptr;
}

void MainWindow::openDialog(DialogKind kind) {
  DialogFrame*& frame = dialogs_[kind];
  if (!frame) {
    const DialogSpec& spec = dialogSpec(kind);
    frame = new DialogFrame(QString::fromUtf8(spec.title), centralWidget(), spec.width);
    spec.buildBody(*frame, session_, centralWidget());
  }
  frame->open();
}

QImage MainWindow::canvasPicture() const {
  QImage picture(vw::CANVAS_WIDTH * 2, vw::CANVAS_HEIGHT * 2, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(2);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  vw::paintCanvasFrame(painter, canvas_->currentFrame());
  return picture;
}

void MainWindow::exportPicture() {
  const auto& s = session_.store().state();
  QString name = QStringLiteral("circuit.png");
  if (const auto* project = s.activeProject())
    if (const auto* circuit = project->findCircuit(s.activeCircuitId.value_or("")))
      name = QString::fromStdString(vw::pictureFileName(project->name, circuit->name));
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Picture"), folder + QLatin1Char('/') + name,
                                              QStringLiteral("PNG image (*.png)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (!canvasPicture().save(path, "PNG"))
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The picture could not be saved to %1.").arg(path));
}

void MainWindow::bringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

namespace {

// Input controls and multi-line text areas keep Ctrl+Z and Ctrl+Y for themselves; a choice list does not.
bool isTextOrInputControl(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) ||
         (qobject_cast<const QAbstractButton*>(w) && static_cast<const QAbstractButton*>(w)->isCheckable());
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & Qt::ControlModifier) || isTextOrInputControl(QApplication::focusWidget()))
    return QMainWindow::eventFilter(watched, event);
  const bool shift = key->modifiers() & Qt::ShiftModifier;
  if (key->key() == Qt::Key_Z && !shift) {
    session_.store().undo();
    return true;
  }
  if (key->key() == Qt::Key_Y || (key->key() == Qt::Key_Z && shift)) {
    session_.store().redo();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
