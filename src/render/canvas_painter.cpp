// Paints one frame of the circuit canvas: background, grid, wires with current, components and notices.
#include "canvas_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include "analysis/netlist.h"
#include "analysis/wire_currents.h"
#include "assist/diagnostics.h"
#include "model/catalogue.h"
#include "glow_cache.h"
#include "model/geometry.h"
#include "palette.h"
#include "symbol_text.h"
#include "symbols.h"
#include "wire_clip.h"

namespace vw {

namespace {

struct Notice {
  QString text;
  QColor ink;
  QColor fill;
  QRectF rect;
  double textSize;
};

constexpr double NOTICE_TEXT_SIZE = 12;
constexpr double NOTICE_HEIGHT = 24;
constexpr double NOTICE_PADDING = 12;
// The solver's own fixed words, under the explanation a learner reads first.
constexpr double FINE_PRINT_TEXT_SIZE = 10;
constexpr double FINE_PRINT_HEIGHT = 20;

std::vector<Notice> notices(const CanvasFrame& frame) {
  std::vector<Notice> out;
  double top = 12;
  const auto place = [&](QString text, QColor ink, QColor fill, bool finePrint = false) {
    const double size = finePrint ? FINE_PRINT_TEXT_SIZE : NOTICE_TEXT_SIZE;
    const double height = finePrint ? FINE_PRINT_HEIGHT : NOTICE_HEIGHT;
    const double width = canvasTextWidth(text, TextFace::SansMedium, size) + 2 * NOTICE_PADDING;
    out.push_back({std::move(text), ink, fill, QRectF((CANVAS_WIDTH - width) / 2, top, width, height), size});
    top += height;
  };
  if (frame.viewingPast) {
    place(QStringLiteral("\u23F1 Viewing past state \u2014 simulation paused"), QColor(0x95, 0x3d, 0x00),
          QColor(0xfe, 0xf3, 0xc6));
  }
  if (frame.solveResult && !frame.solveResult->converged) {
    const auto& error = frame.solveResult->error;
    const QString message = error && !error->empty() ? canvasText(*error)
                                                     : QStringLiteral("Circuit could not be solved.");
    const QColor ink(0xbf, 0x00, 0x0f), fill(0xff, 0xe2, 0xe2);
    if (frame.solveFailureText.empty()) {
      place(QStringLiteral("\u26A0 ") + message, ink, fill);
    } else {
      place(QStringLiteral("\u26A0 ") + canvasText(frame.solveFailureText), ink, fill);
      place(message, ink, fill, true);
    }
  }
  return out;
}

void drawNotice(QPainter& p, const Notice& n) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // A light shadow: two faint rounded rectangles a little below the label.
  p.setBrush(QColor(0, 0, 0, 14));
  p.drawRoundedRect(n.rect.adjusted(-1, 0, 1, 2), 7, 7);
  p.setBrush(QColor(0, 0, 0, 18));
  p.drawRoundedRect(n.rect.translated(0, 1), 6, 6);
  p.setBrush(n.fill);
  p.drawRoundedRect(n.rect, 6, 6);
  p.setPen(n.ink);
  drawCanvasText(p, n.text, TextFace::SansMedium, n.textSize, n.rect.center().x(), n.rect.center().y(),
                 HAlign::Center, VAlign::Middle);
  p.restore();
}

// The terminals of the circuit by id (the first of a repeated id), with their owners.
struct TerminalIndex {
  struct Entry {
    const Component* owner;
    size_t index;
  };
  std::unordered_map<std::string_view, Entry> byId;

  explicit TerminalIndex(const ComponentList& components) {
    for (const auto& c : components) {
      for (size_t i = 0; i < c->terminals.size(); ++i) byId.try_emplace(c->terminals[i].id, Entry{c.get(), i});
    }
  }
  const Entry* find(std::string_view id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &it->second;
  }
};

// The shown result's currents and broken parts, looked up by component id.
struct ResultIndex {
  std::unordered_map<std::string_view, double> currents;
  std::unordered_set<std::string_view> broken;

