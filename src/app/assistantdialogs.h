// The assistant's dialogs opened from the toolbar: "AI Assistant", "Live Narration", "Challenge" and
// "Import from Photo".
#pragma once

#include <QString>

class AppSession;
class DialogFrame;
class QWidget;

// A new dialog frame over host for the toolbar button named button, or null when the button opens
// none of the assistant's dialogs.
DialogFrame* openAssistantDialog(const QString& button, AppSession& session, QWidget* host);
