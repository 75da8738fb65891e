// The style sheet that gives every themed surface of the window its theme's colours.
#pragma once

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
};
