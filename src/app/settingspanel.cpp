// The body of the Settings dialog: theme buttons, grid, speed, delete confirmation, auto-save and the assistant service.
#include "settingspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "appsession.h"
#include "qthttptransport.h"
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

QString SettingsPanel::stepsPerSecond(const char* simSpeed) {
  const double period = vw::tickPeriodMs(simSpeed).value_or(0);
  return period > 0 ? QString::number(1000 / period) : QStringLiteral("?");
}

SettingsPanel::SettingsPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto& store = session_.store();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* appearance = new QVBoxLayout;
  appearance->addWidget(heading(QStringLiteral("Appearance")));
  auto* themes = new QHBoxLayout;
  for (size_t i = 0; i < vw::THEMES.size(); ++i) {
    auto* b = new QPushButton(qtext(vw::THEME_LABELS[i]));
    b->setObjectName(QStringLiteral("themeButton"));
    b->setAccessibleName(b->text());
    const std::string name(vw::THEMES[i]);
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
  // Named for what the speed does: how many steps a second the circuit is solved and each sketch
  // runs. A sketch's time passes as the clock's whatever the speed, so no blink gets faster.
  speed_->setToolTip(tr("Steps a second: each step solves the circuit and runs every sketch once. A sketch's "
                        "millis() and delay() keep real time at every speed."));
  speed_->setAccessibleDescription(speed_->toolTip());
  for (const auto& [name, label] : {std::pair{"slow", tr("Slow (%1 steps/s)")}, std::pair{"normal", tr("Normal (%1 steps/s)")},
                                    std::pair{"fast", tr("Fast (%1 steps/s)")}}) {
    speed_->addItem(label.arg(stepsPerSecond(name)), QString::fromLatin1(name));
  }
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

  // Where the assistant's requests go. Empty: the service that comes with the program. Only an
  // address the learner typed is used, and only a safe one (see checkServiceAddress).
  auto* assistant = new QVBoxLayout;
  assistant->addWidget(heading(tr("Assistant service")));
  service_ = new QLineEdit;
  service_->setAccessibleName(tr("Assistant service"));
  service_->setPlaceholderText(tr("Empty: the assistant that comes with Voltwick"));
  service_->setToolTip(tr("An https:// address, or http:// on this computer (127.0.0.1, localhost or [::1])"));
  connect(service_, &QLineEdit::textEdited, this, [this, &store](const QString& text) {
    judgeService();
    store.updateSettings({.assistantService = text.toStdString()});
  });
  assistant->addWidget(service_);
  serviceNote_ = new QLabel;
  serviceNote_->setObjectName(QStringLiteral("settingsRefusal"));
  serviceNote_->setAccessibleName(tr("Assistant service note"));
  serviceNote_->setWordWrap(true);
  serviceNote_->setStyleSheet(QStringLiteral("color: #e7000b; font-size: 12px;"));
  assistant->addWidget(serviceNote_);
  column->addLayout(assistant);

  subscription_ = store.container().subscribe([this](const auto& next, const auto& previous) {
    if (next.settings.theme != previous.settings.theme || next.settings.gridVisible != previous.settings.gridVisible ||
        next.settings.simSpeed != previous.settings.simSpeed ||
        next.settings.confirmBeforeDelete != previous.settings.confirmBeforeDelete ||
        next.settings.autoSaveEnabled != previous.settings.autoSaveEnabled ||
        next.settings.assistantService != previous.settings.assistantService)
      follow();
  });
  follow();
}

void SettingsPanel::follow() {
  const vw::Settings& s = session_.store().state().settings;
  for (size_t i = 0; i < themeButtons_.size(); ++i)
    ThemeStyle::setSelected(themeButtons_[i], s.theme == vw::THEMES[i]);
  grid_->setChecked(s.gridVisible);
  speed_->setCurrentIndex(speed_->findData(QString::fromStdString(s.simSpeed)));
  confirm_->setChecked(s.confirmBeforeDelete);
  autoSave_->setChecked(s.autoSaveEnabled);
  const QString service = QString::fromStdString(s.assistantService);
  if (service_->text() != service) service_->setText(service);
  judgeService();
}

void SettingsPanel::judgeService() {
  const QString why = refusal(checkServiceAddress(service_->text()));
  serviceNote_->setText(why);
  serviceNote_->setVisible(!why.isEmpty());
}

QString SettingsPanel::refusal(const ServiceAddress& address) {
  using Verdict = ServiceAddress::Verdict;
  const QString instead = tr("The assistant that comes with Voltwick answers instead.");
  switch (address.verdict) {
    case Verdict::Bundled:
    case Verdict::Used:
      return {};
    case Verdict::NotAnAddress:
      return tr("Not used: this is not a web address. Write it as https://host or http://127.0.0.1:PORT.") + QLatin1Char(' ') +
             instead;
    case Verdict::OtherScheme:
      return tr("Not used: the address must begin with https:// (or http:// for this computer).") + QLatin1Char(' ') +
             instead;
    case Verdict::PlainHttpElsewhere:
      return tr("Not used: plain http:// would send your circuits unprotected across the network. Use https://, "
                "or http:// only for this computer (127.0.0.1, localhost or [::1]).") +
             QLatin1Char(' ') + instead;
    case Verdict::Credentials:
      return tr("Not used: the address must not hold a user name or password.") + QLatin1Char(' ') + instead;
    case Verdict::QueryOrFragment:
      return tr("Not used: the address must not end in a \"?\" query or a \"#\" part.") + QLatin1Char(' ') + instead;
  }
  return {};
}
