// The component palette: the catalogue's categories with one draggable tile per part type.
#include "palettewidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "palettetile.h"
#include "sidecolumn.h"

// Fills a scrollable side column once, at construction, from the static catalogue: a heading in
// capitals for each category, then a tile for each of its types. A tile gets both the type id,
// which its drag carries, and the label it shows. The final stretch keeps the entries packed at
// the top.
PaletteWidget::PaletteWidget(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("palette"));
  auto* column = setUpSideColumn(this, 192, QStringLiteral("paletteContent"), QStringLiteral("Components"), 6);
  for (const auto& category : vw::COMPONENT_CATEGORIES) {
    column->addSpacing(6);
    auto* label = new QLabel(qtext(category.label).toUpper());
    label->setObjectName(QStringLiteral("categoryHeading"));
    column->addWidget(label);
    for (const auto type : category.types)
      column->addWidget(new PaletteTile(qtext(type), qtext(vw::componentLabelOrType(type))));
  }
  column->addSpacing(6);
  auto* note = new QLabel(QStringLiteral("Drag a part onto the canvas."));
  note->setObjectName(QStringLiteral("muted"));
  note->setWordWrap(true);
  column->addWidget(note);
  column->addStretch(1);
}