  explicit ResultIndex(const SolveResult* result) {
    if (!result) return;
    for (const auto& [id, amps] : result->branchCurrents) currents.try_emplace(id, amps);
    for (const auto& id : result->brokenComponentIds) broken.insert(id);
  }
  std::optional<double> current(std::string_view id) const {
    auto it = currents.find(id);
    if (it == currents.end()) return std::nullopt;
    return it->second;
  }
};

// The current each wire of the frame carries in its shown result (none without one), worked out once
// for each circuit and result: frames come far more often than ticks.
const std::vector<double>& shownWireCurrents(const CanvasFrame& frame) {
  struct Kept {
    ComponentListPtr components;
    WireListPtr wires;
    Shared<SolveResult> result;
    std::vector<double> amps;
  };
  thread_local Kept kept;
  if (kept.components != frame.circuit.components || kept.wires != frame.circuit.wires ||
      kept.result != frame.solveResult || kept.amps.size() != frame.circuit.wires->size()) {
    kept.components = frame.circuit.components;
    kept.wires = frame.circuit.wires;
    kept.result = frame.solveResult;
    kept.amps = frame.solveResult ? computeWireCurrents(frame.circuit, *frame.solveResult)
                                  : std::vector<double>(frame.circuit.wires->size(), 0.0);
  }
  return kept.amps;
}

// The notes under each resistor that is marked broken only by the rule for a resistor beside an LED,
// worked out once for each circuit and each result that differs in what they depend on: the real part's
// current takes a solve of its own, and a running board hands over a new result every tick.
const std::unordered_map<std::string, std::vector<std::string>>& ruleNotes(const CanvasFrame& frame) {
  struct Kept {
    ComponentListPtr components;
    WireListPtr wires;
    Shared<SolveResult> result;
    std::unordered_map<std::string, std::vector<std::string>> notes;
  };
  thread_local Kept kept;
  const auto sameInputs = [](const SolveResult* a, const SolveResult* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->brokenComponentIds == b->brokenComponentIds && a->drivenTerminalIds == b->drivenTerminalIds &&
           a->nodeVoltages == b->nodeVoltages && a->converged == b->converged;
  };
  if (kept.components != frame.circuit.components || kept.wires != frame.circuit.wires ||
      !sameInputs(kept.result.get(), frame.solveResult.get())) {
    kept.components = frame.circuit.components;
    kept.wires = frame.circuit.wires;
    kept.result = frame.solveResult;
    kept.notes.clear();
    if (frame.solveResult && !frame.solveResult->brokenComponentIds.empty()) {
      for (const auto& rule : ledNeighbourRuleBreaks(buildGraph(frame.circuit), *frame.solveResult))
        kept.notes[rule.componentId] = ledNeighbourRuleCanvasNote(rule);
    }
  }
  return kept.notes;
}

// The line a wire is drawn along, from its first terminal to its second; none when an end is missing.
std::optional<QLineF> wireLine(const TerminalIndex& terminals, const Wire& wire) {
  const auto* from = terminals.find(wire.fromTerminal);
  const auto* to = terminals.find(wire.toTerminal);
  if (!from || !to) return std::nullopt;
  const Terminal& a = from->owner->terminals[from->index];
  const Terminal& b = to->owner->terminals[to->index];
  return QLineF(a.x, a.y, b.x, b.y);
}

// Whether two shown results draw alike: the same currents, broken parts and notice.
bool sameDrawnResult(const SolveResult* a, const SolveResult* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->branchCurrents == b->branchCurrents && a->brokenComponentIds == b->brokenComponentIds &&
         a->converged == b->converged && a->error == b->error;
}

bool sameOledFrames(const OledFramebufferMap* a, const OledFramebufferMap* b) {
  if (a == b) return true;
  if (!a || !b || a->size() != b->size()) return false;
  return std::equal(a->begin(), a->end(), b->begin(), [](const auto& x, const auto& y) {
    return x.first == y.first && (x.second == y.second || (x.second && y.second && *x.second == *y.second));
  });
}

bool sameRgbLevels(const RgbActivityMap* a, const RgbActivityMap* b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

// Lines one unit wide covering the unit column right of each x and the unit row below each y. Under an
// upright zoom each line is a run of whole device pixels from the pixel its x (or y) falls in, as many as
// the zoom rounds to and one at least, so that no line falls between pixel centres and vanishes (at 84 %
// a unit is 0.84 pixels) or blurs into two half-tone columns.
void drawGrid(QPainter& p, const QColor& color) {
  const auto step = static_cast<int>(GRID_SIZE);
  const QTransform world = p.worldTransform();
  if (world.isRotating() || world.m11() <= 0 || world.m22() <= 0) {
    for (int x = 0; x <= CANVAS_WIDTH; x += step) p.fillRect(QRectF(x, 0, 1, CANVAS_HEIGHT), color);
    for (int y = 0; y <= CANVAS_HEIGHT; y += step) p.fillRect(QRectF(0, y, CANVAS_WIDTH, 1), color);
    return;
  }
  const double dpr = p.device() ? p.device()->devicePixelRatio() : 1.0;
  const double sx = world.m11() * dpr, sy = world.m22() * dpr, dx = world.dx() * dpr, dy = world.dy() * dpr;
  // The device pixel a canvas coordinate falls in (a hair of rounding error does not move it back one).
  const auto pixelX = [&](double x) { return std::floor(x * sx + dx + 1e-6); };
  const auto pixelY = [&](double y) { return std::floor(y * sy + dy + 1e-6); };
  const double wide = std::max(1.0, std::round(sx)), high = std::max(1.0, std::round(sy));
  const double left = pixelX(0), top = pixelY(0);
  const double right = std::ceil(CANVAS_WIDTH * sx + dx - 1e-6), bottom = std::ceil(CANVAS_HEIGHT * sy + dy - 1e-6);
  p.save();
  p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
  p.setRenderHint(QPainter::Antialiasing, false);
  // The lines on the far edges cover the unit beyond the surface, outside it as at every zoom.
  for (int x = 0; x < CANVAS_WIDTH; x += step) p.fillRect(QRectF(pixelX(x), top, wide, bottom - top), color);
  for (int y = 0; y < CANVAS_HEIGHT; y += step) p.fillRect(QRectF(left, pixelY(y), right - left, high), color);
  p.restore();
}

// The layer under the current dots: the theme's background, the grid and the wires. It changes only
// with the theme, the grid setting, the wires' ends and the device pixels, so it is painted once into
// an image and copied onto the frames that follow.
struct StaticLayerKey {
  QRgb background = 0;
  QRgb grid = 0;
  QRgb wire = 0;
  bool gridVisible = false;
  bool antialiased = false;
  double scale = 0;
  std::vector<QLineF> wires;
  bool operator==(const StaticLayerKey&) const = default;
};

void paintStaticLayer(QPainter& p, const StaticLayerKey& key) {
  p.fillRect(QRectF(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT), QColor::fromRgba(key.background));
  if (key.gridVisible) drawGrid(p, QColor::fromRgba(key.grid));
  for (const QLineF& wire : key.wires) drawWire(p, wire.p1(), wire.p2(), false, QColor::fromRgba(key.wire));
}

// Copies the layer from the image made for the same key, making it first when the key changed. Paints
// the layer directly when the painter would not copy pixel for pixel (a turn, a fractional offset, a
// blend mode or opacity of its own). The layer is opaque, so the copy is a plain copy of pixels.
void drawStaticLayer(QPainter& painter, StaticLayerKey key) {
  const double scale = uprightDeviceScale(painter);
  const QTransform world = painter.worldTransform();
  const double dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  const bool copies = scale > 0 && whole(world.dx() * dpr) && whole(world.dy() * dpr) &&
                      whole(CANVAS_WIDTH * scale) && whole(CANVAS_HEIGHT * scale) && painter.opacity() == 1 &&
                      painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                      qAlpha(key.background) == 255;
  if (!copies) {
    paintStaticLayer(painter, key);
    return;
  }
  key.scale = scale;
  key.antialiased = painter.testRenderHint(QPainter::Antialiasing);
  struct Layer {
    StaticLayerKey key;
    QImage image;
  };
  thread_local Layer layer;
  if (layer.image.isNull() || !(layer.key == key)) {
    layer.image = QImage(static_cast<int>(std::lround(CANVAS_WIDTH * scale)),
                         static_cast<int>(std::lround(CANVAS_HEIGHT * scale)), QImage::Format_RGB32);
    QPainter p(&layer.image);
    p.setRenderHint(QPainter::Antialiasing, key.antialiased);
    p.scale(scale, scale);
    paintStaticLayer(p, key);
    p.end();
    layer.key = std::move(key);
  }
  blitSprite(painter, QPointF(0, 0), layer.image);
}

// How far a part's drawing may reach beyond its bounding box: outlines, the warning sign, the
// value label, pin labels and glows all stay well within it.
constexpr double DRAWING_REACH = 160;

// Whether anything of the part can fall in the area; a part far outside is never handed to the
// raster (whose fixed-point coordinates overflow long before a double's).
bool mayShow(const Component& c, const QRectF& area) {
  const ComponentBounds b = getComponentBounds(c);
  return b.left + b.width >= area.left() - DRAWING_REACH && b.left <= area.right() + DRAWING_REACH &&
         b.top + b.height >= area.top() - DRAWING_REACH && b.top <= area.bottom() + DRAWING_REACH;
}

}  // namespace

void paintCanvasFrame(QPainter& painter, const CanvasFrame& frame) {
  const ThemePalette& theme = themePalette(frame.theme);
  painter.save();
  painter.setClipRect(QRectF(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT), Qt::IntersectClip);

  const ComponentList& components = *frame.circuit.components;
  const TerminalIndex terminals(components);
  const ResultIndex result(frame.solveResult.get());
  // Wires are drawn with the background and grid; their current dots go over all of them.
  StaticLayerKey layer;
  layer.background = colorFromHex(theme.canvasBackground).rgba();
  layer.grid = colorFromHex(theme.gridLine).rgba();
  layer.wire = colorFromHex(theme.wire).rgba();
  layer.gridVisible = frame.gridVisible;
  std::vector<double> currents;
  const std::vector<double>& wireAmps = shownWireCurrents(frame);
  for (size_t k = 0; k < frame.circuit.wires->size(); ++k) {
    const auto line = wireLine(terminals, *(*frame.circuit.wires)[k]);
    if (!line) continue;
    layer.wires.push_back(*line);
    currents.push_back(wireAmps[k]);
  }
  drawStaticLayer(painter, layer);
  for (size_t i = 0; i < currents.size(); ++i)
    drawCurrentFlow(painter, layer.wires[i].p1(), layer.wires[i].p2(), currents[i], frame.timeSeconds);
  if (frame.pendingWire) {
    if (const auto* start = terminals.find(frame.pendingWire->fromTerminalId)) {
      const Terminal& a = start->owner->terminals[start->index];
      drawWire(painter, QPointF(a.x, a.y), QPointF(frame.pendingWire->toX, frame.pendingWire->toY), true,
               QColor::fromRgba(layer.wire));
    }
  }
  const QRectF area = visibleArea(painter);
  const bool solved = frame.solveResult && frame.solveResult->converged;
  const auto& notes = ruleNotes(frame);
  for (const auto& c : components) {
    if (!mayShow(*c, area)) continue;
    DrawOptions options;
    options.palette = &theme;
    if (solved) options.reading = meterReading(*c, result.current(c->id).value_or(0));
    options.selected = frame.selectedId && *frame.selectedId == c->id;
    options.broken = result.broken.contains(c->id) ||
                     std::find(frame.blamedIds.begin(), frame.blamedIds.end(), c->id) != frame.blamedIds.end();
    options.activity = computeActivity(c->type, result.current(c->id).value_or(0));
    if (solved) {
      const double amps = result.current(c->id).value_or(0);
      if (ledInDanger(*c, amps)) options.danger = formatReadingAmps(std::abs(amps));
    }
    if (const auto note = notes.find(c->id); note != notes.end()) options.notes = note->second;
    options.time = frame.timeSeconds;
    if (c->type == "oled96" && frame.oledFramebuffers) {
      if (const auto* fb = frame.oledFramebuffers->find(c->id)) options.oledFramebuffer = *fb;
    }
    if (c->type == "rgbled" && frame.rgbActivity) {
      if (const auto* rgb = frame.rgbActivity->find(c->id)) options.rgbActivity = *rgb;
    }
    drawComponent(painter, *c, options);
  }
  for (const auto& notice : notices(frame)) drawNotice(painter, notice);
  painter.restore();
}

bool frameAnimated(const CanvasFrame& frame) {
  const ComponentList& components = *frame.circuit.components;
  const ResultIndex result(frame.solveResult.get());
  for (const auto& c : components)
    if (bodyAnimated(*c, computeActivity(c->type, result.current(c->id).value_or(0)))) return true;
  const TerminalIndex terminals(components);
  const std::vector<double>& wireAmps = shownWireCurrents(frame);
  for (size_t k = 0; k < frame.circuit.wires->size(); ++k) {
    const auto line = wireLine(terminals, *(*frame.circuit.wires)[k]);
    if (line && currentFlowShows(line->p1(), line->p2(), wireAmps[k])) return true;
  }
  return false;
}

bool sameStill(const CanvasFrame& a, const CanvasFrame& b) {
  return a.circuit.components == b.circuit.components && a.circuit.wires == b.circuit.wires &&
         a.selectedId == b.selectedId && a.pendingWire == b.pendingWire && a.theme == b.theme &&
         a.gridVisible == b.gridVisible && a.viewingPast == b.viewingPast &&
         sameDrawnResult(a.solveResult.get(), b.solveResult.get()) &&
         sameOledFrames(a.oledFramebuffers.get(), b.oledFramebuffers.get()) &&
         sameRgbLevels(a.rgbActivity.get(), b.rgbActivity.get());
}

std::vector<QRectF> canvasNoticeRects(const CanvasFrame& frame) {
  std::vector<QRectF> rects;
  for (const auto& notice : notices(frame)) rects.push_back(notice.rect);
  return rects;
}

}  // namespace vw
