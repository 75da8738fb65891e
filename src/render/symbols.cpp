// The symbols of the canvas: one component, one wire, and the current dots along a wire.
#include "symbols.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <QCache>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "glow_cache.h"
#include "model/catalogue.h"
#include "model/geometry.h"
#include "symbol_text.h"

namespace vw {

namespace {

const QColor INK(0x1f, 0x29, 0x37);            // symbol stroke, fill and text
const QColor SELECTED_INK(0x3b, 0x82, 0xf6);   // the same when selected; also the selection outline
const QColor PIN_NEGATIVE(0xdc, 0x26, 0x26);   // terminal 0 of a plain part
const QColor PIN_POSITIVE(0x05, 0x96, 0x69);   // terminal 1, and every named pin
const QColor BROKEN(0xdc, 0x26, 0x26);         // broken outline and warning sign
const QColor LABEL_GREY(0x6b, 0x72, 0x80);     // value label, "IR"
const QColor WIRE(0x37, 0x41, 0x51);
const QColor CURRENT(0xf9, 0x73, 0x16);        // current dots, motor needle
const QColor BUZZER_GLOW(0xf5, 0x9e, 0x0b);
const QColor SCREEN(0x0b, 0x12, 0x20);         // OLED screen background
const QColor SCREEN_LIT(0x7d, 0xd3, 0xfc);     // OLED lit pixels and text
const QColor RGB_RED(0xef, 0x44, 0x44);
const QColor RGB_GREEN(0x22, 0xc5, 0x5e);
const QColor RGB_BLUE(0x3b, 0x82, 0xf6);
const QColor RGB_GLOW(0xa8, 0x55, 0xf7);

constexpr double PI = std::numbers::pi;

QColor colorFromHex(std::string_view hex) {
  return QColor::fromString(QLatin1StringView(hex.data(), static_cast<qsizetype>(hex.size())));
}

// Drawing in one component's frame, with its symbol colour.
class SymbolPen {
 public:
  SymbolPen(QPainter& p, QColor ink) : p_(p), ink_(ink) {
    pen_ = QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p_.setPen(pen_);
    p_.setBrush(Qt::NoBrush);
  }
  QPainter& painter() { return p_; }
  const QColor& ink() const { return ink_; }
  void restorePen() {
    p_.setPen(pen_);
    p_.setBrush(Qt::NoBrush);
  }

