// The component palette: the catalogue's categories with one draggable tile per part type.
#pragma once

#include <QScrollArea>

class PaletteWidget final : public QScrollArea {
  Q_OBJECT

 public:
  explicit PaletteWidget(QWidget* parent = nullptr);
};
