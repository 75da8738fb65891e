// The component palette: the catalogue's categories with one draggable tile per part type.
#include "palettewidget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/catalogue.h"
#include "palettetile.h"

namespace {
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

PaletteWidget::PaletteWidget(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("palette"));
  setFixedWidth(192);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("paletteContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  auto* heading = new QLabel(QStringLiteral("Components"));
  QFont headingFont = heading->font();
  headingFont.setPixelSize(14);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  column->addWidget(heading);
  for (const auto& category : vw::COMPONENT_CATEGORIES) {
    column->addSpacing(6);
    auto* label = new QLabel(text(category.label).toUpper());
    label->setObjectName(QStringLiteral("categoryHeading"));
    column->addWidget(label);
    for (const auto type : category.types)
      column->addWidget(new PaletteTile(text(type), text(vw::componentLabelOrType(type))));
  }
  column->addSpacing(6);
  auto* note = new QLabel(QStringLiteral("Drag a part onto the canvas."));
  note->setObjectName(QStringLiteral("muted"));
  note->setWordWrap(true);
  column->addWidget(note);
  column->addStretch(1);
  setWidget(content);
}
