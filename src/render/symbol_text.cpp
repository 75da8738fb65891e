// Text on the canvas: the sans-serif and monospace faces at canvas sizes, placed by anchor.
#include "symbol_text.h"

#include <cmath>
#include <memory>
#include <utility>

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "glow_cache.h"
#include "sprite_cache.h"

namespace vw {

namespace {

struct FaceEntry {
  QFont font;
  QFontMetricsF metrics;
};

// A text sprite: the text in a face and colour at a size and device scale.
struct TextKey {
  TextFace face;
  double size;
  QRgb color;
  double scale;
  QString text;
  bool operator==(const TextKey&) const = default;
};
size_t qHash(const TextKey& k, size_t seed = 0) {
  return qHashMulti(seed, static_cast<int>(k.face), k.size, k.color, k.scale, k.text);
}

const FaceEntry& faceEntry(TextFace face, double size) {
  thread_local QHash<std::pair<int, int>, std::shared_ptr<FaceEntry>> faces;  // by face and whole pixel size
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  const std::pair<int, int> key(static_cast<int>(face), px);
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

// The text cut to CANVAS_TEXT_MAX_UNITS units, the last "…", without splitting a surrogate pair.
QString cutToCanvas(const QString& text) {
  if (text.size() <= CANVAS_TEXT_MAX_UNITS) return text;
  qsizetype keep = CANVAS_TEXT_MAX_UNITS - 1;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.first(keep) + QChar(0x2026);
}

}  // namespace

QString canvasText(std::string_view utf8) {
  // Every 3 bytes of UTF-8 give at least one unit (a 4-byte character gives two, an invalid byte a
  // replacement character), so this many bytes give more units than are shown whenever the text
  // goes on, and a character cut at their end lies beyond the cut.
  constexpr size_t ENOUGH_BYTES = 4 * static_cast<size_t>(CANVAS_TEXT_MAX_UNITS);
  const std::string_view head = utf8.substr(0, ENOUGH_BYTES);
  return cutToCanvas(QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())));
}

const QFont& canvasFont(TextFace face, double size) { return faceEntry(face, size).font; }

namespace {

// The advance of a text in a face, shaped once: the same few labels come back in every frame.
double advance(const FaceEntry& e, const QString& text) {
  thread_local QHash<const FaceEntry*, QHash<QString, double>> widths;
  QHash<QString, double>& known = widths[&e];
  if (auto it = known.constFind(text); it != known.constEnd()) return *it;
  if (known.size() >= 4096) known.clear();  // a bound for texts that keep changing (sketch output)
  const double width = e.metrics.horizontalAdvance(text);
  known.insert(text, width);
  return width;
}

}  // namespace

double canvasTextWidth(const QString& text, TextFace face, double size) {
  return advance(faceEntry(face, size), text.size() > CANVAS_TEXT_MAX_UNITS ? cutToCanvas(text) : text);
}

void drawCanvasText(QPainter& painter, const QString& whole, TextFace face, double size, double x, double y,
                    HAlign h, VAlign v) {
  if (whole.isEmpty()) return;
  // Only what is shown is shaped, measured, kept as a sprite or used as a key.
  const QString text = whole.size() > CANVAS_TEXT_MAX_UNITS ? cutToCanvas(whole) : whole;
  const FaceEntry& e = faceEntry(face, size);
  double left = x;
  if (h != HAlign::Left) {
    const double width = advance(e, text);
    left = h == HAlign::Center ? x - width / 2 : x - width;
  }
  double baseline = y;
  if (v == VAlign::Middle) baseline = y + (e.metrics.ascent() - e.metrics.descent()) / 2;
  if (v == VAlign::Top) baseline = y + e.metrics.ascent();
  // Upright text under a plain scale comes from a sprite made once per text, face, colour and
  // scale, placed on the nearest device pixel; anything else is drawn directly.
  const QColor color = painter.pen().color();
  const double scale = uprightDeviceScale(painter);
  if (scale > 0 && painter.opacity() == 1) {
    thread_local SpriteCache<TextKey> sprites(8 * 1024);
    const double ascent = e.metrics.ascent(), descent = e.metrics.descent();
    const double pad = 2;
    const QImage* sprite = sprites.get(TextKey{face, size, color.rgba(), scale, text}, [&] {
      const double width = advance(e, text);
      QImage made(static_cast<int>(std::ceil((width + 2 * pad + size) * scale)),
                  static_cast<int>(std::ceil((ascent + descent + 2 * pad) * scale)), QImage::Format_ARGB32_Premultiplied);
      made.fill(Qt::transparent);
      {
        QPainter p(&made);
        p.scale(scale, scale);
        p.setPen(color);
        p.setFont(e.font);
        p.drawText(QPointF(pad, pad + ascent), text);
      }
      return made;
    });
    if (sprite) {
      blitSprite(painter, QPointF(left - pad, baseline - ascent - pad), *sprite);
      return;
    }
  }
  painter.setFont(e.font);
  painter.drawText(QPointF(left, baseline), text);
}

}  // namespace vw
