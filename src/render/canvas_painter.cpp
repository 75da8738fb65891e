// A plain canvas painter: background, grid, wires as lines, parts as labelled boxes, and the notices.
#include "canvas_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include "model/catalogue.h"
#include "model/geometry.h"
#include "state/settings.h"

namespace vw {

namespace {

QColor color(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }

struct Notice {
  QString text;
  QColor foreground;
  QColor background;
  QRectF rect;
};

std::vector<Notice> notices(const CanvasFrame& frame) {
  std::vector<Notice> out;
  QFont font;
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  const QFontMetricsF metrics(font);
  double top = 12;
  auto add = [&](const QString& text, const char* fg, const char* bg) {
    const double w = metrics.horizontalAdvance(text) + 24;
    const double h = metrics.height() + 8;
    out.push_back({text, QColor(fg), QColor(bg), QRectF((CANVAS_WIDTH - w) / 2, top, w, h)});
    top = 36;
  };
  if (frame.viewingPast) add(QStringLiteral("⏱ Viewing past state — simulation paused"), "#953d00", "#fef3c6");
  if (frame.solveResult && !frame.solveResult->converged) {
    const QString error = frame.solveResult->error ? QString::fromStdString(*frame.solveResult->error)
                                                   : QStringLiteral("Circuit could not be solved.");
    add(QStringLiteral("⚠ ") + error, "#bf000f", "#ffe2e2");
  }
  return out;
}

}  // namespace

void paintCanvasFrame(QPainter& painter, const CanvasFrame& frame) {
  const ThemeColors& theme = themeColors(frame.theme);
  painter.save();
  painter.fillRect(QRectF(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT), color(theme.canvasBackground));
  if (frame.gridVisible) {
    painter.setPen(QPen(color(theme.gridLine), 1));
    for (int x = 0; x <= CANVAS_WIDTH; x += static_cast<int>(GRID_SIZE))
      painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, CANVAS_HEIGHT));
    for (int y = 0; y <= CANVAS_HEIGHT; y += static_cast<int>(GRID_SIZE))
      painter.drawLine(QPointF(0, y + 0.5), QPointF(CANVAS_WIDTH, y + 0.5));
  }
  painter.setRenderHint(QPainter::Antialiasing);
  const ComponentList& components = *frame.circuit.components;
  painter.setPen(QPen(QColor("#2563eb"), 2));
  for (const auto& wire : *frame.circuit.wires) {
    const Terminal* a = findTerminalById(components, wire->fromTerminal);
    const Terminal* b = findTerminalById(components, wire->toTerminal);
    if (a && b) painter.drawLine(QPointF(a->x, a->y), QPointF(b->x, b->y));
  }
  if (frame.pendingWire) {
    if (const Terminal* a = findTerminalById(components, frame.pendingWire->fromTerminalId)) {
      painter.setPen(QPen(QColor("#2563eb"), 2, Qt::DashLine));
      painter.drawLine(QPointF(a->x, a->y), QPointF(frame.pendingWire->toX, frame.pendingWire->toY));
    }
  }
  QFont font;
  font.setPixelSize(11);
  painter.setFont(font);
  for (const auto& c : components) {
    const ComponentBounds b = getComponentBounds(*c);
    const QRectF box(b.left, b.top, b.width, b.height);
    double activity = 0;
    if (frame.solveResult) activity = computeActivity(c->type, frame.solveResult->branchCurrent(c->id).value_or(0));
    QColor fill("#ffffff");
    if (activity > 0) fill = QColor::fromRgbF(1.0, 1.0 - 0.5 * activity, 1.0 - 0.9 * activity);
    const bool broken = frame.solveResult && frame.solveResult->isBroken(c->id);
    const bool selected = frame.selectedId && *frame.selectedId == c->id;
    painter.setBrush(fill);
    painter.setPen(QPen(broken ? QColor("#dc2626") : selected ? QColor("#3b82f6") : QColor("#374151"), selected ? 2 : 1));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(QColor("#111827"));
    const std::string label = std::string(componentLabelOrType(c->type)) + "\n" + getValueLabel(*c);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(label));
    painter.setBrush(QColor("#111827"));
    painter.setPen(Qt::NoPen);
    for (const auto& t : c->terminals) painter.drawEllipse(QPointF(t.x, t.y), 3, 3);
  }
  QFont noticeFont;
  noticeFont.setPixelSize(12);
  noticeFont.setWeight(QFont::Medium);
  painter.setFont(noticeFont);
  for (const Notice& n : notices(frame)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(n.background);
    painter.drawRoundedRect(n.rect, 6, 6);
    painter.setPen(n.foreground);
    painter.drawText(n.rect, Qt::AlignCenter, n.text);
  }
  painter.restore();
}

std::vector<QRectF> canvasNoticeRects(const CanvasFrame& frame) {
  std::vector<QRectF> rects;
  for (const Notice& n : notices(frame)) rects.push_back(n.rect);
  return rects;
}

}  // namespace vw
