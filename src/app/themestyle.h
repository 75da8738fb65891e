// The style sheet that gives every themed surface of the window its theme's colours.
#pragma once

#include <QColor>
#include <QString>
#include <string_view>

class QWidget;

class ThemeStyle {
 public:
  // The whole window's style sheet for a theme; a name outside the four gives the light colours.
  static QString styleSheet(std::string_view theme);
  // Marks a widget as the chosen one of its group (the current theme, the open project, the lesson shown):
  // the sheet's [selected="true"] rules restyle it at once.
  static void setSelected(QWidget* widget, bool selected);
  // Sets a property the sheet's rules select on (a check passed, a bubble from the user) and
  // restyles the widget at once.
  static void mark(QWidget* widget, const char* property, bool value);

  // The fixed colours the window paints by hand rather than through the sheet.
  static const QColor CENTRE;             // around the canvas, as the sheet's #centre
  static const QColor CANVAS_EDGE;        // the canvas's rounded edge
  static const QColor MARGIN;             // the sketch editor's line-number margin
  static const QColor LINE_NUMBER;
  static const QColor ERROR_LINE;         // the line a sketch error points at
  static const QColor ERROR_LINE_NUMBER;
};
