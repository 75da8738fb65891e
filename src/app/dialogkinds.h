// The dialogs opened from the toolbar, one row each: the button, the frame's title and width, and the body.
#pragma once

#include <array>

class AppSession;
class DialogFrame;
class QWidget;

enum class DialogKind { Projects, Settings, Diagnostics, Assistant, Learn, TimeTravel, Challenge, PhotoImport, LiveNarration };

struct DialogSpec {
  DialogKind kind;
  const char* button;  // the toolbar button's text
  const char* title;   // the frame's title
  int width;           // of the frame's panel
  bool groupStart;     // a separator stands before the button
  // Puts the body into the frame and ties it to the frame's opening and closing; host is what the frame covers.
  void (*buildBody)(DialogFrame& frame, AppSession& session, QWidget* host);
};

// In toolbar order.
extern const std::array<DialogSpec, 9> DIALOGS;

const DialogSpec& dialogSpec(DialogKind kind);
