// Soft glows drawn from pre-blurred sprites, cached by shape, colour, blur and device scale.
#include "glow_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>

#include "sprite_cache.h"

namespace vw {

namespace {

// Half the extent of each shape's outline around its centre, in canvas units.
double shapeHalfExtent(GlowShape shape) {
  switch (shape) {
    case GlowShape::LedTriangle: return 13;
    case GlowShape::Ring18: return 19;
    case GlowShape::Disk16: return 16;
  }
  return 16;
}

void paintShape(QPainter& p, GlowShape shape) {
  p.setRenderHint(QPainter::Antialiasing);
  switch (shape) {
    case GlowShape::LedTriangle: {
      QPainterPath path;
      path.moveTo(-12, -12);
      path.lineTo(-12, 12);
      path.lineTo(12, 0);
      path.closeSubpath();
      p.fillPath(path, Qt::black);
      break;
    }
    case GlowShape::Ring18:
      p.setPen(QPen(Qt::black, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(0, 0), 18, 18);
      break;
    case GlowShape::Disk16:
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(QPointF(0, 0), 16, 16);
      break;
  }
}

// The widths of three box blurs whose sum approximates a Gaussian of deviation sigma.
std::array<int, 3> boxWidthsForGauss(double sigma) {
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double mIdeal = (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
  const int m = static_cast<int>(std::lround(mIdeal));
  std::array<int, 3> widths{};
  for (int i = 0; i < 3; ++i) widths[i] = i < m ? lower : upper;
  return widths;
}

// One running-sum box blur of the given width along rows (stride 1) or columns.
void boxBlurPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int width, bool rows) {
  const int r = (width - 1) / 2;
  const float scale = 1.0f / static_cast<float>(width);
  const int lines = rows ? h : w, len = rows ? w : h;
  const int step = rows ? 1 : w, lineStep = rows ? w : 1;
  for (int line = 0; line < lines; ++line) {
    const float* in = src.data() + line * lineStep;
    float* out = dst.data() + line * lineStep;
    float sum = 0;
    for (int i = 0; i <= std::min(r, len - 1); ++i) sum += in[i * step];
    for (int i = 0; i < len; ++i) {
      out[i * step] = sum * scale;
      if (i + r + 1 < len) sum += in[(i + r + 1) * step];
      if (i - r >= 0) sum -= in[(i - r) * step];
    }
  }
  std::swap(src, dst);
}

// Blurs are cached in steps of a quarter unit: finer steps would not show.
int blurSteps(double blur) { return static_cast<int>(std::clamp(std::lround(blur * 4), 1L, 0xffffL)); }

// The room a sprite leaves around its shape for a blur: three deviations and a unit.
double spritePadding(double blur) { return std::ceil(3 * blur / 2) + 1; }

QImage makeSprite(GlowShape shape, const QColor& color, double blur, double scale) {
  const double sigma = blur / 2;
  const double pad = spritePadding(blur);
  const int extentPx = static_cast<int>(std::ceil((shapeHalfExtent(shape) + pad) * scale));
  const int size = 2 * extentPx;
  QImage mask(size, size, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter p(&mask);
    p.translate(extentPx, extentPx);
    p.scale(scale, scale);
    paintShape(p, shape);
  }
  std::vector<float> a(static_cast<size_t>(size) * size), tmp(a.size());
  for (int y = 0; y < size; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < size; ++x) a[static_cast<size_t>(y) * size + x] = static_cast<float>(qAlpha(line[x]));
  }
  const double sigmaPx = sigma * scale;
  if (sigmaPx > 0.3) {
    for (int width : boxWidthsForGauss(sigmaPx)) {
      boxBlurPass(a, tmp, size, size, width, true);
      boxBlurPass(a, tmp, size, size, width, false);
    }
  }
  QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
  const int cr = color.red(), cg = color.green(), cb = color.blue();
  const float ca = static_cast<float>(color.alphaF());
  for (int y = 0; y < size; ++y) {
    auto* line = reinterpret_cast<QRgb*>(sprite.scanLine(y));
    for (int x = 0; x < size; ++x) {
      const int alpha = std::clamp(static_cast<int>(std::lround(a[static_cast<size_t>(y) * size + x] * ca)), 0, 255);
      line[x] = qRgba(cr * alpha / 255, cg * alpha / 255, cb * alpha / 255, alpha);
    }
  }
  return sprite;
}

// A glow sprite: its shape, colour, blur and device scale, each of the last two in quarter steps.
struct GlowKey {
  GlowShape shape;
  QRgb color;
  int blurSteps;
  int scaleSteps;
  bool operator==(const GlowKey&) const = default;
};
size_t qHash(const GlowKey& k, size_t seed = 0) {
  return qHashMulti(seed, static_cast<int>(k.shape), k.color, k.blurSteps, k.scaleSteps);
}

// A disc sprite: its colour and device radius in eighths of a pixel.
struct DiscKey {
  QRgb color;
  int radiusSteps;
  bool operator==(const DiscKey&) const = default;
};
size_t qHash(const DiscKey& k, size_t seed = 0) { return qHashMulti(seed, k.color, k.radiusSteps); }

SpriteCache<GlowKey>& glowSprites() {
  thread_local SpriteCache<GlowKey> sprites(32 * 1024);
  return sprites;
}

SpriteCache<DiscKey>& discSprites() {
  thread_local SpriteCache<DiscKey> sprites(1024);
  return sprites;
}

}  // namespace

double glowReach(GlowShape shape, double blur) {
  // The sprite's padding for the blur as cached, and a unit for its size rounded up to whole pixels.
  return shapeHalfExtent(shape) + spritePadding(blurSteps(blur) / 4.0) + 1;
}

void drawGlow(QPainter& painter, GlowShape shape, const QColor& color, double blur) {
  if (blur <= 0) return;
  const QTransform t = painter.deviceTransform();
  const double deviceScale = std::sqrt(std::fabs(t.m11() * t.m22() - t.m12() * t.m21()));
  // Steps of a quarter unit in blur and a quarter in scale: finer steps would not show.
  const GlowKey key{shape, color.rgba(), blurSteps(blur),
                    static_cast<int>(std::clamp(std::lround(deviceScale * 4), 1L, 0x3fffL))};
  const QImage* sprite = glowSprites().get(
      key, [&] { return makeSprite(shape, color, key.blurSteps / 4.0, key.scaleSteps / 4.0); });
  if (!sprite) return;
  const double logical = sprite->width() / (key.scaleSteps / 4.0);
  painter.drawImage(QRectF(-logical / 2, -logical / 2, logical, logical), *sprite);
}

void drawDiscs(QPainter& painter, const QPointF* centres, size_t count, double r, const QColor& color) {
  if (count == 0) return;
  const QTransform world = painter.worldTransform();
  const double dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  const double worldScale = std::sqrt(std::fabs(world.m11() * world.m22() - world.m12() * world.m21()));
  const double deviceR = r * worldScale * dpr;
  const DiscKey key{color.rgba(), static_cast<int>(std::clamp(std::lround(deviceR * 8), 1L, 0xffffL))};
  const QImage* sprite = discSprites().get(key, [&] {
    const double rr = key.radiusSteps / 8.0;
    const int half = static_cast<int>(std::ceil(rr)) + 1;
    QImage made(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
    made.fill(Qt::transparent);
    {
      QPainter p(&made);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(half, half), rr, rr);
    }
    return made;
  });
  if (!sprite) return;
  const double half = sprite->width() / 2;
  blitSprites(painter, centres, count, *sprite, QPointF(half, half));
}

void drawDisc(QPainter& painter, QPointF centre, double r, const QColor& color) {
  drawDiscs(painter, &centre, 1, r, color);
}

double uprightDeviceScale(const QPainter& painter) {
  const QTransform world = painter.worldTransform();
  if (world.isRotating() || world.m11() != world.m22() || world.m11() <= 0) return 0;
  return world.m11() * (painter.device() ? painter.device()->devicePixelRatio() : 1.0);
}

void blitSprites(QPainter& painter, const QPointF* at, size_t count, const QImage& sprite, QPointF spot) {
  // Device pixels are reached through an identity world transform (the device's own pixel
  // ratio still applies).
  const QTransform world = painter.worldTransform();
  const double dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  QImage blit = sprite;
  blit.setDevicePixelRatio(dpr);
  painter.setWorldTransform(QTransform());
  for (size_t i = 0; i < count; ++i) {
    const QPointF corner = world.map(at[i]) * dpr - spot;
    painter.drawImage(QPointF(std::round(corner.x()) / dpr, std::round(corner.y()) / dpr), blit);
  }
  painter.setWorldTransform(world);
}

void blitSprite(QPainter& painter, QPointF at, const QImage& sprite, QPointF spot) {
  blitSprites(painter, &at, 1, sprite, spot);
}

int glowSpritesMade() { return glowSprites().made() + discSprites().made(); }

}  // namespace vw
