// The circuit tabs bar: one tab per circuit of the open project, and "+" to add one.
#include "circuittabsbar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "appsession.h"
#include "circuittab.h"
#include "confirmdelete.h"
#include "showntext.h"

// Keeps a row of tabs in step with the circuits of the open project. A change of the projects, the
// active project or the active circuit in the store runs follow, which fits the number of tabs to
// the circuits and refills each one. Clicks, renames and the "+" go to the store as actions, and
// their effect comes back through the subscription instead of being drawn directly.
CircuitTabsBar::CircuitTabsBar(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("tabsBar"));
  setAttribute(Qt::WA_StyledBackground);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 4, 12, 4);
  row_->setSpacing(4);
  add_ = new QToolButton;
  add_->setObjectName(QStringLiteral("addCircuit"));
  add_->setText(QStringLiteral("+"));
  add_->setAccessibleName(QStringLiteral("Add circuit"));
  add_->setToolTip(QStringLiteral("Add circuit"));
  connect(add_, &QToolButton::clicked, this, [this] { session_.store().addCircuit(); });
  row_->addWidget(add_);
  row_->addStretch(1);
  subscription_ = session_.store().container().subscribe([this](const auto& next, const auto& previous) {
    if (next.projects != previous.projects || next.activeProjectId != previous.activeProjectId ||
        next.activeCircuitId != previous.activeCircuitId)
      follow();
  });
  follow();
}

// Tabs are kept and refilled in place, so that a tab's second click of a double click
// still lands on the tab that the first click switched to.
void CircuitTabsBar::follow() {
  const auto& s = session_.store().state();
  const auto* project = s.activeProject();
  setVisible(project != nullptr);
  if (!project) return;
  const size_t count = project->circuits.size();
  while (tabs_.size() < count) {
    auto* tab = new CircuitTab(this);
    connect(tab, &CircuitTab::clicked, this,
            [this](const QString& id) { session_.store().switchCircuit(id.toStdString()); });
    connect(tab, &CircuitTab::renamed, this, [this](const QString& id, const QString& name) {
      session_.store().renameCircuit(id.toStdString(), name.toStdString());
    });
    connect(tab, &CircuitTab::deleteRequested, this, &CircuitTabsBar::deleteCircuit);
    row_->insertWidget(static_cast<int>(tabs_.size()), tab);
    tabs_.push_back(tab);
  }
  while (tabs_.size() > count) {
    tabs_.back()->hide();
    tabs_.back()->deleteLater();
    tabs_.pop_back();
  }
  for (size_t i = 0; i < count; ++i) {
    const auto& circuit = project->circuits[i];
    tabs_[i]->showCircuit(QString::fromStdString(circuit.id), shownText(circuit.name),
                   s.activeCircuitId && *s.activeCircuitId == circuit.id, count > 1);
  }
}

void CircuitTabsBar::deleteCircuit(const QString& circuitId) {
  const auto* project = session_.store().state().activeProject();
  if (!project) return;
  const auto* circuit = project->findCircuit(circuitId.toStdString());
  if (!circuit) return;
  const QString message = QStringLiteral("Delete circuit \"%1\"?").arg(shownText(circuit->name));
  if (confirmDeleteIfNeeded(window(), session_.store().state().settings.confirmBeforeDelete, message))
    session_.store().deleteCircuit(circuitId.toStdString());
}
