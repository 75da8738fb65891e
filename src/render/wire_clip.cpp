// Wires and current dots limited to what a surface shows.
#include "wire_clip.h"

#include <algorithm>
#include <cmath>

#include <QPaintDevice>
#include <QPainter>

namespace vw {

namespace {

bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

bool inside(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Half the distance between two points: finite for any two finite points.
double halfDistance(QPointF a, QPointF b) { return std::hypot(b.x() / 2 - a.x() / 2, b.y() / 2 - a.y() / 2); }

// Liang-Barsky clipping of start + t * (end - start), 0 <= t <= 1, to r; the sums are taken on
// halved coordinates so that no difference overflows. Measured from the end nearer the area, so
// that the ends of the piece are exact where one end of the wire lies near or in the area.
std::optional<std::pair<double, double>> clipParameters(QPointF start, QPointF end, const QRectF& r) {
  const double hx = end.x() / 2 - start.x() / 2, hy = end.y() / 2 - start.y() / 2;
  double t0 = 0, t1 = 1;
  // Keeps the part where p * t <= q.
  const auto keep = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!keep(-hx, start.x() / 2 - r.left() / 2) || !keep(hx, r.right() / 2 - start.x() / 2) ||
      !keep(-hy, start.y() / 2 - r.top() / 2) || !keep(hy, r.bottom() / 2 - start.y() / 2))
    return std::nullopt;
  return std::make_pair(t0, t1);
}

// start + t * (end - start), held inside r against rounding.
QPointF pointAt(QPointF start, QPointF end, double t, const QRectF& r) {
  const double x = start.x() + 2 * (t * (end.x() / 2 - start.x() / 2));
  const double y = start.y() + 2 * (t * (end.y() / 2 - start.y() / 2));
  return {std::clamp(x, r.left(), r.right()), std::clamp(y, r.top(), r.bottom())};
}

double wrap(double value, double period) {
  double v = std::fmod(value, period);
  if (v < 0) v += period;
  return std::isfinite(v) && v < period ? v : 0;
}

}  // namespace

QRectF visibleArea(const QPainter& painter) {
  if (painter.hasClipping()) return painter.clipBoundingRect();
  const QPaintDevice* device = painter.device();
  if (!device) return {};
  bool invertible = false;
  const QTransform toLogical = painter.combinedTransform().inverted(&invertible);
  if (!invertible) return {};
  // The device's size in its own pixels covers at least what its logical coordinates show.
  return toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
}

double ClippedWire::skippedModulo(double period) const { return wrap(2 * wrap(skippedHalf, period / 2), period); }

std::optional<ClippedWire> clipWire(QPointF from, QPointF to, const QRectF& area) {
  if (!finite(from) || !finite(to) || !area.isValid() || !finite(area.topLeft()) || !finite(area.bottomRight()))
    return std::nullopt;
  const QRectF r = area.adjusted(-CLIP_MARGIN, -CLIP_MARGIN, CLIP_MARGIN, CLIP_MARGIN);
  if (inside(r, from) && inside(r, to)) return ClippedWire{QLineF(from, to), true, 0};
  const QPointF centre = r.center();
  const bool fromNearer = halfDistance(centre, from) <= halfDistance(centre, to);
  const QPointF start = fromNearer ? from : to;
  const QPointF end = fromNearer ? to : from;
  const auto t = clipParameters(start, end, r);
  if (!t) return std::nullopt;
  const QPointF a = pointAt(start, end, t->first, r);
  const QPointF b = pointAt(start, end, t->second, r);
  const double halfLength = halfDistance(from, to);
  // The piece's end nearer the wire's start is at t0 from `from`, or at t1 from `to`.
  const double skippedHalf = fromNearer ? t->first * halfLength : (1 - t->second) * halfLength;
  return ClippedWire{fromNearer ? QLineF(a, b) : QLineF(b, a), false, skippedHalf};
}

bool currentFlowShows(QPointF from, QPointF to, double amps) {
  return std::fabs(amps) >= 0.000001 && finite(from) && finite(to) && 2 * halfDistance(from, to) >= 1;
}

std::vector<QPointF> planCurrentDots(QPointF from, QPointF to, double amps, double timeSeconds, const QRectF& area) {
  std::vector<QPointF> dots;
  const double magnitude = std::fabs(amps);
  if (!currentFlowShows(from, to, amps)) return dots;
  const auto piece = clipWire(from, to, area);
  if (!piece) return dots;
  const double speed = std::min(220.0, 20 + 4000 * magnitude);
  const double direction = amps >= 0 ? 1 : -1;
  double offset = std::fmod(timeSeconds * speed * direction, DOT_SPACING);
  if (offset < 0) offset += DOT_SPACING;
  if (!std::isfinite(offset)) offset = 0;
  if (piece->whole) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    if (length < 1) return dots;
    const QPointF unit = d / length;
    for (double s = offset; s < length && dots.size() < MAX_DOTS_PER_WIRE; s += DOT_SPACING)
      dots.push_back(from + unit * s);
    return dots;
  }
  // Dots on the piece keep the places they have on the whole wire: the first lies where the
  // wire's dot train, counted from the wire's start, first enters the piece.
  const double length = piece->line.length();
  const QPointF half(to.x() / 2 - from.x() / 2, to.y() / 2 - from.y() / 2);
  const QPointF unit = half / std::hypot(half.x(), half.y());
  for (double s = wrap(offset - piece->skippedModulo(DOT_SPACING), DOT_SPACING);
       s < length && dots.size() < MAX_DOTS_PER_WIRE; s += DOT_SPACING)
    dots.push_back(piece->line.p1() + unit * s);
  return dots;
}

}  // namespace vw
