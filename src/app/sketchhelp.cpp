// Sketch help: the statements and calls a sketch can use, each with a short example, and where the
// simulated board differs from a real ESP32, in a dialog over the window.
#include "sketchhelp.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialogframe.h"
#include "runtime/sketch_help.h"
#include "sidecolumn.h"

namespace {

constexpr int HELP_WIDTH = 560;
const char* const HELP_FRAME = "sketchHelp";

// A text of the help's table, translated as the window's own texts are.
QString helpText(std::string_view text) {
  return QCoreApplication::translate("SketchHelp", std::string(text).c_str());
}

QLabel* plain(const QString& text, const char* name) {
  auto* l = new QLabel(text);
  l->setObjectName(QLatin1String(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

QLabel* heading(const QString& text) {
  auto* l = new QLabel(text.toUpper());
  l->setObjectName(QStringLiteral("categoryHeading"));
  l->setAccessibleName(text);
  return l;
}

// One statement or call: how it is written, what it does, its example and what that prints, and
// where a real ESP32 differs.
void addEntry(QVBoxLayout* column, const vw::SketchHelpEntry& entry) {
  auto* box = new QVBoxLayout;
  box->setSpacing(4);
  const QString title = qtext(entry.title);
  QLabel* titleLabel = plain(title, "sketchHelpTitle");
  // Tab goes from entry to entry, so the help reads from the keyboard too.
  titleLabel->setFocusPolicy(Qt::TabFocus);
  titleLabel->setAccessibleName(title);
  titleLabel->setAccessibleDescription(helpText(entry.description));
  box->addWidget(titleLabel);
  if (!entry.description.empty()) box->addWidget(plain(helpText(entry.description), "sketchHelpDescription"));
  if (!entry.example.empty()) {
    QLabel* example = plain(qtext(entry.example), "sketchHelpExample");
    example->setWordWrap(false);
    example->setAccessibleName(QCoreApplication::translate("SketchHelp", "Example: %1").arg(title));
    box->addWidget(example);
  }
  if (!entry.output.empty()) {
    QString shown = qtext(entry.output);
    shown.replace(QLatin1Char('\n'), QStringLiteral(", "));
    box->addWidget(plain(QCoreApplication::translate("SketchHelp", "Prints: %1").arg(shown), "sketchHelpOutput"));
  }
  if (!entry.realBoard.empty()) {
    QLabel* note = plain(QCoreApplication::translate("SketchHelp", "Real ESP32: %1").arg(helpText(entry.realBoard)),
                         "sketchHelpNote");
    box->addWidget(note);
  }
  column->addLayout(box);
}

QString helpStyleSheet() {
  const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  // The example and note boxes keep their colours in every theme, as the window's fields do.
  return QStringLiteral(
             "QLabel#sketchHelpTitle { font-family: '%1'; font-size: 13px; font-weight: 600; }\n"
             "QLabel#sketchHelpDescription, QLabel#sketchHelpIntro { font-size: 13px; }\n"
             "QLabel#sketchHelpExample { background: #101828; color: #e5e7eb; border-radius: 4px; padding: 6px 8px;"
             " font-family: '%1'; font-size: 12px; }\n"
             "QLabel#sketchHelpOutput { font-size: 12px; font-style: italic; }\n"
             "QLabel#sketchHelpNote { background: #fffbeb; color: #7a3000; border: 1px solid #fee685;"
             " border-radius: 4px; padding: 6px 8px; font-size: 12px; }\n")
      .arg(mono);
}

}  // namespace

SketchHelpView::SketchHelpView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sketchHelpView"));
  setAccessibleName(tr("Sketch help"));
  setStyleSheet(helpStyleSheet());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(plain(tr("A sketch is written in a small Arduino-style C. These are the statements and calls it "
                             "can use, each with a short example. Where the simulated board differs from a real "
                             "ESP32 on purpose, a note says so."),
                          "sketchHelpIntro"));
  column->addWidget(heading(tr("Statements")));
  for (const vw::SketchHelpEntry& entry : vw::sketchStatementHelp()) addEntry(column, entry);
  for (const vw::SketchHelpSection& section : vw::sketchCallHelp()) {
    column->addWidget(heading(helpText(section.heading)));
    for (const vw::SketchHelpTopic& topic : section.topics) {
      if (topic.entry) addEntry(column, *topic.entry);
      else column->addWidget(plain(QString::fromStdString(topic.name), "sketchHelpTitle"));
    }
  }
  column->addWidget(heading(tr("Not simulated")));
  for (QLabel* title : findChildren<QLabel*>(QStringLiteral("sketchHelpTitle"))) title->installEventFilter(this);
  for (std::string_view line : vw::sketchNotSimulated()) {
    column->addWidget(plain(QStringLiteral("• ") + helpText(line), "sketchHelpDescription"));
  }
}

bool SketchHelpView::eventFilter(QObject* watched, QEvent* event) {
  // An entry reached with Tab scrolls into view, with the lines under its title.
  if (event->type() == QEvent::FocusIn) {
    auto* title = static_cast<QWidget*>(watched);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(w)) {
        area->ensureWidgetVisible(title, 0, 120);
        break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

DialogFrame* openSketchHelp(QWidget* from) {
  auto* main = qobject_cast<QMainWindow*>(from->window());
  QWidget* host = main && main->centralWidget() ? main->centralWidget() : from->window();
  auto* frame = host->findChild<DialogFrame*>(QLatin1String(HELP_FRAME), Qt::FindDirectChildrenOnly);
  if (!frame) {
    frame = new DialogFrame(QCoreApplication::translate("SketchHelp", "Sketch help"), host, HELP_WIDTH);
    frame->setObjectName(QLatin1String(HELP_FRAME));
    frame->panel()->setFixedHeight(std::max(320, std::min(640, host->height() * 85 / 100)));
    frame->body()->addWidget(new SketchHelpView);
  }
  frame->open();
  return frame;
}

QLabel* newSketchHelpLine() {
  const QString link = QCoreApplication::translate("SketchHelp", "Sketch help");
  auto* l = new QLabel(
      QCoreApplication::translate(
          "SketchHelp",
          "Runs live: setup() once, then loop() repeatedly. Supports pinMode/digitalWrite/ digitalRead/analogRead/"
          "analogWrite/delay/millis/Serial and, if wired to an OLED’s SCL/SDA pins, display.* calls. See %1 for "
          "supported syntax.")
          .arg(QStringLiteral("<a href=\"#sketch-help\" style=\"color: #3b82f6;\">%1</a>").arg(link.toHtmlEscaped())));
  l->setObjectName(QStringLiteral("helpText"));
  l->setTextFormat(Qt::RichText);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  l->setFocusPolicy(Qt::TabFocus);
  l->setAccessibleName(QCoreApplication::translate("SketchHelp", "Sketch help: the statements and calls a sketch can use"));
  QObject::connect(l, &QLabel::linkActivated, l, [l] { openSketchHelp(l); });
  return l;
}
