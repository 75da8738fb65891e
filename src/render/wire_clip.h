// Wires and current dots limited to what a surface shows, worked out in double precision before
// anything reaches the raster: a part however far away costs nothing, and no huge coordinate is
// handed to Qt (whose fixed-point raster overflows long before a double does).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QLineF>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace vw {

// How far beyond the shown area wires and dots are still worked out: more than a wire's half
// width, a dot's radius and the antialiased fringe, so that what shows looks as if unclipped.
inline constexpr double CLIP_MARGIN = 8;

// No wire plans more dots than this, whatever the area (a 960 x 640 canvas holds about 50 on its diagonal).
inline constexpr size_t MAX_DOTS_PER_WIRE = 4096;

// The current dots lie this far apart along a wire.
inline constexpr double DOT_SPACING = 24;

// The part of the painter's coordinates that can show anything: its clip, else its device.
QRectF visibleArea(const QPainter& painter);

// The piece of a wire that lies in an area (grown by CLIP_MARGIN).
struct ClippedWire {
  QLineF line;          // runs the same way as the wire
  bool whole = true;    // both ends were inside: `line` is the wire itself
  double skippedHalf = 0;  // half the distance from the wire's start to line.p1() (halved so it stays finite)

  // The skipped distance reduced modulo `period` (its phase for dots and dashes).
  double skippedModulo(double period) const;
};

// The piece of from→to within area grown by CLIP_MARGIN, or nothing when none of it is (or an
// end is not a finite point).
std::optional<ClippedWire> clipWire(QPointF from, QPointF to, const QRectF& area);

// Whether current dots are drawn for this current along this wire, somewhere along it (dots
// always move): at least 1 µA along a wire at least one unit long.
bool currentFlowShows(QPointF from, QPointF to, double amps);

// The centres of the current dots along from→to at the given time that lie in area (grown by
// CLIP_MARGIN): at most MAX_DOTS_PER_WIRE. Where the whole wire lies in the area, these are
// exactly the dots of the whole wire.
std::vector<QPointF> planCurrentDots(QPointF from, QPointF to, double amps, double timeSeconds, const QRectF& area);

}  // namespace vw
