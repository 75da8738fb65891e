// The style sheet that gives every themed surface of the window its theme's colours.
#pragma once

#include <QString>
#include <string_view>

class ThemeStyle {
 public:
  // The whole window's style sheet for a theme; a name outside the four gives the light colours.
  static QString styleSheet(std::string_view theme);
};
