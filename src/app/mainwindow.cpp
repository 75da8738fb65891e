// The main window: the workspace (toolbar, circuit tabs, palette, canvas, properties) and its theme.
#include "mainwindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWindow>
#include <QTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QVBoxLayout>

#include "appsession.h"
#include "circuitcanvas.h"
#include "circuittabsbar.h"
#include "dialogframe.h"
#include "filefolder.h"
#include "keyfocus.h"
#include "model/geometry.h"
#include "palettewidget.h"
#include "propertiespanel.h"
#include "readingtip.h"
#include "scopestrip.h"
#include "showntext.h"
#include "sidecolumn.h"
#include "state/project_file.h"
#include "themestyle.h"
#include "toolbarwidget.h"

MainWindow::MainWindow(AppSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  setWindowTitle(QStringLiteral("Voltwick"));
  setObjectName(QStringLiteral("main"));
  resize(START_WIDTH, START_HEIGHT);
  fitToScreen();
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
  // The canvas takes what the side columns leave; the properties column widens by its splitter handle.
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->setObjectName(QStringLiteral("workspaceSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(4);
  canvas_ = new CircuitCanvas(session_);
  // The canvas with the scope strip under it, hidden until a trace is added.
  auto* canvasColumn = new QWidget;
  canvasColumn->setObjectName(QStringLiteral("canvasColumn"));
  auto* canvasLayout = new QVBoxLayout(canvasColumn);
  canvasLayout->setContentsMargins(0, 0, 0, 0);
  canvasLayout->setSpacing(0);
  canvas_->setTheme(theme_);  // the stored theme, applied above before the canvas existed
  canvasLayout->addWidget(canvas_, 1);
  new ReadingTip(canvas_, session_);
  scope_ = new ScopeStrip(session_);
  scope_->attachCanvas(canvas_);
  canvasLayout->addWidget(scope_);
  splitter_->addWidget(canvasColumn);
  properties_ = new PropertiesPanel(session_);
  properties_->setMinimumWidth(PROPERTIES_MIN_WIDTH);
  properties_->setMaximumWidth(PROPERTIES_MAX_WIDTH);
  splitter_->addWidget(properties_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  splitter_->handle(1)->setAccessibleName(QStringLiteral("Resize the properties panel"));
  splitter_->setSizes({START_WIDTH, storedPropertiesWidth()});
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { keepPropertiesWidth(); });
  row->addWidget(splitter_, 1);
  column->addLayout(row, 1);
  setCentralWidget(workspace);

  auto* exportAction = new QAction(QStringLiteral("Export Picture…"), this);
  exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  exportAction->setShortcutContext(Qt::WindowShortcut);
  connect(exportAction, &QAction::triggered, this, &MainWindow::exportPicture);
  addAction(exportAction);

  // Zoom: Ctrl + "+" (or "="), Ctrl + "-", and Ctrl + 0 to fit the circuit.
  const auto addViewAction = [this](const QString& text, QList<QKeySequence> keys, void (CircuitCanvas::*act)()) {
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, canvas_, act);
    addAction(action);
  };
  addViewAction(QStringLiteral("Zoom In"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &CircuitCanvas::zoomIn);
  addViewAction(QStringLiteral("Zoom Out"), {QKeySequence::ZoomOut}, &CircuitCanvas::zoomOut);
  addViewAction(QStringLiteral("Fit the Circuit"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, &CircuitCanvas::fitCircuit);

  connect(canvas_, &CircuitCanvas::firstFramePainted, this, &MainWindow::tellOfFreshStart);
  qApp->installEventFilter(this);
}

int MainWindow::storedPropertiesWidth() {
  bool ok = false;
  // A missing value reads as empty text, which does not convert, so the minimum width applies. A
  // stored 900 is brought down to 720 and a stored 100 up to 224.
  const int stored = QString::fromStdString(session_.storage().get(PROPERTIES_WIDTH_KEY).value_or("")).toInt(&ok);
  return ok ? std::clamp(stored, PROPERTIES_MIN_WIDTH, PROPERTIES_MAX_WIDTH) : PROPERTIES_MIN_WIDTH;
}

void MainWindow::keepPropertiesWidth() {
  const int width = properties_->width();
  // A drag of the handle reports many moves. Comparing with the stored text first avoids a write
  // when the width has not changed, for example once it has reached its limit.
  if (QString::number(width).toStdString() == session_.storage().get(PROPERTIES_WIDTH_KEY).value_or("")) return;
  (void)session_.storage().write(PROPERTIES_WIDTH_KEY, std::to_string(width));
}

void MainWindow::tellOfFreshStart() {
  if (!session_.openedFreshProject()) return;
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Voltwick"),
                              QStringLiteral("Voltwick did not finish starting last time, so it opened a new project. "
                                             "Your projects are in My Projects."),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("freshStartNotice"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Opening the box this way returns at once instead of waiting for an answer, so the canvas goes
  // on painting. The box therefore has to live on the heap and delete itself when closed.
  box->open();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  session_.store().setApplyThemeHook(nullptr);
}

// First runs in the constructor, before the canvas exists, and later through the store's hook. The
// name is kept in theme_ so that the constructor can hand it to the canvas once that is made.
void MainWindow::applyTheme(std::string_view theme) {
  // Setting the same sheet again would restyle every widget for nothing.
  if (theme == theme_ && !styleSheet().isEmpty()) return;
  theme_ = std::string(theme);
  setStyleSheet(ThemeStyle::styleSheet(theme));
  if (canvas_) canvas_->setTheme(theme_);
}

DialogFrame* MainWindow::openDialog() const {
  // Closed frames stay in the map for reuse, so being visible, not being present, marks the open
  // one.
  for (const auto& [kind, frame] : dialogs_)
    if (frame->isVisible()) return frame;
  return nullptr;
}

void MainWindow::openDialog(DialogKind kind) {
  // Looking up a new kind inserts a null entry, and the reference lets the assignment below fill
  // that same entry. Later openings find the frame there and skip building the body.
  DialogFrame*& frame = dialogs_[kind];
  if (!frame) {
    const DialogSpec& spec = dialogSpec(kind);
    // With the central widget as parent, the frame is freed along with it, and canvasKey can find
    // it among that widget's direct children.
    frame = new DialogFrame(QString::fromUtf8(spec.title), centralWidget(), spec.width);
    spec.buildBody(*frame, session_, centralWidget());
  }
  frame->open();
}

QImage MainWindow::canvasPicture() const {
  QImage picture(vw::CANVAS_WIDTH * 2, vw::CANVAS_HEIGHT * 2, QImage::Format_ARGB32_Premultiplied);
  // With the ratio at 2 the painter keeps using canvas coordinates while the image holds twice the
  // pixels each way: the point (100, 50) lands on pixel (200, 100). It must be set before the
  // painter starts on the image.
  picture.setDevicePixelRatio(2);
  // A new QImage has undefined contents, so it needs a background before anything is drawn on it.
  picture.fill(Qt::white);
  QPainter painter(&picture);
  vw::paintCanvasFrame(painter, canvas_->currentFrame());
  return picture;
}

void MainWindow::exportPicture() {
  const auto& s = session_.store().state();
  QString name = QStringLiteral("circuit.png");
  // The suggested name comes from the project and circuit names when both are found; otherwise it
  // stays circuit.png.
  if (const auto* project = s.activeProject())
    if (const auto* circuit = project->findCircuit(s.activeCircuitId.value_or("")))
      name = QString::fromStdString(vw::pictureFileName(project->name, circuit->name));
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Picture"),
                                              chooserFolder(session_.storage()) + QLatin1Char('/') + name,
                                              QStringLiteral("PNG image (*.png)"));
  rememberChosenFile(session_.storage(), path);
  if (path.isEmpty()) return;
  // A name typed as "lamp" becomes "lamp.png", while "lamp.PNG" is kept because the comparison
  // ignores case.
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (!canvasPicture().save(path, "PNG"))
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The picture could not be saved to %1.").arg(path));
}

QRect MainWindow::fittedGeometry(const QRect& wanted, const QMargins& frame, const QRect& available) {
  if (!available.isValid()) return wanted;
  const QRect outer = wanted.marginsAdded(frame);
  QRect fitted(outer.topLeft(), outer.size().boundedTo(available.size()));
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted.marginsRemoved(frame);
}

void MainWindow::fitToScreen() {
  const QScreen* where = screen();
  if (!where || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  fittedFrame_ = frame;
  const QRect fitted = fittedGeometry(geometry(), frame, where->availableGeometry());
  if (fitted.size() != size()) resize(fitted.size());
  // Before the window is shown the system chooses its place; afterwards it is only moved back inside.
  if (isVisible() && fitted.topLeft() != geometry().topLeft()) move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  QTimer::singleShot(0, this, &MainWindow::fitToNewFrame);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  fitToNewFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  fitToNewFrame();
}

void MainWindow::fitToNewFrame() {
  // The window manager frames the window after it is shown, and only then is the decorations' size
  // known: the window is fitted again with them, once; later moves and sizes are the user's.
  if (!isVisible() || !windowHandle() || windowHandle()->frameMargins() == fittedFrame_) return;
  fitToScreen();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  auto& store = session_.store();
  store.flushAutosave();
  if (!store.hasUnsavedWork()) {
    event->accept();
    return;
  }
  const auto& s = store.state();
  const vw::Project* project = s.activeProject();
  QMessageBox box(QMessageBox::Warning, tr("Voltwick"),
                  tr("Save the changes to \"%1\" before closing?").arg(project ? shownText(project->name) : tr("this project")),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName(QLatin1String(UNSAVED_QUESTION_NAME));
  box.setInformativeText(s.storage.writeError
                             ? tr("Your work could not be saved: %1").arg(qtext(*s.storage.writeError))
                             : tr("Auto-save is off, so changes that are not saved are lost when Voltwick closes."));
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      store.saveActiveCircuit();
      if (store.hasUnsavedWork()) {
        const auto& failed = store.state().storage.writeError;
        QMessageBox::warning(this, tr("Voltwick"),
                             tr("Your work could not be saved: %1").arg(failed ? qtext(*failed) : tr("unknown error")));
        event->ignore();
        return;
      }
      event->accept();
      return;
    case QMessageBox::Discard:
      event->accept();
      return;
    default:
      event->ignore();
      return;
  }
}

void MainWindow::bringToFront() {
  // Only a minimized window goes through showNormal, because calling it on a maximized one would
  // take away its maximized state.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}


// False means the key was not used, and eventFilter then goes on to its undo and redo checks or
// passes the event along. Shift is not among the modifiers that rule a key out, so Shift+R still
// rotates.
bool MainWindow::canvasKey(const QKeyEvent& key) {
  // Not while a dialog or a question is open, nor while a field or the sketch editor takes the keys.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (QApplication::activeModalWidget() || keepsPlainKeys(QApplication::focusWidget())) return false;
  // Frames are kept after they close, so each one is asked whether it is visible. One visible
  // frame is enough to leave the keys alone.
  for (const DialogFrame* frame : centralWidget()->findChildren<DialogFrame*>(Qt::FindDirectChildrenOnly))
    if (frame->isVisible()) return false;
  auto& store = session_.store();
  const auto selected = vw::app::selectedComponent(store.state());
  switch (key.key()) {
    case Qt::Key_Escape:
      // Escape is taken only while a wire is being drawn; at other times it goes on to whatever
      // else handles it.
      if (!canvas_->pendingWire()) return false;
      canvas_->cancelPendingWire();
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (!selected) return false;
      // Deletion goes through the toolbar, so the key and the toolbar share one path.
      toolbar_->deleteSelected();
      return true;
    case Qt::Key_R:
      if (!selected) return false;
      store.rotateComponent(selected->id);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (!selected) return false;
      const double step = vw::GRID_SIZE;
      // One press moves the part by one grid step along a single axis. Left gives (-step, 0), and
      // Up gives (0, -step) because y grows downward.
      const double dx = key.key() == Qt::Key_Left ? -step : key.key() == Qt::Key_Right ? step : 0;
      const double dy = key.key() == Qt::Key_Up ? -step : key.key() == Qt::Key_Down ? step : 0;
      store.endTransaction();  // each press is an undo step of its own
      store.moveComponent(selected->id, selected->x + dx, selected->y + dy);
      return true;
    }
    default:
      return false;
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The order of these tests matters: the cast to QWidget is valid only after isWidgetType has
  // passed. Comparing window() leaves out widgets in other top-level windows, such as message
  // boxes.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
    return QMainWindow::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // The canvas keys come first. They cannot take an undo or redo shortcut, since canvasKey turns
  // down any press with Ctrl held.
  if (canvasKey(*key)) return true;
  // A focused text or input control keeps its Ctrl keys, so Ctrl+Z there is left to the control
  // and does not undo a circuit edit.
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
