// The body of the Diagnostics dialog: the findings of the editor's circuit, kept current while the dialog shows.
#include "diagnosticspanel.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistantrequestview.h"
#include "showntext.h"
#include "sidecolumn.h"

namespace {

// Room between rows, and around them, in the list.
constexpr int ROW_SPACING = 3;

// The icon before a finding of each severity; the theme sheet colours its row by the same severity.
QString iconOf(const std::string& severity) {
  if (severity == "error") return QStringLiteral("⛔");
  if (severity == "warning") return QStringLiteral("⚠");
  return QStringLiteral("ℹ");
}

}  // namespace

DiagnosticsPanel::DiagnosticsPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  empty_ = new QLabel(QStringLiteral("No issues detected."));
  empty_->setObjectName(QStringLiteral("noIssues"));
  column->addWidget(empty_);
  list_ = new QListWidget;
  list_->setAccessibleName(QStringLiteral("Findings"));
  list_->setSpacing(ROW_SPACING);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);  // no focus frame over the first row's colour
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setObjectName(QStringLiteral("findings"));
  list_->viewport()->installEventFilter(this);
  // A finding shows the learner the first part it names.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const size_t index = static_cast<size_t>(list_->row(item));
    if (index < findings_.size() && !findings_[index].componentIds.empty())
      session_.store().selectComponent(findings_[index].componentIds.front());
  });
  column->addWidget(list_);
  footer_ = new QVBoxLayout;
  footer_->addWidget(newDiagnosisExplainer(session_, [this] { return findings_; }));
  column->addLayout(footer_);
  column->addStretch(1);

  subscription_ = session_.store().container().subscribe([this](const auto& next, const auto& previous) {
    if (isVisible() && (next.components != previous.components || next.wires != previous.wires ||
                        next.editor.solveResult != previous.editor.solveResult))
      recompute();
  });
  recompute();
}

QLabel* DiagnosticsPanel::rowBox(int index) const {
  return index >= 0 && index < list_->count() ? qobject_cast<QLabel*>(list_->itemWidget(list_->item(index))) : nullptr;
}

void DiagnosticsPanel::showEvent(QShowEvent* event) {
  recompute();
  QWidget::showEvent(event);
  fitRows();
}

bool DiagnosticsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) fitRows();
  return QWidget::eventFilter(watched, event);
}

void DiagnosticsPanel::recompute() {
  const auto& s = session_.store().state();
  const auto graph = vw::buildGraph(s.circuit());
  auto findings = vw::findingsToShow(vw::computeDiagnostics(graph, vw::app::editorSolveResult(s).get()));
  empty_->setVisible(findings.empty());
  list_->setVisible(!findings.empty());
  if (findings == findings_ && list_->count() == static_cast<int>(findings.size())) return;
  findings_ = std::move(findings);
  list_->clear();
  for (const auto& finding : findings_) {
    // A message naming a part by a long id or label is shown with its start and end.
    const QString text = iconOf(finding.severity) + QLatin1Char(' ') + shownMessage(finding.message);
    // The item carries the text for readers of the list; the box over it shows it whole.
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, qtext(finding.id));
    item->setData(Qt::AccessibleDescriptionRole, qtext(finding.severity));
    list_->addItem(item);
    auto* box = new QLabel(text);
    box->setObjectName(QStringLiteral("findingRow"));
    box->setProperty("severity", qtext(finding.severity));
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click reaches the list, which selects the part
    if (!finding.componentIds.empty()) box->setToolTip(QStringLiteral("Click to select the part on the canvas"));
    list_->setItemWidget(item, box);
  }
  fitRows();
}

void DiagnosticsPanel::fitRows() {
  const int width = list_->viewport()->width() - 2 * ROW_SPACING;
  if (width <= 0) return;
  int rows = 0;  // the list pads each row with the spacing on every side
  for (int i = 0; i < list_->count(); ++i) {
    QLabel* box = rowBox(i);
    if (!box) return;  // a row still being added: the next fit sees it whole
    const int height = box->heightForWidth(width);
    list_->item(i)->setSizeHint(QSize(width, height));
    rows += height + 2 * ROW_SPACING;
  }
  // The list is as tall as its rows; the dialog scrolls when they and the explanation are too tall for it.
  list_->setFixedHeight(rows + 2 * list_->frameWidth());
}
