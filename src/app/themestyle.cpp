// The style sheet that gives every themed surface of the window its theme's colours.
#include "themestyle.h"

#include <QStyle>
#include <QWidget>

#include "sidecolumn.h"
#include "palette.h"

namespace {

// Buttons, fields and tiles keep their light look in every theme; the centre behind the canvas is always light grey.
constexpr const char* FIXED = R"(
QWidget#centre { background: #f3f4f6; }
QPushButton, QToolButton#tabClose, QToolButton#addCircuit {
  background: #ffffff; color: #171717; border: 1px solid #d1d5db; border-radius: 6px;
  padding: 4px 12px; font-size: 14px;
}
QPushButton:hover { background: #f9fafb; }
QPushButton:pressed { background: #f3f4f6; }
QPushButton:disabled { color: rgba(23, 23, 23, 0.4); border-color: rgba(209, 213, 219, 0.4); background: rgba(255, 255, 255, 0.4); }
QPushButton#deleteButton { color: #dc2626; }
QPushButton#deleteButton:disabled { color: rgba(220, 38, 38, 0.4); }
#toolbar QPushButton { padding: 4px 5px; font-size: 13px; }
QPushButton#preset { padding: 2px 6px; font-size: 12px; }
QLineEdit, QPlainTextEdit, QComboBox {
  background: #ffffff; color: #171717; border: 1px solid #d1d5db; border-radius: 4px; padding: 2px 4px;
}
QComboBox QAbstractItemView { background: #ffffff; color: #171717; }
QLabel#paletteTile {
  background: #ffffff; color: #171717; border: 1px solid #d1d5db; border-radius: 6px;
  padding: 8px 12px; font-size: 14px;
}
QLabel#paletteTile:hover { border-color: #9ca3af; }
QLabel#categoryHeading { color: #9ca3af; font-size: 12px; font-weight: 600; letter-spacing: 1px; }
QLabel#muted, QLabel#statusText { color: #6b7280; font-size: 12px; }
QLabel#statusText[unsaved="true"] { color: #c2410c; }
QLabel#helpText { color: #6b7280; font-size: 11px; font-style: italic; }
QLabel#errorNote { color: #dc2626; font-size: 12px; }
QWidget#separator { background: #d1d5db; }
QWidget#tab { border: 1px solid transparent; border-radius: 6px; }
QWidget#tab:hover { background: #e5e7eb; }
QWidget#tab QLabel { color: #6b7280; font-size: 12px; }
QToolButton#tabClose { border: none; background: transparent; color: #9ca3af; padding: 0 2px; }
QToolButton#tabClose:hover { color: #dc2626; }
QToolButton#addCircuit { padding: 0 8px; }
QLineEdit#tabNameField { font-size: 12px; }
QPushButton#themeButton { font-size: 12px; }
QPlainTextEdit#serialAtPoint { background: #101828; color: #e5e7eb; font-size: 12px; }
QLabel#timeTravelNote { color: #6a7282; font-size: 12px; }
QLabel#noIssues { color: #008236; }
QLabel#emptyCanvasHint { color: #6b7280; font-size: 14px; background: transparent; }
QLabel#zoomLevel {
  color: #4b5563; background: rgba(255, 255, 255, 0.85); border: 1px solid #d1d5db; border-radius: 4px;
  padding: 1px 6px; font-size: 12px;
}
QSplitter#workspaceSplitter::handle { background: transparent; }
QSplitter#workspaceSplitter::handle:hover { background: #d1d5db; }
QFrame#exampleRow { border: 1px solid #e5e7eb; border-radius: 6px; }
QLabel#examplePicture { border: 1px solid #e5e7eb; background: #ffffff; }
QLabel#examplesHeading { font-size: 14px; font-weight: 600; }
QLabel#exampleName { font-size: 14px; font-weight: 600; }
QLabel#exampleDescription { font-size: 12px; }
QListWidget#findings { background: transparent; border: none; font-size: 13px; }
QLabel#assistError { color: #e40014; font-size: 13px; }
QLabel#assistAnswer {
  background: white; color: #1e2939; border: 1px solid #d1d5dc; border-radius: 4px; padding: 8px; font-size: 13px;
}
QLabel#assistError[compact="true"], QLabel#assistAnswer[compact="true"] { font-size: 11px; }
QPushButton[compact="true"], QPushButton#chatClear { font-size: 11px; }
QLabel#assistNote { color: #6a7282; font-size: 12px; }
QLabel#assistNote[status="true"] { font-size: 13px; }
QLabel#assistNote[italic="true"] { font-style: italic; }
QScrollArea#chatArea { background: white; border: 1px solid #d1d5dc; }
QWidget#chatMessages { background: white; }
QLabel#bubble { background: #f3f4f6; color: #1e2939; border-radius: 8px; padding: 0; }
QLabel#bubble[fromUser="true"] { background: #dbeafe; color: #1c398e; }
QWidget#challengeCard { background: white; border: 1px solid #d1d5dc; border-radius: 4px; }
#challengeCard QLabel { color: #1e2939; }
QLabel#challengeTitle { font-weight: bold; }
QLabel#challengeHeadline { font-weight: 600; }
QLabel#challengeHeadline[passed="true"] { color: #008138; }
QLabel#challengeHeadline[passed="false"] { color: #bf000f; }
QLabel#checkResult { border: 1px solid #ffa3a3; background: #fef2f2; color: #9f0712; padding: 6px; }
QLabel#checkResult[passed="true"] { border-color: #7bf1a8; background: #f0fdf4; color: #016630; }
QLabel#learnProgress { color: #6a7282; font-size: 12px; }
QLabel#levelTitle { color: #364153; font-size: 12px; font-weight: 700; }
QLabel#levelDescription { color: #6a7282; font-size: 11px; }
QPushButton#lessonButton { text-align: left; border: none; background: transparent; padding: 4px 6px; font-size: 13px; }
QPushButton#lessonButton:hover { background: #f3f4f6; color: #1e2939; }
QLabel#lessonPlaceholder { color: #6a7282; }
QLabel#lessonTitle { font-size: 16px; font-weight: 700; }
QLabel#lessonGoal { color: #364153; font-weight: 500; }
QLabel#lessonExplanation { color: #4a5565; }
QLabel#lessonHint { background: #eff6ff; color: #193cb8; font-size: 11px; padding: 8px; border-radius: 6px; }
QWidget#emptyBox { border: 1px solid #fee685; background: #fffbeb; }
QLabel#photoNothing { color: #953d00; }
QLabel#photoNothingNotes { color: #b75000; font-size: 12px; font-style: italic; }
QWidget#foundBox { border: 1px solid #d1d5dc; background: white; }
QLabel#photoCounts { color: #1e2939; }
QLabel#photoImported { color: #008138; }
QFrame#projectRow { border: 1px solid #e5e7eb; border-radius: 6px; }
QFrame#projectsRule { background: #e5e7eb; }
QPushButton#projectAction, QPushButton#projectDelete { font-size: 12px; padding: 2px 8px; }
QPushButton#projectDelete { color: #e7000b; }
QLabel#projectName { font-size: 14px; font-weight: 600; }
QLabel#projectAge, QLabel#projectDetails { color: #9ca3af; font-size: 12px; }
QLabel#importError { color: #e7000b; font-size: 12px; }
/* The chosen one of a group (ThemeStyle::setSelected). */
QWidget#tab[selected="true"] { background: #ffffff; border: 1px solid #d1d5db; }
QWidget#tab[selected="true"] QLabel { color: #171717; }
QPushButton#themeButton[selected="true"] { border: 1px solid #54a2ff; background: #eff6ff; color: #1447e6; }
QPushButton#liveButton[selected="true"] { background: #155dfc; color: white; border: 1px solid #155dfc; }
QPushButton#lessonButton[selected="true"] { background: #dbeafe; color: #1c398e; }
QFrame#projectRow[selected="true"] { border-color: #54a2ff; background: #eff6ff; }
QFrame#projectRow[selected="true"] QLabel#projectName { color: #171717; }
QFrame#projectRow[picked="true"] { border-color: #54a2ff; }
QFrame#projectRow[selected="true"][picked="true"] { border-color: #1447e6; }
QLabel#findingRow { border: 1px solid; border-radius: 4px; padding: 6px 8px; font-size: 13px; }
QLabel#findingRow[severity="error"] { border-color: #ffa3a3; background: #fef2f2; color: #9f0712; }
QLabel#findingRow[severity="warning"] { border-color: #ffd236; background: #fffbeb; color: #953d00; }
QLabel#findingRow[severity="info"] { border-color: #d1d5dc; background: #f9fafb; color: #364153; }
QLabel#noVisionNote { color: #953d00; background: #fffbeb; border: 1px solid #fee685; padding: 6px; }
)";

}  // namespace

