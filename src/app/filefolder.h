// Where the file choosers open: the folder of the last file chosen, else the user's documents folder.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "state/key_value_store.h"

inline constexpr const char* LAST_FOLDER_KEY = "circuit-simulator:lastFolder";

// The folder a chooser starts in: the one kept from the last choice while it still exists.
inline QString chooserFolder(vw::KeyValueStore& storage) {
  const QString kept = QString::fromStdString(storage.get(LAST_FOLDER_KEY).value_or(""));
  if (!kept.isEmpty() && QDir(kept).exists()) return kept;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Keeps the folder of a chosen file for the next chooser; nothing when no file was chosen.
inline void rememberChosenFile(vw::KeyValueStore& storage, const QString& path) {
  if (path.isEmpty()) return;
  (void)storage.write(LAST_FOLDER_KEY, QFileInfo(path).absolutePath().toStdString());
}
