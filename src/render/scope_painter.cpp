// Paints the scope: each trace in a lane of its own, autoscaled, over a time axis in seconds, with the time travel cursor.
#include "scope_painter.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "model/number_text.h"
#include "palette.h"
#include "symbol_text.h"

namespace vw {

namespace {

// The text size, the two strip heights, the gutter and the padding share the units of the area
// rectangle; lanesRect turns them into the one layout that both painting and lane lookup use.
constexpr double TEXT_SIZE = 11;
constexpr double TITLE_HEIGHT = 22;
constexpr double AXIS_HEIGHT = 18;
constexpr double GUTTER = 72;  // the lanes' range labels
constexpr double PADDING = 8;

// scopeLaneAt and paintScope both take the lanes from here, so a point finds the lane that was
// painted under it. An area of 400 by 200 at the origin gives lanes at (72, 22), 320 wide and 160
// high. The floor of 1 keeps later divisions by the width or height away from zero when the area
// is tiny.
QRectF lanesRect(const QRectF& area) {
  return QRectF(area.left() + GUTTER, area.top() + TITLE_HEIGHT, std::max(1.0, area.width() - GUTTER - PADDING),
                std::max(1.0, area.height() - TITLE_HEIGHT - AXIS_HEIGHT));
}

QRectF laneRect(const QRectF& lanes, size_t lane, size_t count) {
  const double h = lanes.height() / static_cast<double>(std::max<size_t>(count, 1));
  return QRectF(lanes.left(), lanes.top() + h * static_cast<double>(lane), lanes.width(), h);
}

// A step between time marks of 1, 2 or 5 times a power of ten that gives at most about eight marks.
double timeStep(double span) {
  // log10 has no finite result for a zero span.
  if (span <= 0) return 1;
  const double raw = span / 8;
  // The power of ten at or below raw. A span of 30 s gives raw 3.75 and base 1, so 1 and 2 are too
  // small and the step is 5.
  const double base = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (base * m >= raw) return base * m;
  }
  // Reached when rounding in log10 or pow leaves even ten times the base just under raw.
  return base * 10;
}

QString qtext(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<std::pair<double, double>> scopeRange(const ScopeSeries& series) {
  std::optional<double> lo, hi;
  for (const auto& v : series.values) {
    // Gaps and non-finite values must not stretch the range.
    if (!v || !std::isfinite(*v)) continue;
    lo = lo ? std::min(*lo, *v) : *v;
    hi = hi ? std::max(*hi, *v) : *v;
  }
  if (!lo) return std::nullopt;
  const double span = *hi - *lo;
  // A nearly flat trace gets an artificial span, since yAt in paintScope divides by hi - lo. A
  // constant 5 V is drawn over 2.5 to 7.5, and a constant 0 A over -0.001 to 0.001.
  if (span <= std::max(std::fabs(*hi), std::fabs(*lo)) * 1e-9 || span < 1e-15) {
    const double half = std::max(std::fabs(*lo) * 0.5, series.unit == "A" ? 1e-3 : 1.0);
    return std::pair{*lo - half, *hi + half};
  }
  // Values from 0 to 5 give -0.5 to 5.5.
  return std::pair{*lo - span * 0.1, *hi + span * 0.1};
}

std::optional<size_t> scopeLaneAt(const QRectF& area, size_t traceCount, QPointF point) {
  const QRectF lanes = lanesRect(area);
  // The horizontal test uses the whole area, so the range labels in the gutter count as part of
  // their lane.
  if (traceCount == 0 || point.y() < lanes.top() || point.y() >= lanes.bottom() || point.x() < area.left() ||
      point.x() > area.right())
    return std::nullopt;
  const auto lane = static_cast<size_t>((point.y() - lanes.top()) / (lanes.height() / static_cast<double>(traceCount)));
  // Rounding in the division just above the bottom edge could otherwise give an index equal to
  // traceCount.
  return std::min(lane, traceCount - 1);
}

void paintScope(QPainter& painter, const QRectF& area, const ScopeFrame& frame) {
  const ThemePalette& theme = themePalette(frame.theme);
  const QColor ink = colorFromHex(theme.foreground);
  const QColor muted = colorFromHex(theme.labelInk);
  const QColor grid = scopeGridColor(frame.theme);
  const ScopeSamples& samples = frame.samples;
  const size_t count = samples.series.size();
  const size_t moments = samples.timesSeconds.size();

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(area, colorFromHex(theme.canvasBackground));
  painter.setClipRect(area);

  // Title row: each trace's colour, name and value at the cursor (or the newest moment).
  // (past the end when there is no moment at all)
  const size_t shownMoment = frame.cursor && *frame.cursor < moments ? *frame.cursor : moments ? moments - 1 : moments;
  double x = area.left() + PADDING;
  const double titleMiddle = area.top() + TITLE_HEIGHT / 2;
  for (size_t i = 0; i < count; ++i) {
    const ScopeSeries& s = samples.series[i];
    const QColor colour = scopeTraceColor(frame.theme, i);
    painter.fillRect(QRectF(x, titleMiddle - 4, 10, 8), colour);
    x += 14;
    const std::optional<double> value = i < frame.shownValues.size() ? frame.shownValues[i]
                                        : shownMoment < s.values.size() ? s.values[shownMoment]
                                                                                        : std::nullopt;
    const QString text = qtext(s.name + " " + formatTraceValue(s, value));
    painter.setPen(ink);
    drawCanvasText(painter, text, TextFace::SansMedium, TEXT_SIZE, x, titleMiddle, HAlign::Left, VAlign::Middle);
    x += canvasTextWidth(text, TextFace::SansMedium, TEXT_SIZE) + 16;
  }

  const QRectF lanes = lanesRect(area);
  const double t0 = moments ? samples.timesSeconds.front() : 0;
  const double t1 = moments > 1 ? samples.timesSeconds.back() : t0 + 1;
  const auto xAt = [&](double t) { return lanes.left() + (t - t0) / (t1 - t0) * lanes.width(); };

  // Time marks and their labels in seconds.
  const double step = timeStep(t1 - t0);
  painter.setPen(QPen(grid, 1));
  for (double t = std::ceil(t0 / step) * step; t <= t1 + step * 1e-6; t += step) {
    const double mx = std::round(xAt(t)) + 0.5;
    painter.setPen(QPen(grid, 1));
    painter.drawLine(QPointF(mx, lanes.top()), QPointF(mx, lanes.bottom()));
    painter.setPen(muted);
    drawCanvasText(painter, qtext(formatNumber(std::round(t * 1000) / 1000) + " s"), TextFace::Sans, TEXT_SIZE - 1, mx,
                   lanes.bottom() + AXIS_HEIGHT / 2, HAlign::Center, VAlign::Middle);
  }

  for (size_t i = 0; i < count; ++i) {
    const ScopeSeries& s = samples.series[i];
    const QRectF lane = laneRect(lanes, i, count);
    painter.setPen(QPen(grid, 1));
    painter.drawLine(QPointF(area.left(), std::round(lane.bottom()) - 0.5), QPointF(area.right(), std::round(lane.bottom()) - 0.5));
    const auto range = scopeRange(s);
    if (!range) {
      painter.setPen(muted);
      drawCanvasText(painter, QStringLiteral("no values"), TextFace::Sans, TEXT_SIZE, lane.left() + 8, lane.center().y(),
                     HAlign::Left, VAlign::Middle);
      continue;
    }
    const auto [lo, hi] = *range;
    const QRectF plot = lane.adjusted(0, 4, 0, -4);
    const auto yAt = [&, lo = lo, hi = hi](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    // The lane's own extremes at their heights (one label for a value that never changes).
    double least = hi, most = lo;
    for (const auto& v : s.values) {
      if (!v || !std::isfinite(*v)) continue;
      least = std::min(least, *v);
      most = std::max(most, *v);
    }
    painter.setPen(muted);
    drawCanvasText(painter, qtext(formatTraceValue(s, most)), TextFace::Sans, TEXT_SIZE - 1, lanes.left() - 6,
                   yAt(most), HAlign::Right, VAlign::Middle);
    if (formatTraceValue(s, least) != formatTraceValue(s, most))
      drawCanvasText(painter, qtext(formatTraceValue(s, least)), TextFace::Sans, TEXT_SIZE - 1, lanes.left() - 6,
                     yAt(least), HAlign::Right, VAlign::Middle);
    if (lo < 0 && hi > 0) {
      painter.setPen(QPen(grid, 1, Qt::DashLine));
      painter.drawLine(QPointF(plot.left(), yAt(0)), QPointF(plot.right(), yAt(0)));
    }
    // The line breaks where a moment has no value; a lone value shows as a dot.
    QPainterPath path;
    bool drawing = false;
    const QColor colour = scopeTraceColor(frame.theme, i);
    for (size_t k = 0; k < moments && k < s.values.size(); ++k) {
      const auto& v = s.values[k];
      if (!v || !std::isfinite(*v)) {
        drawing = false;
        continue;
      }
      const QPointF p(xAt(samples.timesSeconds[k]), yAt(*v));
      if (drawing) {
        // A value holds until the next tick: the line steps, as the circuit did.
        path.lineTo(p.x(), path.currentPosition().y());
        path.lineTo(p);
      } else {
        path.moveTo(p);
        const bool alone = k + 1 >= s.values.size() || !s.values[k + 1];
        if (alone) painter.fillRect(QRectF(p.x() - 1.5, p.y() - 1.5, 3, 3), colour);
      }
      drawing = true;
    }
    painter.setPen(QPen(colour, 1.75, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }

  if (frame.cursor && *frame.cursor < moments) {
    const QColor cursor = scopeCursorColor(frame.theme);
    const double cx = xAt(samples.timesSeconds[*frame.cursor]);
    painter.setPen(QPen(cursor, 1.5));
    painter.drawLine(QPointF(cx, lanes.top()), QPointF(cx, lanes.bottom()));
    painter.setPen(cursor);
    const QString when = qtext(formatNumber(std::round(samples.timesSeconds[*frame.cursor] * 10) / 10) + " s");
    const double w = canvasTextWidth(when, TextFace::SansBold, TEXT_SIZE) + 8;
    const QRectF label(std::clamp(cx - w / 2, lanes.left(), lanes.right() - w), lanes.bottom() + 1, w, AXIS_HEIGHT - 2);
    painter.fillRect(label, colorFromHex(theme.canvasBackground));
    drawCanvasText(painter, when, TextFace::SansBold, TEXT_SIZE, label.center().x(), label.center().y(), HAlign::Center,
                   VAlign::Middle);
  }
  painter.restore();
}

}  // namespace vw