// The same grey as #f3f4f6 in the QWidget#centre rule of FIXED. The sheet's text cannot refer to a
// QColor, so a new centre colour has to be set in both places.
const QColor ThemeStyle::CENTRE{0xf3, 0xf4, 0xf6};
const QColor ThemeStyle::CANVAS_EDGE{0xd1, 0xd5, 0xdb};
const QColor ThemeStyle::MARGIN{0xf3, 0xf4, 0xf6};
const QColor ThemeStyle::LINE_NUMBER{0x9c, 0xa3, 0xaf};
// These two equal the error colours that sketcheditor.cpp defines for itself, #fee2e2 behind the
// line and #dc2626 for its number, so the values have to change together to stay alike.
const QColor ThemeStyle::ERROR_LINE{0xfe, 0xe2, 0xe2};
const QColor ThemeStyle::ERROR_LINE_NUMBER{0xdc, 0x26, 0x26};

QString ThemeStyle::styleSheet(std::string_view theme) {
  const vw::ThemePalette& c = vw::themePalette(theme);
  const QString panels = QStringLiteral("#toolbar, #tabsBar, #palette, #paletteContent, #properties, #propertiesContent, #dialogPanel");
  QString sheet = QStringLiteral("QMainWindow, QWidget#workspace { background: %1; }\n").arg(qtext(c.background));
  sheet += panels + QStringLiteral(" { background: %1; color: %2; }\n").arg(qtext(c.panelBackground), qtext(c.foreground));
  for (const char* panel : {"#toolbar", "#tabsBar", "#palette", "#properties", "#dialogPanel"})
    sheet += QStringLiteral("%1 QLabel, %1 QCheckBox { color: %2; }\n").arg(QLatin1String(panel), qtext(c.foreground));
  sheet += QStringLiteral("#toolbar { border-bottom: 1px solid %1; }\n").arg(qtext(c.panelBorder));
  sheet += QStringLiteral("#tabsBar { border-bottom: 1px solid %1; }\n").arg(qtext(c.panelBorder));
  sheet += QStringLiteral("#palette { border: none; border-right: 1px solid %1; }\n").arg(qtext(c.panelBorder));
  sheet += QStringLiteral("#properties { border: none; border-left: 1px solid %1; }\n").arg(qtext(c.panelBorder));
  sheet += QStringLiteral("#dialogPanel { border: 1px solid %1; border-radius: 10px; }\n").arg(qtext(c.panelBorder));
  // The scope strip under the canvas and the reading label over it.
  sheet += QStringLiteral("QWidget#scopeStrip { background: %1; border: 1px solid %2; border-radius: 6px; }\n")
               .arg(qtext(c.panelBackground), qtext(c.panelBorder));
  sheet += QStringLiteral("QLabel#scopeTitle { color: %1; font-size: 13px; font-weight: 600; }\n").arg(qtext(c.foreground));
  sheet += QStringLiteral(
               "QLabel#readingTip { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 3px 6px; font-size: 12px; }\n")
               .arg(qtext(c.panelBackground), qtext(c.foreground), qtext(c.panelBorder));
  // Scrolling lists inside dialogs lie on the panel's own colour.
  sheet += QStringLiteral(
      "#dialogPanel QScrollArea, #dialogPanel QScrollArea > QWidget#qt_scrollarea_viewport, #projectRows, #learnLevels,"
      " #learnDetail { background: transparent; }\n");
  sheet += QStringLiteral("#learnLevels QPushButton, QLabel#projectName { color: %1; }\n").arg(qtext(c.foreground));
  sheet += QStringLiteral("QScrollArea#learnLevelsArea { border: none; border-right: 1px solid %1; }\n").arg(qtext(c.panelBorder));
  if (c.themedScrollBars) {
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: %1; width: 12px; margin: 0; border: none; }\n"
                 "QScrollBar:horizontal { background: %1; height: 12px; margin: 0; border: none; }\n"
                 "QScrollBar::handle:vertical { background: %2; min-height: 24px; border-radius: 4px; margin: 2px; }\n"
                 "QScrollBar::handle:horizontal { background: %2; min-width: 24px; border-radius: 4px; margin: 2px; }\n"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
                 .arg(qtext(c.panelBackground), qtext(c.panelBorder));
    // The white boxes (text areas, the chat, answers, drop-down lists) keep their light look, scroll bars too;
    // the dark serial box keeps the panel's.
    const auto scrollBars = [&sheet](const char* boxes, const QString& track, const QString& handle) {
      for (const char* direction : {"vertical", "horizontal"}) {
        QStringList bars, handles;
        for (const QString& box : QString::fromLatin1(boxes).split(QLatin1Char(','))) {
          bars << QStringLiteral("%1 QScrollBar:%2").arg(box.trimmed(), QLatin1String(direction));
          handles << QStringLiteral("%1 QScrollBar::handle:%2").arg(box.trimmed(), QLatin1String(direction));
        }
        sheet += QStringLiteral("%1 { background: %2; }\n%3 { background: %4; }\n")
                     .arg(bars.join(QStringLiteral(", ")), track, handles.join(QStringLiteral(", ")), handle);
      }
    };
    scrollBars("QPlainTextEdit, QScrollArea#chatArea, QScrollArea#answerArea, QComboBox QAbstractItemView",
               QStringLiteral("#f3f4f6"), QStringLiteral("#d1d5dc"));
    scrollBars("QPlainTextEdit#serialAtPoint", qtext(c.panelBackground), qtext(c.panelBorder));
  }
  sheet += QString::fromLatin1(FIXED);
  // Question boxes and file choosers keep the light look of buttons and fields, also when opened from
  // a themed panel whose light text they would otherwise take.
  QString boxLabels;
  for (const char* panel : {"#toolbar", "#tabsBar", "#palette", "#properties", "#dialogPanel"}) {
    for (const char* box : {"QMessageBox", "QFileDialog"}) {
      if (!boxLabels.isEmpty()) boxLabels += QStringLiteral(", ");
      boxLabels += QStringLiteral("%1 %2 QLabel, %1 %2 QCheckBox").arg(QLatin1String(panel), QLatin1String(box));
    }
  }
  sheet += QStringLiteral("QMessageBox, QFileDialog { background: #ffffff; color: #171717; }\n");
  sheet += boxLabels + QStringLiteral(" { color: #171717; }\n");
  return sheet;
}

// The property name has to match the [selected="true"] selectors in FIXED, where a bool is
// compared as the text true or false.
void ThemeStyle::setSelected(QWidget* widget, bool selected) { mark(widget, "selected", selected); }

// Stores the value as a dynamic property and has the style match its rules anew, since setting a
// property alone does not restyle a widget that is already polished.
void ThemeStyle::mark(QWidget* widget, const char* property, bool value) {
  // An unset property also reads as false, so isValid() tells it from a stored false: a first
  // mark(w, "passed", false) goes on and lets [passed="false"] match, and a repeat stops here.
  // SettingsPanel::follow() calls setSelected() for every theme button, and this spares the
  // unchanged ones a restyle.
  if (widget->property(property).toBool() == value && widget->property(property).isValid()) return;
  widget->setProperty(property, value);
  // Rules may also select on the property of an ancestor.
  for (QWidget* w : widget->findChildren<QWidget*>()) w->style()->unpolish(w);
  // The children are unpolished before the widget and polished after it, so their rules are
  // matched against the parent's new state. The label in a tab needs this:
  // QWidget#tab[selected="true"] QLabel depends on the tab's property, not on its own.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  for (QWidget* w : widget->findChildren<QWidget*>()) w->style()->polish(w);
}
