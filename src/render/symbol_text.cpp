// Text on the canvas: the sans-serif and monospace faces at canvas sizes, placed by anchor.
#include "symbol_text.h"

#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace vw {

namespace {

struct FaceEntry {
  QFont font;
  QFontMetricsF metrics;
};

const FaceEntry& faceEntry(TextFace face, double size) {
  thread_local QHash<quint32, std::shared_ptr<FaceEntry>> faces;
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  const quint32 key = (static_cast<quint32>(face) << 16) | static_cast<quint32>(std::min(px, 0xffff));
  auto it = faces.find(key);
  if (it == faces.end()) {
    QFont font;
    if (face == TextFace::Mono) {
      font.setFamilies({QStringLiteral("monospace")});
      font.setStyleHint(QFont::Monospace);
    } else {
      font.setFamilies({QStringLiteral("sans-serif")});
      font.setStyleHint(QFont::SansSerif);
    }
    font.setPixelSize(px);
    if (face == TextFace::SansBold) font.setWeight(QFont::Bold);
    if (face == TextFace::SansMedium) font.setWeight(QFont::Medium);
    // Glyphs are placed at fractional positions so text keeps its place under a scaled painter.
    font.setHintingPreference(QFont::PreferNoHinting);
    it = faces.insert(key, std::make_shared<FaceEntry>(FaceEntry{font, QFontMetricsF(font)}));
  }
  return **it;
}

}  // namespace

const QFont& canvasFont(TextFace face, double size) { return faceEntry(face, size).font; }

double canvasTextWidth(const QString& text, TextFace face, double size) {
  return faceEntry(face, size).metrics.horizontalAdvance(text);
}

void drawCanvasText(QPainter& painter, const QString& text, TextFace face, double size, double x, double y,
                    HAlign h, VAlign v) {
  if (text.isEmpty()) return;
  const FaceEntry& e = faceEntry(face, size);
  double left = x;
  if (h != HAlign::Left) {
    const double width = e.metrics.horizontalAdvance(text);
    left = h == HAlign::Center ? x - width / 2 : x - width;
  }
  double baseline = y;
  if (v == VAlign::Middle) baseline = y + (e.metrics.ascent() - e.metrics.descent()) / 2;
  if (v == VAlign::Top) baseline = y + e.metrics.ascent();
  painter.setFont(e.font);
  painter.drawText(QPointF(left, baseline), text);
}

}  // namespace vw
