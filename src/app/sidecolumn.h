// Shared pieces of the side columns (palette, properties panel) and the texts they take from the core.
#pragma once

#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <string_view>

// A core text (UTF-8) as a QString.
inline QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Makes the scroll area a side column of the given width that scrolls only vertically, and gives
// it a content widget named contentName, with a column layout headed by the 14 px semibold title.
inline QVBoxLayout* setUpSideColumn(QScrollArea* area, int width, const QString& contentName, const QString& title,
                                    int spacing) {
  area->setFixedWidth(width);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(contentName);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(spacing);
  auto* heading = new QLabel(title);
  QFont headingFont = heading->font();
  headingFont.setPixelSize(14);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  column->addWidget(heading);
  area->setWidget(content);
  return column;
}
