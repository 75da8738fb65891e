// The symbols of the canvas: one component, one wire, and the current dots along a wire.
#include "symbols.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHashFunctions>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "glow_cache.h"
#include "model/catalogue.h"
#include "model/geometry.h"
#include "palette.h"
#include "sprite_cache.h"
#include "symbol_text.h"
#include "wire_clip.h"

namespace vw {

namespace {

const QColor SELECTED_INK(0x3b, 0x82, 0xf6);   // the same when selected; also the selection outline
const QColor PIN_NEGATIVE(0xdc, 0x26, 0x26);   // a plain pin marked "−"
const QColor PIN_POSITIVE(0x05, 0x96, 0x69);   // a plain pin marked "+", and every pin without a sign
const QColor BROKEN(0xdc, 0x26, 0x26);         // broken outline and warning sign
const QColor DANGER(0xd9, 0x77, 0x06);         // outline and current of a part driven past its maximum
const QColor CURRENT(0xf9, 0x73, 0x16);        // current dots, motor needle
const QColor BUZZER_GLOW(0xf5, 0x9e, 0x0b);
const QColor SCREEN(0x0b, 0x12, 0x20);         // OLED screen background
const QColor SCREEN_LIT(0x7d, 0xd3, 0xfc);     // OLED lit pixels and text
const QColor RGB_RED(0xef, 0x44, 0x44);
const QColor RGB_GREEN(0x22, 0xc5, 0x5e);
const QColor RGB_BLUE(0x3b, 0x82, 0xf6);
const QColor RGB_GLOW(0xa8, 0x55, 0xf7);
const QColor BULB_LIGHT(0xfa, 0xcc, 0x15);     // a lit light bulb's glass and glow

constexpr double PI = std::numbers::pi;
// The knobs' handles in the part's own frame, and the dot that marks them.
constexpr QPointF POT_KNOB(20, -20);
constexpr QPointF RHEOSTAT_KNOB(0, 22);
constexpr double KNOB_DOT = 3;

bool isClosed(const Component& c) {
  if (auto closed = c.properties.boolean("closed")) return *closed;
  return getDefaultProperties(c.type).boolean("closed").value_or(false);
}

bool anyLit(const RgbActivity& a) { return a.r > 0 || a.g > 0 || a.b > 0; }

// What a body shows beyond the part's own properties.
enum class Live : unsigned char {
  None,
  Activity,  // lit by its activity (in steps, for sprites)
  Needle,    // a needle that turns with time while the part has activity
  Screen,    // an OLED's framebuffer
  Rgb,       // mixed channel levels
};

// A lit body's glow: its shape and blur (a base and a part growing with the activity).
struct GlowSpec {
  GlowShape shape = GlowShape::LedTriangle;
  double blur = 0;
  double blurPerActivity = 0;
};

// The signs beside the two plain pins of a two-terminal part.
enum class Marks : unsigned char {
  None,              // no polarity: the dots alone
  NegativePositive,  // sources and meters: "−" at terminal 0, "+" at terminal 1
  AnodeCathode,      // the diode family: "+" at the anode (terminal 0), "−" at the cathode
};

// Where the names of named pins stand: none; all left of their pins; outside each side of the body.
enum class LabelSide : unsigned char { None, Left, Outside };

class SymbolPen;

const QRectF SMALL_REACH(-48, -40, 96, 80);   // the two-terminal parts
const QRectF WIDE_REACH(-104, -40, 164, 80);  // parts with pin labels on their left

// Everything the painter knows of one kind of part.
struct SymbolRow {
  std::string_view type = {};
  void (*body)(SymbolPen&) = nullptr;
  QRectF reach = SMALL_REACH;  // body, pin markers and labels around the centre, unrotated
  Live live = Live::None;
  std::optional<GlowSpec> glow = std::nullopt;
  LabelSide labels = LabelSide::None;
  double labelGap = 0;  // from a pin to the near end of its label
  Marks marks = Marks::None;
};

// The blur of the row's glow for these options; 0 when it does not glow.
double glowBlur(const SymbolRow& row, const DrawOptions& o) {
  if (!o.glow || !row.glow) return 0;
  const bool lit = row.live == Live::Activity ? o.activity > 0 : row.live == Live::Rgb && anyLit(o.rgbActivity);
  return lit ? row.glow->blur + row.glow->blurPerActivity * o.activity : 0;
}

// Drawing one part in its own frame, with its symbol colour.
class SymbolPen {
 public:
  SymbolPen(QPainter& p, const SymbolRow& row, const Component& c, const DrawOptions& o)
      : p_(p), row_(row), c_(c), o_(o), ink_(o.selected ? SELECTED_INK : colorFromHex(o.palette->symbolInk)) {
    pen_ = QPen(ink_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p_.setPen(pen_);
    p_.setBrush(Qt::NoBrush);
  }
  QPainter& painter() { return p_; }
  const Component& part() const { return c_; }
  const DrawOptions& options() const { return o_; }
  bool closed() const { return isClosed(c_); }
  const QColor& ink() const { return ink_; }
  void restorePen() {
    p_.setPen(pen_);
    p_.setBrush(Qt::NoBrush);
  }
  // The row's glow in the given colour, when the part glows.
  void glow(const QColor& color) {
    if (const double blur = glowBlur(row_, o_); blur > 0) drawGlow(p_, row_.glow->shape, color, blur);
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
  // Letters centred on (x, y) stay upright however the part is turned.
  void text(const QString& s, TextFace face, double size, double x, double y, HAlign h = HAlign::Center,
            VAlign v = VAlign::Middle) {
    const double turn = std::fmod(c_.rotation, 360);
    if (h != HAlign::Center || turn == 0) {
      drawCanvasText(p_, s, face, size, x, y, h, v);
      return;
    }
    p_.save();
    p_.translate(x, y);
    p_.rotate(-turn);
    drawCanvasText(p_, s, face, size, 0, 0, h, v);
    p_.restore();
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
  // A contact's blade from the left contact to its closed or open end.
  void blade(QPointF open) {
    const QPointF end = closed() ? QPointF(16, 0) : open;
    line(-16, 0, end.x(), end.y());
  }

 private:
  QPainter& p_;
  const SymbolRow& row_;
  const Component& c_;
  const DrawOptions& o_;
  QColor ink_;
  QPen pen_;
};

void drawLed(SymbolPen& s) {
  QPainter& p = s.painter();
  const DrawOptions& o = s.options();
  s.diodeFrame();
  const std::string* colorName = s.part().properties.text("color");
  const std::string_view name = colorName ? std::string_view(*colorName) : std::string_view("red");
  const bool rgb = name == "rgb";
  const QColor ledColor = ledSymbolColor(name).value_or(s.ink());
  const std::optional<QColor> rim = ledRimColor(name);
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
    s.glow(rgb ? RGB_GLOW : ledGlowColor(name, ledColor));
    p.fillPath(triangle, paint);
    p.restore();
    if (rim) {
      p.setPen(QPen(*rim, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(triangle);
      s.restorePen();
    }
  } else {
    p.setPen(QPen(paint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangle);
    s.restorePen();
  }
  if (name == "infrared") {
    p.setPen(colorFromHex(o.palette->labelInk));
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
  // Text printed past the edges is kept by the display but never lights the panel: it is clipped to
  // the screen, and a command wholly outside it is not drawn at all.
  p.save();
  p.setClipRect(QRectF(-48, -24, K * OLED_WIDTH, K * OLED_HEIGHT), Qt::IntersectClip);
  for (const auto& cmd : fb.textCommands) {
    const double height = std::max(8.0, 8 * cmd.size);
    if (cmd.x >= OLED_WIDTH || cmd.y >= OLED_HEIGHT || cmd.y + height <= 0) continue;
    p.setPen(cmd.on ? SCREEN_LIT : SCREEN);
    const double size = std::max(6.0, 8 * cmd.size * K);
    drawCanvasText(p, canvasText(cmd.text), TextFace::Mono, size, -48 + K * cmd.x, -24 + K * cmd.y,
                   HAlign::Left, VAlign::Top);
  }
  p.restore();
  s.restorePen();
}

void drawMotor(SymbolPen& s) {
  s.roundBody(QStringLiteral("M"));
  const DrawOptions& o = s.options();
  if (o.activity > 0) {
    const double theta = 6 * o.time * o.activity;
    s.painter().setPen(QPen(CURRENT, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    s.line(0, 0, 14 * std::cos(theta), 14 * std::sin(theta));
    s.restorePen();
  }
}

void drawRgbLed(SymbolPen& s) {
  const RgbActivity& a = s.options().rgbActivity;
  if (anyLit(a)) {
    const auto channel = [](double v) { return static_cast<int>(std::lround(255 * std::clamp(v, 0.0, 1.0))); };
    const QColor mixed(channel(a.r), channel(a.g), channel(a.b));
    s.glow(mixed);
    s.painter().setPen(Qt::NoPen);
    s.painter().setBrush(mixed);
    s.circle(0, 0, 16);
    s.restorePen();
  }
  s.circle(0, 0, 16);
}

// A lit bulb fills its glass with light by its activity and glows around it.
void drawLightBulb(SymbolPen& s) {
  QPainter& p = s.painter();
  const DrawOptions& o = s.options();
  if (o.activity > 0) {
    p.save();
    p.setOpacity(p.opacity() * (0.4 + 0.6 * o.activity));
    s.glow(BULB_LIGHT);
    p.setPen(Qt::NoPen);
    p.setBrush(BULB_LIGHT);
    s.circle(0, 0, 18);
    p.restore();
    s.restorePen();
  }
  s.roundBody({});
  s.line(-9, -9, 9, 9);
  s.line(9, -9, -9, 9);
}

// One row per symbol, in the catalogue's order.
const SymbolRow SYMBOLS[] = {
    {.type = "battery", .body = [](SymbolPen& s) { s.cell(); }, .marks = Marks::NegativePositive},
    {.type = "solarcell",
     .body =
     [](SymbolPen& s) {
       s.cell();
       s.circle(0, -16, 4);
       for (int k = 0; k < 6; ++k) {
         const double a = k * PI / 3;
         s.line(7 * std::cos(a), -16 + 7 * std::sin(a), 10 * std::cos(a), -16 + 10 * std::sin(a));
       }
     },
     .marks = Marks::NegativePositive},
    {.type = "currentsource",
     .body =
     [](SymbolPen& s) {
       s.leads(18);
       s.circle(0, 0, 18);
       s.line(-10, 0, 10, 0);
       s.line(10, 0, 4, -6);
       s.line(10, 0, 4, 6);
       s.signs();
     },
     .marks = Marks::NegativePositive},
    {"resistor", [](SymbolPen& s) { s.zigzag(); }},
    {"potentiometer",
     [](SymbolPen& s) {
       s.zigzag();
       s.line(-20, 20, 20, -20);
       s.line(20, -20, 13, -18);
       s.line(20, -20, 18, -13);
       s.dot(POT_KNOB.x(), POT_KNOB.y(), KNOB_DOT);
     }},
    {"rheostat",
     [](SymbolPen& s) {
       s.zigzag();
       s.line(0, 22, 0, 6);
       s.line(0, 6, -4, 12);
       s.line(0, 6, 4, 12);
       s.dot(RHEOSTAT_KNOB.x(), RHEOSTAT_KNOB.y(), KNOB_DOT);
     }},
    {"photoresistor",
     [](SymbolPen& s) {
       s.zigzag();
       s.arc(0, 0, 22, 1.15 * PI, 1.85 * PI);
       s.lightArrows();
     }},
    {"thermistor",
     [](SymbolPen& s) {
       s.zigzag();
       s.text(QStringLiteral("t\u00B0"), TextFace::Sans, 11, 0, -20);
     }},
    {"forcesensor",
     [](SymbolPen& s) {
       s.zigzag();
       s.polyline({{-10, -20}, {0, -12}, {10, -20}});
     }},
    {"varistor",
     [](SymbolPen& s) {
       s.leads(16);
       s.painter().drawEllipse(QPointF(0, 0), 16, 12);
       s.line(-8, 8, 8, -8);
     }},
    {"soundsensor",
     [](SymbolPen& s) {
       s.zigzag();
       for (double r : {6.0, 11.0, 16.0}) s.arc(0, -18, r, 1.2 * PI, 1.8 * PI);
     }},
    {"gassensor",
     [](SymbolPen& s) {
       s.zigzag();
       s.text(QStringLiteral("gas"), TextFace::Sans, 9, 0, -18);
     }},
    {"led", drawLed, SMALL_REACH, Live::Activity, GlowSpec{GlowShape::LedTriangle, 8, 12}, LabelSide::None, 0,
     Marks::AnodeCathode},
    {.type = "diode", .body = [](SymbolPen& s) { s.diode(); }, .marks = Marks::AnodeCathode},
    {.type = "zener",
     .body =
     [](SymbolPen& s) {
       s.diode();
       s.line(12, -12, 16, -16);
       s.line(12, 12, 8, 16);
     },
     .marks = Marks::AnodeCathode},
    {.type = "schottky",
     .body =
     [](SymbolPen& s) {
       s.diode();
       s.polyline({{12, -12}, {16, -12}, {16, -8}});
       s.polyline({{12, 12}, {8, 12}, {8, 16}});
     },
     .marks = Marks::AnodeCathode},
    {"photodiode",
     [](SymbolPen& s) {
       s.diode();
       s.lightArrows();
     }},
    {"switch",
     [](SymbolPen& s) {
       s.contacts(16);
       s.blade(QPointF(12, -14));
     }},
    {"toggle",
     [](SymbolPen& s) {
       s.contacts(16);
       const QPointF end = s.closed() ? QPointF(16, 0) : QPointF(10, -16);
       s.line(-16, 0, end.x(), end.y());
       s.dot(end.x(), end.y(), 3);
     }},
    {"rocker",
     [](SymbolPen& s) {
       s.leads(16);
       s.rect(-16, -10, 32, 20);
       if (s.closed()) s.line(-10, -10, 10, -10);
       else s.line(-10, 10, 10, 10);
     }},
    {"pushbutton",
     [](SymbolPen& s) {
       s.contacts(16);
       s.line(-6, -14, 6, -14);
       s.line(0, -14, 0, s.closed() ? -3 : -8);
     }},
    {"limitswitch",
     [](SymbolPen& s) {
       s.contacts(16);
       const bool closed = s.closed();
       const double g = closed ? -2 : -14;
       s.line(-16, g, 16, closed ? -2 : 0);
       s.circle(-16, g, 3);
     }},
    {"fuse",
     [](SymbolPen& s) {
       s.leads(16);
       s.rect(-16, -8, 32, 16);
       if (s.closed()) {
         s.line(-16, 0, 16, 0);
       } else {
         s.line(-16, 0, -4, 0);
         s.line(4, 6, 16, 0);
       }
     }},
    {"breaker",
     [](SymbolPen& s) {
       s.leads(16);
       s.rect(-16, -10, 32, 20);
       s.blade(QPointF(6, -8));
     }},
    {"reedswitch",
     [](SymbolPen& s) {
       s.contacts(16);
       s.blade(QPointF(12, -10));
       s.text(QStringLiteral("N S"), TextFace::Sans, 9, 0, s.closed() ? -14 : -22);
     }},
    {"tiltswitch",
     [](SymbolPen& s) {
       s.contacts(16);
       s.rect(-14, -12, 28, 24);
       if (s.closed()) s.dot(0, 4, 4);
       else s.dot(8, -2, 4);
     }},
    {"jumper",
     [](SymbolPen& s) {
       QPainterPath path;
       path.moveTo(-40, 0);
       path.lineTo(-10, 0);
       path.quadTo(0, -14, 10, 0);
       path.lineTo(40, 0);
       s.painter().drawPath(path);
     }},
    {"buzzer",
     [](SymbolPen& s) {
       s.glow(BUZZER_GLOW);
       s.roundBody(QStringLiteral("\u266A"));
     },
     SMALL_REACH, Live::Activity, GlowSpec{GlowShape::Ring18, 6, 10}},
    {"motor", drawMotor, SMALL_REACH, Live::Needle},
    {"lightbulb", drawLightBulb, SMALL_REACH, Live::Activity, GlowSpec{GlowShape::Ring18, 6, 10}},
    {.type = "ammeter", .body = [](SymbolPen& s) { s.roundBody(QStringLiteral("A")); }, .marks = Marks::NegativePositive},
    {.type = "voltmeter",
     .body = [](SymbolPen& s) { s.roundBody(QStringLiteral("V")); },
     .marks = Marks::NegativePositive},
    {"esp32",
     [](SymbolPen& s) {
       s.rect(-70, -160, 140, 320);
       s.text(QStringLiteral("ESP32"), TextFace::SansBold, 11, 0, 4);
     },
     QRectF(-112, -172, 224, 344), Live::None, std::nullopt, LabelSide::Outside, 6},
    {"oled96",
     [](SymbolPen& s) {
       QPainter& p = s.painter();
       s.rect(-52, -28, 104, 56);
       p.setBrush(SCREEN);
       s.rect(-48, -24, 96, 48);
       s.restorePen();
       if (s.options().oledFramebuffer) drawOledContent(s, *s.options().oledFramebuffer);
     },
     WIDE_REACH, Live::Screen, std::nullopt, LabelSide::Left, 6},
    {"ultrasonic",
     [](SymbolPen& s) {
       s.rect(-30, -21, 60, 42);
       s.circle(-10, 0, 8);
       s.circle(10, 0, 8);
     },
     WIDE_REACH, Live::None, std::nullopt, LabelSide::Left, 6},
    {"rgbled", drawRgbLed, WIDE_REACH, Live::Rgb, GlowSpec{GlowShape::Disk16, 10, 0}, LabelSide::Left, 20},
    {"ground",
     [](SymbolPen& s) {
       s.line(-40, 0, 40, 0);
       s.line(0, 0, 0, 12);
       s.line(-16, 12, 16, 12);
       s.line(-11, 18, 11, 18);
       s.line(-6, 24, 6, 24);
     }},
};

// A type the painter does not know draws its pin markers alone.
const SymbolRow UNKNOWN_SYMBOL{"", [](SymbolPen&) {}};

const SymbolRow& symbolRow(std::string_view type) {
  static const std::unordered_map<std::string_view, const SymbolRow*> byType = [] {
    std::unordered_map<std::string_view, const SymbolRow*> rows;
    for (const SymbolRow& row : SYMBOLS) rows.emplace(row.type, &row);
    return rows;
  }();
  const auto it = byType.find(type);
  return it == byType.end() ? UNKNOWN_SYMBOL : *it->second;
}

// The size of the RGB LED's pin letters: about 8 px high at the start zoom of 84 %.
constexpr double RGB_LABEL_SIZE = 10;

// The names of named pins at 8, vertically centred on their pins, `labelGap` from them.
void drawPinLabels(SymbolPen& s, const SymbolRow& row, const Component& c) {
  if (row.labels == LabelSide::None) return;
  if (c.type == "rgbled") {
    // The RGB LED's pins stand 14 apart: its labels go upright on the inner side of the pins, between
    // them and the lens, large enough to read at the start zoom whichever way the part is turned. GND
    // stands at the end of the row and leans away from R, so the longer word keeps clear of it.
    for (const auto& pin : getPinLayout(c.type)) {
      if (!pin.label) continue;
      const bool ground = *pin.label == "GND";
      s.text(canvasText(*pin.label), TextFace::SansBold, RGB_LABEL_SIZE, pin.x + 14, ground ? pin.y - 6 : pin.y);
    }
    return;
  }
  for (const auto& pin : getPinLayout(c.type)) {
    if (!pin.label) continue;
    const QString label = canvasText(*pin.label);
    if (row.labels == LabelSide::Outside && pin.x >= 0)
      s.text(label, TextFace::Sans, 8, pin.x + row.labelGap, pin.y, HAlign::Left);
    else
      s.text(label, TextFace::Sans, 8, pin.x - row.labelGap, pin.y, HAlign::Right);
  }
}

std::pair<PinSign, PinSign> signsOf(Marks marks) {
  switch (marks) {
    case Marks::NegativePositive:
      return {PinSign::Minus, PinSign::Plus};
    case Marks::AnodeCathode:
      return {PinSign::Plus, PinSign::Minus};
    case Marks::None:
      break;
  }
  return {PinSign::None, PinSign::None};
}

void drawPinMarkers(SymbolPen& s, const SymbolRow& row, const Component& c) {
  const auto& layout = getPinLayout(c.type);
  const auto [first, second] = signsOf(row.marks);
  for (size_t i = 0; i < layout.size(); ++i) {
    const auto& pin = layout[i];
    const PinSign sign = pin.label || i > 1 ? PinSign::None : i == 0 ? first : second;
    const QColor& color = sign == PinSign::Minus ? PIN_NEGATIVE : PIN_POSITIVE;
    s.dot(pin.x, pin.y, 3.5, color);
    if (sign == PinSign::None) continue;
    s.painter().setPen(color);
    s.text(sign == PinSign::Minus ? QStringLiteral("\u2212") : QStringLiteral("+"), TextFace::SansBold, 10, pin.x,
           pin.y - 7);
    s.restorePen();
  }
}

// Body, pin labels and pin markers, in the component's own frame.
void paintBodyAndPins(QPainter& painter, const SymbolRow& row, const Component& component, const DrawOptions& options) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(component.x, component.y);
  painter.rotate(component.rotation);
  SymbolPen s(painter, row, component, options);
  row.body(s);
  drawPinLabels(s, row, component);
  drawPinMarkers(s, row, component);
}

// Lit bodies are drawn from sprites by their activity in steps of 1/256: the triangle's opacity
// then moves by less than one level of 8-bit colour, and the glow by less than its own cache's step.
constexpr double ACTIVITY_STEPS = 256;

// Whether a body can come from a sprite: everything but a turning motor needle and an OLED
// showing a picture.
bool hasSpriteBody(const SymbolRow& row, const DrawOptions& o) {
  if (row.live == Live::Needle) return o.activity <= 0;
  if (row.live == Live::Screen) return !o.oledFramebuffer;
  return true;
}

// One look of a body at one device scale: what its sprite is drawn from.
struct BodyKey {
  const SymbolRow* row;
  const ThemePalette* palette;
  double rotation;
  double scale;
  bool selected;
  bool closed;
  bool glow;
  std::string color;  // an LED's colour name
  int step;           // the activity step of a part lit by its activity
  RgbActivity rgb;    // an RGB LED's levels
  bool operator==(const BodyKey&) const = default;
};
size_t qHash(const BodyKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.row, k.palette, k.rotation, k.scale, k.selected, k.closed, k.glow,
                    QByteArrayView(k.color.data(), static_cast<qsizetype>(k.color.size())), k.step, k.rgb.r, k.rgb.g,
                    k.rgb.b);
}

// Draws a body from a sprite made once per look and device scale, placed on the nearest device
// pixel. False when the body changes with time or the painter turns by other than quarter turns.
bool drawCachedBody(QPainter& painter, const SymbolRow& row, const Component& c, const DrawOptions& options) {
  if (!hasSpriteBody(row, options)) return false;
  const double scale = uprightDeviceScale(painter);
  if (scale <= 0) return false;
  const double rotation = std::fmod(std::fmod(c.rotation, 360) + 360, 360);
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return false;
  DrawOptions o = options;
  // A part with any current at all stays lit: its step is at least the first.
  const double step = o.activity > 0 ? std::max(1.0, std::round(std::min(o.activity, 1.0) * ACTIVITY_STEPS)) : 0;
  o.activity = step / ACTIVITY_STEPS;
  BodyKey key{&row, o.palette, rotation, scale, o.selected, isClosed(c), o.glow, {}, 0, {}};
  if (row.live == Live::Activity) key.step = static_cast<int>(step);
  if (row.live == Live::Rgb) key.rgb = o.rgbActivity;
  if (const std::string* color = c.properties.text("color"); color && row.live == Live::Activity) key.color = *color;
  QRectF local = row.reach;
  if (const double blur = glowBlur(row, o); blur > 0) {
    const double g = glowReach(row.glow->shape, blur);
    local = local.united(QRectF(-g, -g, 2 * g, 2 * g));
  }
  const QRectF reach = QTransform().rotate(rotation).mapRect(local);
  thread_local SpriteCache<BodyKey> sprites(64 * 1024);  // 200 lit LEDs at scale 2 fit
  const QImage* sprite = sprites.get(key, [&] {
    QImage made(static_cast<int>(std::ceil(reach.width() * scale)), static_cast<int>(std::ceil(reach.height() * scale)),
                QImage::Format_ARGB32_Premultiplied);
    made.fill(Qt::transparent);
    {
      QPainter p(&made);
      p.scale(scale, scale);
      p.translate(-reach.left(), -reach.top());
      Component atOrigin = c;
      atOrigin.x = 0;
      atOrigin.y = 0;
      paintBodyAndPins(p, row, atOrigin, o);
    }
    return made;
  });
  if (!sprite) return false;
  blitSprite(painter, QPointF(c.x + reach.left(), c.y + reach.top()), *sprite);
  return true;
}

QPen outlinePen(const QColor& color, double width) {
  QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4 / width, 3 / width});  // 4 on, 3 off, in canvas units
  return pen;
}

// The selection outline as one sharp line: a line of whole device pixels, laid on pixel centres when it
// is an odd number of pixels wide, so that it never falls across two rows at half strength. Under a turn
// it is drawn as any other line.
void drawSelectionOutline(QPainter& painter, const QRectF& outline) {
  const QTransform world = painter.worldTransform();
  if (world.type() > QTransform::TxScale || world.m11() <= 0 || world.m11() != world.m22()) {
    painter.setPen(outlinePen(SELECTED_INK, 1));
    painter.drawRect(outline);
    return;
  }
  const double scale = world.m11();
  const double width = std::max(1.0, std::round(scale));
  const double offset = std::fmod(width, 2) == 1 ? 0.5 : 0;
  const QRectF device = world.mapRect(outline);
  const QRectF snapped(QPointF(std::round(device.left()) + offset, std::round(device.top()) + offset),
                       QPointF(std::round(device.right()) + offset, std::round(device.bottom()) + offset));
  QPen pen(SELECTED_INK, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setDashPattern({4 * scale / width, 3 * scale / width});  // 4 on, 3 off, in canvas units
  painter.save();
  painter.resetTransform();
  painter.setPen(pen);
  painter.drawRect(snapped);
  painter.restore();
}

}  // namespace

void drawComponent(QPainter& painter, const Component& component, const DrawOptions& options) {
  const SymbolRow& row = symbolRow(component.type);
  if (!drawCachedBody(painter, row, component, options)) {
    painter.save();
    paintBodyAndPins(painter, row, component, options);
    painter.restore();
  }

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const ComponentBounds b = getComponentBounds(component);
  const QRectF outline(b.left - 4, b.top - 4, b.width + 8, b.height + 8);
  painter.setBrush(Qt::NoBrush);
  if (options.selected) drawSelectionOutline(painter, outline);
  if (options.broken) {
    painter.setPen(outlinePen(BROKEN, 1.5));
    painter.drawRect(outline);
    painter.setPen(BROKEN);
    drawCanvasText(painter, QStringLiteral("\u26A0"), TextFace::Sans, 12, component.x, b.top - 8, HAlign::Center,
                   VAlign::Baseline);
  }
  if (options.danger && !options.broken) {
    painter.setPen(outlinePen(DANGER, 1.5));
    painter.drawRect(outline);
    painter.setPen(DANGER);
    drawCanvasText(painter, QStringLiteral("\u26A0 ") + canvasText(*options.danger), TextFace::SansMedium, 11,
                   component.x, b.top - 8, HAlign::Center, VAlign::Baseline);
  }
  const std::string label = options.reading ? *options.reading : getValueLabel(component);
  if (!label.empty()) {
    painter.setPen(colorFromHex(options.palette->labelInk));
    drawCanvasText(painter, canvasText(label), TextFace::Sans, 11, component.x, b.top + b.height + 14,
                   HAlign::Center, VAlign::Baseline);
  }
  double noteBaseline = b.top + b.height + 14 + (label.empty() ? 0 : 12);
  for (const std::string& note : options.notes) {
    const QString text = canvasText(note);
    // Laid on the canvas's own colour, so that wires under the note do not cross its letters.
    const double width = canvasTextWidth(text, TextFace::Sans, 9);
    QColor under = colorFromHex(options.palette->canvasBackground);
    under.setAlphaF(0.85f);
    painter.fillRect(QRectF(component.x - width / 2 - 2, noteBaseline - 9, width + 4, 11.5), under);
    painter.setPen(options.broken ? BROKEN : colorFromHex(options.palette->labelInk));
    drawCanvasText(painter, text, TextFace::Sans, 9, component.x, noteBaseline, HAlign::Center, VAlign::Baseline);
    noteBaseline += 11.5;
  }
  painter.restore();
}

void drawWire(QPainter& painter, QPointF from, QPointF to, bool dashed, const QColor& color) {
  // Only the piece that can show is drawn, so that far ends never reach the raster.
  const auto piece = clipWire(from, to, visibleArea(painter));
  if (!piece) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (dashed) {
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setDashPattern({5.0 / 2, 4.0 / 2});  // 5 on, 4 off, in canvas units
    // A piece that starts inside the wire keeps the dashes where the whole wire has them.
    if (!piece->whole) pen.setDashOffset(piece->skippedModulo(9) / 2);
    painter.setPen(pen);
    painter.drawLine(piece->line);
  } else {
    // Flat caps take the painter's fast line path; the round caps are two discs of radius 1.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(piece->line);
    const QPointF ends[] = {piece->line.p1(), piece->line.p2()};
    drawDiscs(painter, ends, 2, 1, color);
  }
  painter.restore();
}

std::pair<PinSign, PinSign> plainPinSigns(std::string_view type) { return signsOf(symbolRow(type).marks); }

bool bodyAnimated(const Component& component, double activity) {
  return symbolRow(component.type).live == Live::Needle && activity > 0;
}

void drawCurrentFlow(QPainter& painter, QPointF from, QPointF to, double amps, double timeSeconds) {
  const std::vector<QPointF> dots = planCurrentDots(from, to, amps, timeSeconds, visibleArea(painter));
  drawDiscs(painter, dots.data(), dots.size(), 2.5, CURRENT);
}

std::optional<QPointF> knobPlace(const Component& component) {
  QPointF local;
  if (component.type == "potentiometer") local = POT_KNOB;
  else if (component.type == "rheostat") local = RHEOSTAT_KNOB;
  else return std::nullopt;
  return QPointF(component.x, component.y) + QTransform().rotate(component.rotation).map(local);
}

}  // namespace vw
