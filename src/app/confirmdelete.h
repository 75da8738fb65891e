// The delete confirmation: asks first only when the user's settings say so.
#pragma once

#include <QString>

class QWidget;

// True when the deletion is to go ahead: at once when confirmBeforeDelete is off,
// otherwise only when the user answers OK to the message.
bool confirmDeleteIfNeeded(QWidget* parent, bool confirmBeforeDelete, const QString& message);
