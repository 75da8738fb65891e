// What one frame of the circuit canvas shows, and the call that paints it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QRectF>

#include "analysis/dc_solver.h"   // SolveResult
#include "model/circuit.h"        // Circuit
#include "model/shared_value.h"   // Shared<T>
#include "runtime/cosim_step.h"   // OledFramebufferMap, RgbActivityMap

class QPainter;

namespace vw {

inline constexpr int CANVAS_WIDTH = 960;
inline constexpr int CANVAS_HEIGHT = 640;

// The loose wire the user is drawing: from a terminal to the pointer.
struct PendingWire {
  std::string fromTerminalId;
  double toX = 0;
  double toY = 0;
  bool operator==(const PendingWire&) const = default;
};

// Everything one frame draws. A null result (or null maps) means nothing has been solved:
// no part shows activity and no notice shows.
struct CanvasFrame {
  Circuit circuit;                               // the circuit in the editor
  Shared<SolveResult> solveResult;               // the shown result (a viewed snapshot's in time travel)
  Shared<OledFramebufferMap> oledFramebuffers;   // the shown OLED frames
  Shared<RgbActivityMap> rgbActivity;            // the shown RGB LED levels
  std::optional<std::string> selectedId;
  std::optional<PendingWire> pendingWire;
  std::string theme = "light";                   // a name of THEMES; unknown names draw as "light"
  bool gridVisible = true;
  double timeSeconds = 0;                        // animation time since the frame loop started
  bool viewingPast = false;                      // a history snapshot is shown
  std::string solveFailureText;                  // why the shown solve failed: a line below its notice
  std::vector<std::string> blamedIds;            // the parts that line names, outlined as broken
};

// Paints the whole 960 x 640 surface (background, grid, wires with current dots, pending wire,
// components, notices) with the surface's top-left corner at the painter's origin. The painter's
// transform may scale (for a 2x picture). Does not draw the rounded border/shadow around the surface.
void paintCanvasFrame(QPainter& painter, const CanvasFrame& frame);

// Whether the frame's picture changes with the animation time alone: current dots marching along a
// wire, or a motor's needle turning. A still frame looks the same until its inputs change.
bool frameAnimated(const CanvasFrame& frame);

// Whether two frames paint the same picture at the same animation time: the same circuit, selection,
// pending wire, theme and grid, and shown results that draw alike (node voltages are not drawn).
bool sameStill(const CanvasFrame& a, const CanvasFrame& b);

// The rectangle (in canvas units) of each notice drawn over the canvas for this frame, so a
// press on a notice can be kept from the canvas.
std::vector<QRectF> canvasNoticeRects(const CanvasFrame& frame);

}  // namespace vw
