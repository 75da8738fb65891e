// The delete confirmation: asks first only when the user's settings say so.
#include "confirmdelete.h"

#include <QMessageBox>

bool confirmDeleteIfNeeded(QWidget* parent, bool confirmBeforeDelete, const QString& message) {
  if (!confirmBeforeDelete) return true;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Voltwick"), message, QMessageBox::Ok | QMessageBox::Cancel,
                  parent);
  box.setObjectName(QStringLiteral("confirmDelete"));
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}