  void line(double x1, double y1, double x2, double y2) { p_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
  void polyline(std::initializer_list<QPointF> points) {
    p_.drawPolyline(points.begin(), static_cast<int>(points.size()));
  }
  void circle(double cx, double cy, double r) { p_.drawEllipse(QPointF(cx, cy), r, r); }
  void dot(double cx, double cy, double r, const QColor& color) { drawDisc(p_, QPointF(cx, cy), r, color); }
  void dot(double cx, double cy, double r) { dot(cx, cy, r, ink_); }
  void rect(double x, double y, double w, double h) { p_.drawRect(QRectF(x, y, w, h)); }
  // An arc about (cx, cy) from angle a0 to a1 (radians, growing clockwise on screen).
  void arc(double cx, double cy, double r, double a0, double a1) {
    QPainterPath path;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    const double start = -a0 * 180 / PI, sweep = -(a1 - a0) * 180 / PI;
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    p_.drawPath(path);
  }
  void text(const QString& s, TextFace face, double size, double x, double y, HAlign h = HAlign::Center,
            VAlign v = VAlign::Middle) {
    drawCanvasText(p_, s, face, size, x, y, h, v);
  }

  // The pieces shared by several bodies.
  void leads(double a) {
    line(-40, 0, -a, 0);
    line(a, 0, 40, 0);
  }
  void signs() {
    text(QStringLiteral("\u2212"), TextFace::SansBold, 12, -32, -24);
    text(QStringLiteral("+"), TextFace::SansBold, 12, 32, -24);
  }
  void cell() {
    leads(12);
    line(-12, -8, -12, 8);
    line(12, -16, 12, 16);
    signs();
  }
  void zigzag() {
    polyline({{-40, 0}, {-24, 0}, {-24, -12}, {-16, 12}, {-8, -12}, {0, 12}, {8, -12}, {16, 12}, {24, -12},
              {24, 0}, {40, 0}});
  }
  void lightArrows() {
    for (double d : {-6.0, 6.0}) {
      line(d - 8, -26, d, -18);
      line(d - 3, -20, d, -18);
      line(d - 6, -21, d, -18);
    }
  }
  // Leads, bar and a stroked triangle; bodies that fill the triangle draw it themselves.
  void diodeFrame() {
    leads(12);
    line(12, -12, 12, 12);
  }
  static QPainterPath diodeTriangle() {
    QPainterPath path;
    path.moveTo(-12, -12);
    path.lineTo(-12, 12);
    path.lineTo(12, 0);
    path.closeSubpath();
    return path;
  }
  void diode() {
    diodeFrame();
    p_.drawPath(diodeTriangle());
  }
  void contacts(double a) {
    leads(a);
    dot(-a, 0, 3);
    dot(a, 0, 3);
  }
  void roundBody(const QString& label) {
    leads(18);
    circle(0, 0, 18);
    if (!label.isEmpty()) text(label, TextFace::SansBold, 13, 0, 1);
  }

 private:
  QPainter& p_;
  QColor ink_;
  QPen pen_;
};

bool isClosed(const Component& c) {
  if (auto closed = c.properties.boolean("closed")) return *closed;
  return getDefaultProperties(c.type).boolean("closed").value_or(false);
}

// The glow a body draws with these options: its shape and blur, or a blur of 0 for none.
std::pair<GlowShape, double> bodyGlow(const Component& c, const DrawOptions& o) {
  if (!o.glow) return {GlowShape::LedTriangle, 0};
  if (c.type == "led" && o.activity > 0) return {GlowShape::LedTriangle, 8 + 12 * o.activity};
  if (c.type == "buzzer" && o.activity > 0) return {GlowShape::Ring18, 6 + 10 * o.activity};
  const RgbActivity& a = o.rgbActivity;
  if (c.type == "rgbled" && (a.r > 0 || a.g > 0 || a.b > 0)) return {GlowShape::Disk16, 10};
  return {GlowShape::LedTriangle, 0};
}

void drawLed(SymbolPen& s, const Component& c, const DrawOptions& o) {
  QPainter& p = s.painter();
  s.diodeFrame();
  const std::string* colorName = c.properties.text("color");
  const std::string_view name = colorName ? std::string_view(*colorName) : std::string_view("red");
  const bool rgb = name == "rgb";
  const auto symbolHex = ledSymbolColor(name);
  const QColor ledColor = symbolHex ? colorFromHex(*symbolHex) : s.ink();
  QBrush paint(ledColor);
  if (rgb) {
    QLinearGradient gradient(-12, 0, 12, 0);
    gradient.setColorAt(0, RGB_RED);
    gradient.setColorAt(0.5, RGB_GREEN);
    gradient.setColorAt(1, RGB_BLUE);
    paint = QBrush(gradient);
  }
  const QPainterPath triangle = SymbolPen::diodeTriangle();
  if (o.activity > 0) {
    p.save();
    p.setOpacity(p.opacity() * (0.4 + 0.6 * o.activity));
    if (const auto [shape, blur] = bodyGlow(c, o); blur > 0) drawGlow(p, shape, rgb ? RGB_GLOW : ledColor, blur);
    p.fillPath(triangle, paint);
    p.restore();
  } else {
    p.setPen(QPen(paint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangle);
    s.restorePen();
  }
  if (name == "infrared") {
    p.setPen(LABEL_GREY);
    s.text(QStringLiteral("IR"), TextFace::Sans, 8, 0, -18);
    s.restorePen();
  }
}

void drawOledContent(SymbolPen& s, const OledFramebuffer& fb) {
  QPainter& p = s.painter();
  constexpr double K = 0.75;
  p.setPen(Qt::NoPen);
  p.setBrush(SCREEN_LIT);
  // Runs of lit pixels in a row become one rectangle: the same squares, fewer calls.
  QList<QRectF> rects;
  for (int r = 0; r < OLED_HEIGHT; ++r) {
    const auto* row = fb.pixels.data() + r * OLED_WIDTH;
    for (int col = 0; col < OLED_WIDTH;) {
      if (!row[col]) {
        ++col;
        continue;
      }
      int end = col;
      while (end < OLED_WIDTH && row[end]) ++end;
      rects.append(QRectF(-48 + K * col, -24 + K * r, K * (end - col), K));
      col = end;
    }
  }
  if (!rects.isEmpty()) p.drawRects(rects.constData(), static_cast<int>(rects.size()));
  for (const auto& cmd : fb.textCommands) {
    p.setPen(cmd.on ? SCREEN_LIT : SCREEN);
    const double size = std::max(6.0, 8 * cmd.size * K);
    drawCanvasText(p, QString::fromStdString(cmd.text), TextFace::Mono, size, -48 + K * cmd.x, -24 + K * cmd.y,
                   HAlign::Left, VAlign::Top);
  }
  s.restorePen();
}

// Pin labels at 8, right-aligned and ending `gap` left of each pin.
void leftPinLabels(SymbolPen& s, const Component& c, double gap) {
  for (const auto& pin : getPinLayout(c.type)) {
    if (pin.label) s.text(QString::fromUtf8(pin.label->data(), static_cast<qsizetype>(pin.label->size())),
                          TextFace::Sans, 8, pin.x - gap, pin.y, HAlign::Right);
  }
}

void drawBody(SymbolPen& s, const Component& c, const DrawOptions& o) {
  const std::string& t = c.type;
  QPainter& p = s.painter();
  if (t == "battery") {
    s.cell();
  } else if (t == "solarcell") {
    s.cell();
    s.circle(0, -16, 4);
    for (int k = 0; k < 6; ++k) {
      const double a = k * PI / 3;
      s.line(7 * std::cos(a), -16 + 7 * std::sin(a), 10 * std::cos(a), -16 + 10 * std::sin(a));
    }
  } else if (t == "currentsource") {
    s.leads(18);
    s.circle(0, 0, 18);
    s.line(-10, 0, 10, 0);
    s.line(10, 0, 4, -6);
    s.line(10, 0, 4, 6);
    s.signs();
  } else if (t == "resistor") {
    s.zigzag();
  } else if (t == "potentiometer") {
    s.zigzag();
    s.line(-20, 20, 20, -20);
    s.line(20, -20, 13, -18);
    s.line(20, -20, 18, -13);
  } else if (t == "rheostat") {
    s.zigzag();
    s.line(0, 22, 0, 6);
    s.line(0, 6, -4, 12);
    s.line(0, 6, 4, 12);
  } else if (t == "photoresistor") {
    s.zigzag();
    s.arc(0, 0, 22, 1.15 * PI, 1.85 * PI);
    s.lightArrows();
  } else if (t == "thermistor") {
    s.zigzag();
    s.text(QStringLiteral("t\u00B0"), TextFace::Sans, 11, 0, -20);
  } else if (t == "forcesensor") {
    s.zigzag();
    s.polyline({{-10, -20}, {0, -12}, {10, -20}});
  } else if (t == "varistor") {
    s.leads(16);
    p.drawEllipse(QPointF(0, 0), 16, 12);
    s.line(-8, 8, 8, -8);
  } else if (t == "soundsensor") {
    s.zigzag();
    for (double r : {6.0, 11.0, 16.0}) s.arc(0, -18, r, 1.2 * PI, 1.8 * PI);
  } else if (t == "gassensor") {
    s.zigzag();
    s.text(QStringLiteral("gas"), TextFace::Sans, 9, 0, -18);
  } else if (t == "led") {
    drawLed(s, c, o);
  } else if (t == "diode") {
    s.diode();
  } else if (t == "zener") {
    s.diode();
    s.line(12, -12, 16, -16);
    s.line(12, 12, 8, 16);
  } else if (t == "schottky") {
    s.diode();
    s.polyline({{12, -12}, {16, -12}, {16, -8}});
    s.polyline({{12, 12}, {8, 12}, {8, 16}});
  } else if (t == "photodiode") {
    s.diode();
    s.lightArrows();
  } else if (t == "switch") {
    s.contacts(16);
    if (isClosed(c)) s.line(-16, 0, 16, 0);
    else s.line(-16, 0, 12, -14);
  } else if (t == "toggle") {
    s.contacts(16);
    const QPointF end = isClosed(c) ? QPointF(16, 0) : QPointF(10, -16);
    s.line(-16, 0, end.x(), end.y());
    s.dot(end.x(), end.y(), 3);
  } else if (t == "rocker") {
    s.leads(16);
    s.rect(-16, -10, 32, 20);
    if (isClosed(c)) s.line(-10, -10, 10, -10);
    else s.line(-10, 10, 10, 10);
  } else if (t == "pushbutton") {
    s.contacts(16);
    s.line(-6, -14, 6, -14);
    s.line(0, -14, 0, isClosed(c) ? -3 : -8);
  } else if (t == "limitswitch") {
    s.contacts(16);
    const bool closed = isClosed(c);
    const double g = closed ? -2 : -14;
    s.line(-16, g, 16, closed ? -2 : 0);
    s.circle(-16, g, 3);
  } else if (t == "fuse") {
    s.leads(16);
    s.rect(-16, -8, 32, 16);
    if (isClosed(c)) {
      s.line(-16, 0, 16, 0);
    } else {
      s.line(-16, 0, -4, 0);
      s.line(4, 6, 16, 0);
    }
  } else if (t == "breaker") {
    s.leads(16);
    s.rect(-16, -10, 32, 20);
    if (isClosed(c)) s.line(-16, 0, 16, 0);
    else s.line(-16, 0, 6, -8);
  } else if (t == "reedswitch") {
    s.contacts(16);
    const bool closed = isClosed(c);
    if (closed) s.line(-16, 0, 16, 0);
    else s.line(-16, 0, 12, -10);
    s.text(QStringLiteral("N S"), TextFace::Sans, 9, 0, closed ? -14 : -22);
  } else if (t == "tiltswitch") {
    s.contacts(16);
    s.rect(-14, -12, 28, 24);
    if (isClosed(c)) s.dot(0, 4, 4);
    else s.dot(8, -2, 4);
  } else if (t == "jumper") {
    QPainterPath path;
    path.moveTo(-40, 0);
    path.lineTo(-10, 0);
    path.quadTo(0, -14, 10, 0);
    path.lineTo(40, 0);
    p.drawPath(path);
  } else if (t == "buzzer") {
    if (const auto [shape, blur] = bodyGlow(c, o); blur > 0) drawGlow(p, shape, BUZZER_GLOW, blur);
    s.roundBody(QStringLiteral("\u266A"));
  } else if (t == "motor") {
    s.roundBody(QStringLiteral("M"));
    if (o.activity > 0) {
      const double theta = 6 * o.time * o.activity;
      p.setPen(QPen(CURRENT, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      s.line(0, 0, 14 * std::cos(theta), 14 * std::sin(theta));
      s.restorePen();
    }
  } else if (t == "lightbulb") {
    s.roundBody({});
    s.line(-9, -9, 9, 9);
    s.line(9, -9, -9, 9);
  } else if (t == "ammeter") {
    s.roundBody(QStringLiteral("A"));
  } else if (t == "voltmeter") {
    s.roundBody(QStringLiteral("V"));
  } else if (t == "esp32") {
    s.rect(-70, -160, 140, 320);
    s.text(QStringLiteral("ESP32"), TextFace::SansBold, 11, 0, 4);
    for (const auto& pin : getPinLayout(t)) {
      if (!pin.label) continue;
      const QString label = QString::fromUtf8(pin.label->data(), static_cast<qsizetype>(pin.label->size()));
      if (pin.x < 0) s.text(label, TextFace::Sans, 8, pin.x - 6, pin.y, HAlign::Right);
      else s.text(label, TextFace::Sans, 8, pin.x + 6, pin.y, HAlign::Left);
    }
  } else if (t == "oled96") {
    s.rect(-52, -28, 104, 56);
    p.setBrush(SCREEN);
    s.rect(-48, -24, 96, 48);
    s.restorePen();
    if (o.oledFramebuffer) drawOledContent(s, *o.oledFramebuffer);
    leftPinLabels(s, c, 6);
  } else if (t == "ultrasonic") {
    s.rect(-30, -21, 60, 42);
    s.circle(-10, 0, 8);
    s.circle(10, 0, 8);
    leftPinLabels(s, c, 6);
  } else if (t == "rgbled") {
    const RgbActivity& a = o.rgbActivity;
    if (a.r > 0 || a.g > 0 || a.b > 0) {
      const auto channel = [](double v) { return static_cast<int>(std::lround(255 * std::clamp(v, 0.0, 1.0))); };
      const QColor mixed(channel(a.r), channel(a.g), channel(a.b));
      if (const auto [shape, blur] = bodyGlow(c, o); blur > 0) drawGlow(p, shape, mixed, blur);
      p.setPen(Qt::NoPen);
      p.setBrush(mixed);
      s.circle(0, 0, 16);
      s.restorePen();
    }
    s.circle(0, 0, 16);
    leftPinLabels(s, c, 20);
  } else if (t == "ground") {
    s.line(-40, 0, 40, 0);
    s.line(0, 0, 0, 12);
    s.line(-16, 12, 16, 12);
    s.line(-11, 18, 11, 18);
    s.line(-6, 24, 6, 24);
  }
}

void drawPinMarkers(SymbolPen& s, const Component& c) {
  const auto& layout = getPinLayout(c.type);
  for (size_t i = 0; i < layout.size(); ++i) {
    const auto& pin = layout[i];
    if (pin.label) {
      s.dot(pin.x, pin.y, 3.5, PIN_POSITIVE);
      continue;
    }
    const QColor& color = i == 0 ? PIN_NEGATIVE : PIN_POSITIVE;
    s.dot(pin.x, pin.y, 3.5, color);
    s.painter().setPen(color);
    s.text(i == 0 ? QStringLiteral("\u2212") : QStringLiteral("+"), TextFace::SansBold, 10, pin.x, pin.y - 7);
    s.restorePen();
  }
}

// Body and pin markers, in the component's own frame.
void paintBodyAndPins(QPainter& painter, const Component& component, const DrawOptions& options) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(component.x, component.y);
  painter.rotate(component.rotation);
  SymbolPen s(painter, options.selected ? SELECTED_INK : INK);
  drawBody(s, component, options);
  drawPinMarkers(s, component);
}

// Lit bodies are drawn from sprites by their activity in steps of 1/256: the triangle's opacity
// then moves by less than one level of 8-bit colour, and the glow by less than its own cache's step.
constexpr double ACTIVITY_STEPS = 256;

// Whether a body can come from a sprite: everything but a turning motor needle and an OLED
// showing a picture.
bool hasSpriteBody(const Component& c, const DrawOptions& o) {
  if (bodyAnimated(c, o.activity)) return false;
  if (c.type == "oled96") return !o.oledFramebuffer;
  return true;
}

// The reach of a body and its pin markers and labels around its centre, at rotation 0.
QRectF bodyReach(std::string_view type) {
  if (type == "esp32") return QRectF(-112, -172, 224, 344);
  if (type == "oled96" || type == "ultrasonic" || type == "rgbled") return QRectF(-104, -40, 164, 80);
  return QRectF(-48, -40, 96, 80);
}

// Draws a body from a sprite made once per look (type, rotation, selection, state, LED colour,
// activity step, mixed colour) and device scale, placed on the nearest device pixel. False when
// the body changes with time or the painter turns by other than quarter turns.
bool drawCachedBody(QPainter& painter, const Component& c, const DrawOptions& options) {
  if (!hasSpriteBody(c, options)) return false;
  const double scale = uprightDeviceScale(painter);
  if (scale <= 0) return false;
  const double rotation = std::fmod(std::fmod(c.rotation, 360) + 360, 360);
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return false;
  DrawOptions o = options;
  // A part with any current at all stays lit: its step is at least the first.
  const double step = o.activity > 0 ? std::max(1.0, std::round(std::min(o.activity, 1.0) * ACTIVITY_STEPS)) : 0;
  o.activity = step / ACTIVITY_STEPS;
  const std::string* color = c.properties.text("color");
  QByteArray key = QByteArray::fromStdString(c.type);
  key += '|' + QByteArray::number(rotation) + '|' + QByteArray::number(scale) + '|' + (o.selected ? 's' : '-') +
         (isClosed(c) ? 'c' : 'o') + (o.glow ? 'g' : '-');
  if (c.type == "led" && color) key += '|' + QByteArray::fromStdString(*color);
  if (c.type == "led" || c.type == "buzzer") key += '|' + QByteArray::number(step);
  if (c.type == "rgbled") {
    const RgbActivity& a = o.rgbActivity;
    key += '|' + QByteArray::number(a.r) + ',' + QByteArray::number(a.g) + ',' + QByteArray::number(a.b);
  }
  thread_local QCache<QByteArray, QImage> sprites(64 * 1024);  // cost in KiB: 200 lit LEDs at scale 2 fit
  QImage* sprite = sprites.object(key);
  QRectF local = bodyReach(c.type);
  if (const auto [shape, blur] = bodyGlow(c, o); blur > 0) {
    const double g = glowReach(shape, blur);
    local = local.united(QRectF(-g, -g, 2 * g, 2 * g));
  }
  const QRectF reach = QTransform().rotate(rotation).mapRect(local);
  if (!sprite) {
    auto made = std::make_unique<QImage>(static_cast<int>(std::ceil(reach.width() * scale)),
                                         static_cast<int>(std::ceil(reach.height() * scale)),
                                         QImage::Format_ARGB32_Premultiplied);
    made->fill(Qt::transparent);
    {
      QPainter p(made.get());
      p.scale(scale, scale);
      p.translate(-reach.left(), -reach.top());
      Component atOrigin = c;
      atOrigin.x = 0;
      atOrigin.y = 0;
      paintBodyAndPins(p, atOrigin, o);
    }
    sprite = made.get();
    if (!sprites.insert(key, made.release(), std::max<qsizetype>(1, sprite->sizeInBytes() / 1024))) return false;
  }
  blitSprite(painter, QPointF(c.x + reach.left(), c.y + reach.top()), *sprite);
  return true;
}

QPen outlinePen(const QColor& color, double width) {
  QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4 / width, 3 / width});  // 4 on, 3 off, in canvas units
  return pen;
}

}  // namespace

void drawComponent(QPainter& painter, const Component& component, const DrawOptions& options) {
  if (!drawCachedBody(painter, component, options)) {
    painter.save();
    paintBodyAndPins(painter, component, options);
    painter.restore();
  }

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const ComponentBounds b = getComponentBounds(component);
  const QRectF outline(b.left - 4, b.top - 4, b.width + 8, b.height + 8);
  painter.setBrush(Qt::NoBrush);
  if (options.selected) {
    painter.setPen(outlinePen(SELECTED_INK, 1));
    painter.drawRect(outline);
  }
  if (options.broken) {
    painter.setPen(outlinePen(BROKEN, 1.5));
    painter.drawRect(outline);
    painter.setPen(BROKEN);
    drawCanvasText(painter, QStringLiteral("\u26A0"), TextFace::Sans, 12, component.x, b.top - 8, HAlign::Center,
                   VAlign::Baseline);
  }
  const std::string label = getValueLabel(component);
  if (!label.empty()) {
    painter.setPen(LABEL_GREY);
    drawCanvasText(painter, QString::fromStdString(label), TextFace::Sans, 11, component.x, b.top + b.height + 14,
                   HAlign::Center, VAlign::Baseline);
  }
  painter.restore();
}

void drawWire(QPainter& painter, QPointF from, QPointF to, bool dashed) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (dashed) {
    QPen pen(WIRE, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setDashPattern({5.0 / 2, 4.0 / 2});  // 5 on, 4 off, in canvas units
    painter.setPen(pen);
    painter.drawLine(from, to);
  } else {
    // Flat caps take the painter's fast line path; the round caps are two discs of radius 1.
    painter.setPen(QPen(WIRE, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
    const QPointF ends[] = {from, to};
    drawDiscs(painter, ends, 2, 1, WIRE);
  }
  painter.restore();
}

bool bodyAnimated(const Component& component, double activity) { return component.type == "motor" && activity > 0; }

bool currentFlowShows(QPointF from, QPointF to, double amps) {
  const QPointF d = to - from;
  return std::fabs(amps) >= 0.000001 && std::hypot(d.x(), d.y()) >= 1;
}

void drawCurrentFlow(QPainter& painter, QPointF from, QPointF to, double amps, double timeSeconds) {
  if (!currentFlowShows(from, to, amps)) return;
  const double magnitude = std::fabs(amps);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  const double speed = std::min(220.0, 20 + 4000 * magnitude);
  const double direction = amps >= 0 ? 1 : -1;
  double offset = std::fmod(timeSeconds * speed * direction, 24.0);
  if (offset < 0) offset += 24;
  if (!std::isfinite(offset)) offset = 0;
  const QPointF unit = d / length;
  thread_local std::vector<QPointF> dots;
  dots.clear();
  for (double s = offset; s < length; s += 24) dots.push_back(from + unit * s);
  drawDiscs(painter, dots.data(), dots.size(), 2.5, CURRENT);
}

}  // namespace vw
