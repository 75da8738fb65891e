// The scope strip under the canvas: the circuit's traces over the time travel history, their menus and their export.
#include "scopestrip.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "appsession.h"
#include "circuitcanvas.h"
#include "model/catalogue.h"
#include "readingtip.h"
#include "scope_painter.h"
#include "showntext.h"
#include "state/shown_moment.h"

namespace {

// Parts outside every solver family have no current or voltage to trace, so both the canvas menu
// and the panel button leave them out.
bool hasReading(const vw::Component& c) { return vw::solverFamilyOf(c.type) != vw::SolverFamily::None; }

// Adds an action that puts the trace on the scope; disabled when it is there or the scope is full.
void addTraceAction(QMenu& menu, AppSession& session, const QString& text, const vw::ScopeTrace& trace) {
  auto* action = menu.addAction(text);
  const auto& traces = *session.store().state().scope;
  // The check uses the scope as it is when the action is added, so a menu has to be filled afresh
  // each time it opens.
  action->setEnabled(traces.size() < vw::SCOPE_TRACE_LIMIT &&
                     std::find(traces.begin(), traces.end(), trace) == traces.end());
  // The trace is captured by value because callers pass temporaries. With the menu as context, the
  // connection ends when the menu is destroyed.
  QObject::connect(action, &QAction::triggered, &menu, [&session, trace] { session.store().addScopeTrace(trace); });
}

// The file name the exports suggest: the circuit's name, or "scope".
QString suggestedPath(AppSession& session, const QString& extension, QStandardPaths::StandardLocation where) {
  const auto& s = session.store().state();
  QString name = QStringLiteral("scope");
  if (const auto* project = s.activeProject())
    if (const auto* circuit = project->findCircuit(s.activeCircuitId.value_or("")))
      name = shownText(circuit->name) + QStringLiteral(" scope");
  return QStandardPaths::writableLocation(where) + QLatin1Char('/') + name + extension;
}

}  // namespace

ScopeView::ScopeView(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("scopeView"));
  setFixedHeight(ScopeStrip::PLOT_HEIGHT);
  // Qt does not clear the background before a paint event under this attribute, so paintScope has
  // to cover the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("Scope"));
}

// Stores the frame and schedules a repaint. The same frame then serves the context menu and both
// exports, so they match what is on screen.
void ScopeView::setFrame(vw::ScopeFrame frame) {
  frame_ = std::move(frame);
  QWidget::update();
}

void ScopeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  vw::paintScope(painter, rect(), frame_);
}

void ScopeView::contextMenuEvent(QContextMenuEvent* event) {
  const auto lane = vw::scopeLaneAt(rect(), frame_.samples.series.size(), event->pos());
  if (!lane) return;
  const vw::ScopeSeries& series = frame_.samples.series[*lane];
  QMenu menu(this);
  const vw::ScopeTrace trace = series.trace;
  connect(menu.addAction(QStringLiteral("Remove %1 from Scope").arg(shownText(series.name))),
          &QAction::triggered, this, [this, trace] { session_.store().removeScopeTrace(trace); });
  menu.exec(event->globalPos());
}

ScopeStrip::ScopeStrip(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("scopeStrip"));
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 8);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Scope"));
  title->setObjectName(QStringLiteral("scopeTitle"));
  header->addWidget(title);
  auto* hint = new QLabel(QStringLiteral("Right-click a trace to remove it"));
  hint->setObjectName(QStringLiteral("muted"));
  header->addWidget(hint);
  header->addStretch(1);
  auto* png = new QPushButton(QStringLiteral("Export PNG…"));
  png->setObjectName(QStringLiteral("preset"));
  connect(png, &QPushButton::clicked, this, &ScopeStrip::exportPicture);
  header->addWidget(png);
  auto* csv = new QPushButton(QStringLiteral("Export CSV…"));
  csv->setObjectName(QStringLiteral("preset"));
  connect(csv, &QPushButton::clicked, this, &ScopeStrip::exportCsv);
  header->addWidget(csv);
  column->addLayout(header);
  view_ = new ScopeView(session_);
  column->addWidget(view_);
  hide();
  // Most store changes do not touch the plot, so resampling is limited to changes of the traces or
  // theme, and of the components while there is at least one trace.
  storeSubscription_ = session_.store().container().subscribe([this](const vw::AppState& next, const vw::AppState& previous) {
    if (next.scope != previous.scope || next.settings.theme != previous.settings.theme ||
        (!next.scope->empty() && next.components != previous.components))
      update();
  });
  // Each history change may add a snapshot or move the cursor, so there is no filter here.
  historySubscription_ = session_.history().container().subscribe([this](const auto&, const auto&) { update(); });
  update();
}

// The callbacks capture this and must not outlive the strip.
ScopeStrip::~ScopeStrip() {
  storeSubscription_.unsubscribe();
  historySubscription_.unsubscribe();
}

