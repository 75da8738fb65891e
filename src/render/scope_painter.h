// Paints the scope: each trace in a lane of its own, autoscaled, over a time axis in seconds, with the time travel cursor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QRectF>

#include "state/scope_samples.h"

class QPainter;

namespace vw {

// What one picture of the scope shows.
struct ScopeFrame {
  ScopeSamples samples;
  std::optional<size_t> cursor;  // the moment time travel shows, as an index of the samples
  // Each trace's value in the moment the window shows, for the title row; when empty, the value at
  // the cursor, else the newest.
  std::vector<std::optional<double>> shownValues;
  std::string theme = "light";
};

// Paints the scope into area: a title row with each trace's colour, name and value (shownValues, else
// the cursor's value, else the newest), then one lane per trace scaled to its own range with its extremes written
// at its left, drawn in steps (a value holds from its tick to the next), and the time axis under them.
void paintScope(QPainter& painter, const QRectF& area, const ScopeFrame& frame);

// The lane of the trace under a point of the area, or nothing (for a menu on a trace).
std::optional<size_t> scopeLaneAt(const QRectF& area, size_t traceCount, QPointF point);

// The range a trace is drawn over: its smallest and largest value widened by a tenth of their span
// (or around a value that never changes), nothing when it has no value.
std::optional<std::pair<double, double>> scopeRange(const ScopeSeries& series);

}  // namespace vw
