// The body of the Settings dialog: theme buttons, grid, speed, delete confirmation and auto-save.
#include "settingspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "appsession.h"
#include "sidecolumn.h"
#include "state/settings.h"
#include "themestyle.h"

namespace {

// Builds the settings controls and keeps them in step with the store. A user's click or choice
// goes to updateSettings() and changes no other control directly; the store's subscription then
// compares the settings before and after, and follow() writes the new values into the controls.
// The constructor makes the controls before it subscribes and calls follow(), which uses them
// without a null check.
QLabel* heading(const QString& t) {
  auto* l = new QLabel(t.toUpper());
  l->setObjectName(QStringLiteral("categoryHeading"));
  return l;
}

}  // namespace

SettingsPanel::SettingsPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto& store = session_.store();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* appearance = new QVBoxLayout;
  appearance->addWidget(heading(QStringLiteral("Appearance")));
  auto* themes = new QHBoxLayout;
  // THEMES and THEME_LABELS share one index, and follow() pairs themeButtons_[i] with THEMES[i],
  // so the buttons must be added in this order.
  for (size_t i = 0; i < vw::THEMES.size(); ++i) {
    auto* b = new QPushButton(qtext(vw::THEME_LABELS[i]));
    b->setObjectName(QStringLiteral("themeButton"));
    b->setAccessibleName(b->text());
    const std::string name(vw::THEMES[i]);
    // The name is captured by value because the click comes after this loop pass has ended; the
    // store is captured by reference and has to outlive the panel's connections.
    connect(b, &QPushButton::clicked, this, [&store, name] { store.updateSettings({.theme = name}); });
    themes->addWidget(b);
    themeButtons_.push_back(b);
  }
  appearance->addLayout(themes);
  column->addLayout(appearance);

  auto* simulation = new QVBoxLayout;
  simulation->addWidget(heading(QStringLiteral("Simulation")));
  grid_ = new QCheckBox(QStringLiteral("Show canvas grid"));
  connect(grid_, &QCheckBox::clicked, this, [&store](bool on) { store.updateSettings({.gridVisible = on}); });
  simulation->addWidget(grid_);
  auto* speedRow = new QHBoxLayout;
  speedRow->addWidget(new QLabel(QStringLiteral("Simulation speed")));
  speed_ = new QComboBox;
  speed_->setAccessibleName(QStringLiteral("Simulation speed"));
  for (const char* s : {"slow", "normal", "fast"}) {
    QString label = QString::fromLatin1(s);
    label[0] = label[0].toUpper();
    // The label "Slow" is for the eye; the lower-case "slow" goes in as item data, which is what
    // gets stored and looked up again.
    speed_->addItem(label, QString::fromLatin1(s));
  }
  // activated fires for a user's choice, not for setCurrentIndex(), so follow() does not write
  // back to the store.
  connect(speed_, &QComboBox::activated, this, [this, &store](int index) {
    store.updateSettings({.simSpeed = speed_->itemData(index).toString().toStdString()});
  });
  speedRow->addWidget(speed_);
  speedRow->addStretch(1);
  simulation->addLayout(speedRow);
  column->addLayout(simulation);

  auto* defaults = new QVBoxLayout;
  defaults->addWidget(heading(QStringLiteral("Project defaults")));
  confirm_ = new QCheckBox(QStringLiteral("Confirm before delete"));
  connect(confirm_, &QCheckBox::clicked, this, [&store](bool on) { store.updateSettings({.confirmBeforeDelete = on}); });
  defaults->addWidget(confirm_);
  autoSave_ = new QCheckBox(QStringLiteral("Auto-save"));
  connect(autoSave_, &QCheckBox::clicked, this, [&store](bool on) { store.updateSettings({.autoSaveEnabled = on}); });
  defaults->addWidget(autoSave_);
  column->addLayout(defaults);

  subscription_ = store.container().subscribe([this](const auto& next, const auto& previous) {
    if (next.settings.theme != previous.settings.theme || next.settings.gridVisible != previous.settings.gridVisible ||
        next.settings.simSpeed != previous.settings.simSpeed ||
        next.settings.confirmBeforeDelete != previous.settings.confirmBeforeDelete ||
        next.settings.autoSaveEnabled != previous.settings.autoSaveEnabled)
      follow();
  });
  follow();
}

void SettingsPanel::follow() {
  const vw::Settings& s = session_.store().state().settings;
  for (size_t i = 0; i < themeButtons_.size(); ++i)
    ThemeStyle::setSelected(themeButtons_[i], s.theme == vw::THEMES[i]);
  // setChecked() does not emit clicked, so showing a stored value does not send it back to the
  // store.
  grid_->setChecked(s.gridVisible);
  // A stored speed that matches no item gives -1, which leaves the box without a choice.
  speed_->setCurrentIndex(speed_->findData(QString::fromStdString(s.simSpeed)));
  confirm_->setChecked(s.confirmBeforeDelete);
  autoSave_->setChecked(s.autoSaveEnabled);
}