void ScopeStrip::update() {
  const auto& s = session_.store().state();
  if (s.scope->empty()) {
    hide();
    view_->setFrame({});
    return;
  }
  const vw::HistoryState& history = session_.history().state();
  const vw::ShownMoment moment = vw::shownMoment(s, history);
  vw::ScopeFrame frame;
  frame.samples = vw::sampleScope(s.circuit(), *history.snapshots);
  frame.cursor = moment.snapshotIndex;
  frame.shownValues = vw::shownTraceValues(moment, *s.scope);
  frame.theme = s.settings.theme;
  view_->setFrame(std::move(frame));
  show();
}

QImage ScopeStrip::picture() const {
  const QSize size(view_->width(), view_->height());
  // Twice the view's size in pixels with a device pixel ratio of 2, so painting still uses the
  // view's coordinates. A view of 600 by 150 gives an image of 1200 by 300 with the same layout.
  QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  // A new QImage holds uninitialised pixels, so it is filled before painting.
  image.fill(Qt::white);
  QPainter painter(&image);
  vw::paintScope(painter, QRectF(QPointF(0, 0), QSizeF(size)), view_->frame());
  return image;
}

void ScopeStrip::exportPicture() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Scope Picture"),
                                              suggestedPath(session_, QStringLiteral(".png"), QStandardPaths::PicturesLocation),
                                              QStringLiteral("PNG image (*.png)"));
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (!picture().save(path, "PNG"))
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The picture could not be saved to %1.").arg(path));
}

void ScopeStrip::exportCsv() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Scope Samples"),
                                              suggestedPath(session_, QStringLiteral(".csv"), QStandardPaths::DocumentsLocation),
                                              QStringLiteral("CSV file (*.csv)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
  // Takes the samples after the dialog has closed, so updates that arrived while it was open are
  // included.
  const std::string text = vw::scopeCsv(view_->frame().samples);
  QFile file(path);
  // A short write counts as a failure. QFile buffers its output, so flush() is checked as well: an
  // error such as a full disk may show only there.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush())
    QMessageBox::warning(this, QStringLiteral("Voltwick"), QStringLiteral("The samples could not be saved to %1.").arg(path));
}

// Must be called for the canvas menu to work. Until then canvas_ matches no watched object that
// sends context menu events here.
void ScopeStrip::attachCanvas(CircuitCanvas* canvas) {
  canvas_ = canvas;
  canvas->installEventFilter(this);
}

bool ScopeStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canvas_ || event->type() != QEvent::ContextMenu) return QWidget::eventFilter(watched, event);
  auto* menuEvent = static_cast<QContextMenuEvent*>(event);
  const auto& components = *session_.store().state().components;
  const auto target = canvasTargetAt(components, canvas_->toCanvas(menuEvent->pos()));
  if (!target) return true;
  QMenu menu(canvas_);
  if (target->pin) {
    addTraceAction(menu, session_, QStringLiteral("Add %1 to Scope").arg(shownText(*target->pin)),
                   {target->componentId, vw::ScopeQuantity::Voltage, target->pin});
  } else {
    const auto it = std::find_if(components.begin(), components.end(),
                                 [&](const auto& c) { return c->id == target->componentId; });
    if (it == components.end() || !hasReading(**it)) return true;
    addTraceAction(menu, session_, QStringLiteral("Add Current to Scope"),
                   {target->componentId, vw::ScopeQuantity::Current, std::nullopt});
    addTraceAction(menu, session_, QStringLiteral("Add Voltage to Scope"),
                   {target->componentId, vw::ScopeQuantity::Voltage, std::nullopt});
  }
  if (session_.store().state().scope->size() >= vw::SCOPE_TRACE_LIMIT)
    menu.addAction(QStringLiteral("The scope holds four traces"))->setEnabled(false);
  menu.exec(menuEvent->globalPos());
  return true;
}

// Returns null for a part without a reading, so the caller has to check. The button has no parent
// yet and belongs to the caller until it is placed in a layout or given one.
QPushButton* newAddToScopeButton(AppSession& session, const vw::Component& component) {
  if (!hasReading(component)) return nullptr;
  auto* button = new QPushButton(QStringLiteral("Add to Scope"));
  button->setObjectName(QStringLiteral("addToScope"));
  auto* menu = new QMenu(button);
  const std::string id = component.id;
  // Refilled on each opening so that the entries are enabled or disabled by the current scope. The
  // id is a copy, since the component passed in may be gone by then, but the session must outlive
  // the menu.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &session, id] {
    menu->clear();
    addTraceAction(*menu, session, QStringLiteral("Current"), {id, vw::ScopeQuantity::Current, std::nullopt});
    addTraceAction(*menu, session, QStringLiteral("Voltage"), {id, vw::ScopeQuantity::Voltage, std::nullopt});
  });
  button->setMenu(menu);
  return button;
}
