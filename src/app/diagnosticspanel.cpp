// The body of the Diagnostics dialog: the findings of the editor's circuit, kept current while the dialog shows.
#include "diagnosticspanel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistantrequestview.h"
#include "sidecolumn.h"

namespace {

struct SeverityLook {
  const char* severity;
  const char* icon;
  const char* background;
  const char* text;
};

constexpr SeverityLook LOOKS[] = {
    {"error", "⛔", "#fef2f2", "#9f0712"},
    {"warning", "⚠️", "#fffbeb", "#973c00"},
    {"info", "ℹ️", "#eff6ff", "#193cb8"},
};

const SeverityLook& lookOf(const std::string& severity) {
  for (const auto& look : LOOKS)
    if (severity == look.severity) return look;
  return LOOKS[2];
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
  list_->setWordWrap(true);
  list_->setSpacing(3);
  list_->setMaximumHeight(360);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setObjectName(QStringLiteral("findings"));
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

  subscription_ = session_.store().container().subscribe([this](const auto& next, const auto& previous) {
    if (isVisible() && (next.components != previous.components || next.wires != previous.wires ||
                        next.editor.solveResult != previous.editor.solveResult))
      recompute();
  });
  recompute();
}

void DiagnosticsPanel::showEvent(QShowEvent* event) {
  recompute();
  QWidget::showEvent(event);
}

void DiagnosticsPanel::recompute() {
  const auto& s = session_.store().state();
  const auto graph = vw::buildGraph(s.circuit());
  auto findings = vw::computeDiagnostics(graph, vw::app::editorSolveResult(s).get());
  empty_->setVisible(findings.empty());
  list_->setVisible(!findings.empty());
  if (findings == findings_ && list_->count() == static_cast<int>(findings.size())) return;
  findings_ = std::move(findings);
  list_->clear();
  for (const auto& finding : findings_) {
    const auto& look = lookOf(finding.severity);
    auto* item = new QListWidgetItem(QStringLiteral("%1  %2").arg(QString::fromUtf8(look.icon), qtext(finding.message)));
    item->setData(Qt::UserRole, qtext(finding.id));
    item->setData(Qt::AccessibleDescriptionRole, qtext(finding.severity));
    item->setBackground(QColor(QLatin1String(look.background)));
    item->setForeground(QColor(QLatin1String(look.text)));
    if (!finding.componentIds.empty()) item->setToolTip(QStringLiteral("Click to select the part on the canvas"));
    list_->addItem(item);
  }
}
