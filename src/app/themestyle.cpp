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
#toolbar QPushButton { padding: 4px 6px; font-size: 13px; }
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
QLabel#helpText { color: #6b7280; font-size: 11px; font-style: italic; }
QLabel#errorNote { color: #dc2626; font-size: 12px; }
QWidget#separator { background: #d1d5db; }
QWidget#tab { border: 1px solid transparent; border-radius: 6px; }
QWidget#tab:hover { background: #e5e7eb; }
QWidget#tab[current="true"] { background: #ffffff; border: 1px solid #d1d5db; }
QWidget#tab QLabel { color: #6b7280; font-size: 12px; }
QWidget#tab[current="true"] QLabel { color: #171717; }
QToolButton#tabClose { border: none; background: transparent; color: #9ca3af; padding: 0 2px; }
QToolButton#tabClose:hover { color: #dc2626; }
QToolButton#addCircuit { padding: 0 8px; }
QLineEdit#tabNameField { font-size: 12px; }
QPushButton#themeButton { font-size: 12px; }
QPushButton#themeButton[selected="true"] { border: 1px solid #54a2ff; background: #eff6ff; color: #1447e6; }
QPushButton#liveButton[selected="true"] { background: #155dfc; color: white; border: 1px solid #155dfc; }
QPlainTextEdit#serialAtPoint { background: #101828; color: #e5e7eb; font-size: 12px; }
QLabel#timeTravelNote { color: #6a7282; font-size: 12px; }
QLabel#noIssues { color: #008236; }
QListWidget#findings { background: transparent; border: none; font-size: 13px; }
)";

}  // namespace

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
  sheet += QStringLiteral("#learnLevels QPushButton, QPushButton#projectName { color: %1; }\n").arg(qtext(c.foreground));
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

void ThemeStyle::setSelected(QWidget* widget, bool selected) {
  if (widget->property("selected").toBool() == selected && widget->property("selected").isValid()) return;
  widget->setProperty("selected", selected);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}
