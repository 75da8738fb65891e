// Pixel probes of the canvas painter: the places that the drawing rules fix, not whole pictures.
#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "analysis/dc_solver.h"
#include "canvas_painter.h"
#include "glow_cache.h"
#include "model/catalogue.h"
#include "model/geometry.h"
#include "palette.h"
#include "scope_painter.h"
#include "sprite_cache.h"
#include "state/settings.h"
#include "symbol_text.h"
#include "symbols.h"
#include "wire_clip.h"

using namespace vw;

namespace {

const QColor WHITE(255, 255, 255);
const QColor INK(0x1f, 0x29, 0x37);
const QColor BLUE(0x3b, 0x82, 0xf6);
const QColor RED(0xdc, 0x26, 0x26);
const QColor LED_RED(0xef, 0x44, 0x44);
const QColor ORANGE(0xf9, 0x73, 0x16);
const QColor GREY(0x6b, 0x72, 0x80);
const QColor AMBER(0xd9, 0x77, 0x06);

// A battery at (200, 100) wired round to a part at (440, 100) and, when given, an LED at (680, 100).
CanvasFrame loopFrame(std::string_view type, double ohms, bool withLed, std::string theme = "light") {
  const auto placed = [](const char* id, std::string_view t, double x, double y) {
    return withRecomputedTerminals(createComponent(id, t, x, y, 0));
  };
  const Component bat = placed("bat", "battery", 200, 100);
  Component r = placed("r", type, 440, 100);
  if (ohms > 0) r.properties.set("resistance", ohms);
  const Component led = placed("led", "led", 680, 100);
  WireList wires;
  const auto wire = [&](const Component& a, size_t ta, const Component& b, size_t tb) {
    auto w = std::make_shared<Wire>();
    w->id = "w" + std::to_string(wires.size());
    w->fromTerminal = a.terminals[ta].id;
    w->toTerminal = b.terminals[tb].id;
    wires.push_back(w);
  };
  ComponentList parts{std::make_shared<Component>(bat), std::make_shared<Component>(r)};
  wire(bat, 1, r, 0);
  if (withLed) {
    parts.push_back(std::make_shared<Component>(led));
    wire(r, 1, led, 0);
    wire(led, 1, bat, 0);
  } else {
    wire(r, 1, bat, 0);
  }
  CanvasFrame frame;
  frame.circuit = Circuit(parts, wires);
  frame.solveResult = std::make_shared<SolveResult>(solveCircuit(frame.circuit));
  frame.theme = std::move(theme);
  return frame;
}


// A picture of `units` x `units` canvas units at `scale` pixels per unit, on white.
struct Picture {
  QImage image;
  double scale;
  QColor at(double x, double y) const {
    return image.pixelColor(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
  }
};

Picture paint(const std::function<void(QPainter&)>& draw, double scale = 4, int units = 400) {
  QImage image(static_cast<int>(units * scale), static_cast<int>(units * scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.scale(scale, scale);
  draw(p);
  p.end();
  return {image, scale};
}

double distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor blend(const QColor& top, double alpha, const QColor& under) {
  return QColor::fromRgbF(static_cast<float>(top.redF() * alpha + under.redF() * (1 - alpha)),
                          static_cast<float>(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                          static_cast<float>(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 30) {
  int n = 0;
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y) n += distance(image.pixelColor(x, y), color) <= tolerance;
  return n;
}

#define EXPECT_COLOR(actual, expected, tolerance)                                                        \
  do {                                                                                                  \
    const QColor a_ = (actual), e_ = (expected);                                                        \
    QVERIFY2(distance(a_, e_) <= (tolerance),                                                           \
             qPrintable(QStringLiteral("got %1, expected %2").arg(a_.name(), e_.name())));              \
  } while (0)

Component part(std::string_view type, double x, double y, double rotation = 0) {
  Component c = createComponent(std::string(type) + "-1", type, x, y, 0);
  c.rotation = rotation;
  return withRecomputedTerminals(c);
}

Component led(std::string color) {
  Component c = part("led", 100, 100);
  c.properties.set("color", std::move(color));
  return c;
}

struct NumberKey {
  int n;
  bool operator==(const NumberKey&) const = default;
};
size_t qHash(const NumberKey& k, size_t seed = 0) { return qHashMulti(seed, k.n); }

QImage square(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  return image;
}

}  // namespace

class RenderTest : public QObject {
  Q_OBJECT

 private slots:
  void scopeDrawsEachTraceInItsLaneWithTheCursor() {
    ScopeFrame frame;
    ScopeSamples& s = frame.samples;
    for (int k = 0; k < 100; ++k) s.timesSeconds.push_back(k * 0.1);
    ScopeSeries square{{"board", ScopeQuantity::Voltage, "D13"}, "D13", "V", {}};
    ScopeSeries ramp{{"r", ScopeQuantity::Current, std::nullopt}, "Resistor current", "A", {}};
    for (int k = 0; k < 100; ++k) {
      square.values.push_back((k / 10) % 2 ? 0.0 : 3.3);
      // The part was removed at 5 s: its trace ends there.
      ramp.values.push_back(k < 50 ? std::optional<double>(k * 1e-4) : std::nullopt);
    }
    s.series = {square, ramp};
    frame.cursor = 25;
    const QRectF area(0, 0, 400, 200);
    const auto image = paint([&](QPainter& p) { paintScope(p, area, frame); }, 2, 400);
    const auto countNear = [&](const QColor& colour, double x0, double x1, double y0, double y1) {
      int n = 0;
      for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2); ++y)
        for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
          n += distance(image.image.pixelColor(x, y), colour) <= 40 ? 1 : 0;
      return n;
    };
    const QColor first = scopeTraceColor("light", 0), second = scopeTraceColor("light", 1);
    // Lanes: below the 22-unit title, above the 18-unit axis, each 80 units high.
    QVERIFY(countNear(first, 80, 390, 22, 102) > 50);
    QCOMPARE(countNear(first, 80, 390, 104, 180), 0);
    QVERIFY(countNear(second, 80, 200, 104, 180) > 20);
    QCOMPARE(countNear(second, 250, 390, 104, 180), 0);  // ended with its part
    const double cursorX = 72 + 2.5 / 9.9 * (400 - 72 - 8);
    QVERIFY(countNear(scopeCursorColor("light"), cursorX - 2, cursorX + 2, 30, 170) > 100);
    QCOMPARE(*scopeLaneAt(area, 2, QPointF(200, 150)), size_t{1});
    QVERIFY(!scopeLaneAt(area, 2, QPointF(200, 10)));
  }

  void scopeRangeWidensAroundItsValues_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::newRow("span") << QList<double>{0, 3.3} << -0.33 << 3.63;
    QTest::newRow("flat volts") << QList<double>{5, 5} << 2.5 << 7.5;
    QTest::newRow("flat zero") << QList<double>{0} << -1.0 << 1.0;
  }
  void scopeRangeWidensAroundItsValues() {
    QFETCH(QList<double>, values);
    QFETCH(double, lo);
    QFETCH(double, hi);
    ScopeSeries s{{}, "x", "V", {}};
    for (double v : values) s.values.push_back(v);
    s.values.push_back(std::nullopt);
    const auto range = scopeRange(s);
    QVERIFY(range);
    QVERIFY(std::abs(range->first - lo) < 1e-9);
    QVERIFY(std::abs(range->second - hi) < 1e-9);
    QVERIFY(!scopeRange(ScopeSeries{{}, "x", "V", {std::nullopt}}));
  }

  void ledTriangleFollowsActivity_data() {
    QTest::addColumn<double>("amps");
    QTest::addColumn<double>("opacity");  // of the triangle's fill; 0 for outlined only
    QTest::newRow("0 A: outlined") << 0.0 << 0.0;
    QTest::newRow("1 nA: lit, barely") << 1e-9 << 0.4;
    QTest::newRow("10 mA: activity 0.5") << 0.010 << 0.7;
    QTest::newRow("20 mA: full") << 0.020 << 1.0;
    QTest::newRow("50 mA: still full") << 0.050 << 1.0;
    QTest::newRow("reverse 10 mA") << -0.010 << 0.7;
  }
  void ledTriangleFollowsActivity() {
    QFETCH(double, amps);
    QFETCH(double, opacity);
    DrawOptions o;
    o.activity = computeActivity("led", amps);
    o.glow = false;
    const auto fill = paint([&](QPainter& p) { drawComponent(p, led("red"), o); });
    // Inside the triangle, away from its edges.
    EXPECT_COLOR(fill.at(96, 100.1), blend(LED_RED, opacity, WHITE), 3);
    // The triangle's left edge is stroked in the LED colour only while dark.
    EXPECT_COLOR(fill.at(88, 106.1), opacity == 0 ? LED_RED : blend(LED_RED, opacity, WHITE), 3);
    // The bar and the leads keep the symbol colour.
    EXPECT_COLOR(fill.at(112, 95.1), INK, 3);
    EXPECT_COLOR(fill.at(75, 100.1), INK, 3);

    o.glow = true;
    const auto glowing = paint([&](QPainter& p) { drawComponent(p, led("red"), o); });
    // Above the triangle: white when dark, reddened by the glow when lit.
    const QColor above = glowing.at(95, 88);
    if (opacity == 0) {
      EXPECT_COLOR(above, WHITE, 0);
    } else {
      QVERIFY2(above.green() < 240 && above.red() > above.green() + 10, qPrintable(above.name()));
    }
  }

  void ledGlowReachesAsFarAsItsBlur() {
    // Blur 8 + 12 x activity: a Gaussian of half that deviation. At 10 mA (blur 14)
    // the glow still shows 14 units beyond the tip; at 1 mA (blur 8.6) it has faded there.
    DrawOptions o;
    o.activity = computeActivity("led", 0.010);
    const auto wide = paint([&](QPainter& p) { drawComponent(p, led("red"), o); });
    QVERIFY(wide.at(100, 82).green() < 250);
    o.activity = computeActivity("led", 0.001);
    const auto narrow = paint([&](QPainter& p) { drawComponent(p, led("red"), o); });
    QVERIFY(narrow.at(100, 82).green() > wide.at(100, 82).green());
  }

  void rgbLedHasGradientAndPurpleGlow() {
    DrawOptions o;
    o.activity = 1;
    o.glow = false;
    const auto fill = paint([&](QPainter& p) { drawComponent(p, led("rgb"), o); });
    // The gradient runs from "#ef4444" at x = -12 through "#22c55e" to "#3b82f6" at x = 12.
    EXPECT_COLOR(fill.at(88.5, 100.1), QColor(0xef, 0x44, 0x44), 12);
    EXPECT_COLOR(fill.at(100, 100.1), QColor(0x22, 0xc5, 0x5e), 12);
    // At x = 10.5 the gradient is 7/8 of the way from green to blue.
    EXPECT_COLOR(fill.at(110.5, 100.1), blend(QColor(0x3b, 0x82, 0xf6), 0.875, QColor(0x22, 0xc5, 0x5e)), 12);
    o.glow = true;
    const auto glowing = paint([&](QPainter& p) { drawComponent(p, led("rgb"), o); });
    const QColor above = glowing.at(97, 86);  // glow of "#a855f7": blue over red over green
    QVERIFY2(above.blue() > above.red() && above.red() > above.green() + 10, qPrintable(above.name()));
  }

  void infraredLedShowsIrLabel() {
    const auto pic = paint([&](QPainter& p) { drawComponent(p, led("infrared"), {}); });
    bool grey = false;
    for (double x = 94; x < 106; x += 0.25) {
      for (double y = 78; y < 86; y += 0.25) grey = grey || distance(pic.at(x, y), GREY) < 30;
    }
    QVERIFY(grey);
  }

  void outlinesOfSelectedAndBrokenParts_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("broken");
    QTest::newRow("selected") << true << false;
    QTest::newRow("broken") << false << true;
    QTest::newRow("selected and broken") << true << true;
  }
  void outlinesOfSelectedAndBrokenParts() {
    QFETCH(bool, selected);
    QFETCH(bool, broken);
    DrawOptions o;
    o.selected = selected;
    o.broken = broken;
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("resistor", 200, 200), o); });
    // The box (160, 180, 80, 40) grown by 4; dashes of 4 on, 3 off from its top-left corner.
    const QColor outline = broken ? RED : BLUE;
    EXPECT_COLOR(pic.at(158, 176), outline, 10);
    EXPECT_COLOR(pic.at(161.5, 176), WHITE, 0);
    EXPECT_COLOR(pic.at(165, 176), outline, 10);
    EXPECT_COLOR(pic.at(156, 178), outline, 10);  // down the left side
    // The body is stroked blue when selected.
    EXPECT_COLOR(pic.at(170, 200.1), selected ? BLUE : INK, 3);
    // "⚠" in red above the box, its baseline 8 above the top.
    int warningPixels = 0;
    for (double x = 190; x < 210; x += 0.25) {
      for (double y = 150; y < 168; y += 0.25) warningPixels += distance(pic.at(x, y), RED) < 20;
    }
    QCOMPARE(warningPixels > 20, broken);
  }

  // At one pixel per unit, and at the 0.84 of a fitted window, the selection's top edge is one row of full blue
  // with white above and below, not two rows at half strength.
  void theSelectionOutlineIsOneCrispRow_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("1") << 1.0;
    QTest::newRow("0.84") << 0.84375;
  }
  void theSelectionOutlineIsOneCrispRow() {
    QFETCH(double, scale);
    DrawOptions o;
    o.selected = true;
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("resistor", 200, 200), o); }, scale);
    const int x = static_cast<int>(std::lround(158 * scale));
    int blueRows = 0;
    int fullBlueRows = 0;
    for (int y = static_cast<int>(160 * scale); y < static_cast<int>(180 * scale); ++y) {
      const QColor c = pic.image.pixelColor(x, y);
      if (distance(c, WHITE) > 10) ++blueRows;
      if (distance(c, BLUE) < 10) ++fullBlueRows;
    }
    QCOMPARE(blueRows, 1);
    QCOMPARE(fullBlueRows, 1);
  }

  void rotationTurnsBodyNotLabel() {
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("resistor", 200, 200, 90), {}); });
    // The leads now run up and down, with terminal 0's marker on top and terminal 1's below; a
    // resistor has no polarity, so both dots are the unsigned green.
    EXPECT_COLOR(pic.at(200, 170), INK, 3);
    EXPECT_COLOR(pic.at(200.1, 160.1), QColor(0x05, 0x96, 0x69), 3);
    EXPECT_COLOR(pic.at(200.1, 240.1), QColor(0x05, 0x96, 0x69), 3);
    EXPECT_COLOR(pic.at(170, 200), WHITE, 0);
    // The label "220 Ω" stays upright below the turned box (height 80): wider than high.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (double x = 150; x < 250; x += 0.25) {
      for (double y = 242; y < 262; y += 0.25) {
        if (distance(pic.at(x, y), GREY) < 40) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    QVERIFY(right - left > 20);
    QVERIFY(bottom - top < 12);
    QVERIFY(bottom <= 254.5 + 3);  // the baseline at 200 + 40 + 14, descenders aside
  }

  void motorNeedleTurnsWithTime_data() {
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("activity");
    QTest::newRow("t 0") << 0.0 << 1.0;
    QTest::newRow("t 0.2: 1.2 rad") << 0.2 << 1.0;
    QTest::newRow("t 0.5: 3 rad") << 0.5 << 1.0;
    QTest::newRow("half activity, t 0.5: 1.5 rad") << 0.5 << 0.5;
    QTest::newRow("idle") << 0.5 << 0.0;
  }
  void motorNeedleTurnsWithTime() {
    QFETCH(double, time);
    QFETCH(double, activity);
    DrawOptions o;
    o.time = time;
    o.activity = activity;
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("motor", 200, 200), o); });
    const double theta = 6 * time * activity;
    const auto orangeAt = [&](double angle) {
      return distance(pic.at(200 + 11 * std::cos(angle), 200 + 11 * std::sin(angle)), ORANGE) < 10;
    };
    QCOMPARE(orangeAt(theta), activity > 0);
    QVERIFY(!orangeAt(theta + 3.14159 / 2));
    QVERIFY(!orangeAt(theta + 3.14159));
  }

  void currentDotsMarchAlongTheWire_data() {
    QTest::addColumn<double>("amps");
    QTest::addColumn<double>("firstDot");  // distance of the first dot from the first point at t = 0.1
    QTest::newRow("0.05 A at 220 units/s") << 0.05 << 22.0;
    QTest::newRow("0.01 A at 60 units/s") << 0.01 << 6.0;
    QTest::newRow("1 A capped at 220") << 1.0 << 22.0;
    QTest::newRow("-0.05 A runs backward") << -0.05 << 2.0;
    QTest::newRow("below 1 uA: none") << 0.0000009 << -1.0;
  }
  void currentDotsMarchAlongTheWire() {
    QFETCH(double, amps);
    QFETCH(double, firstDot);
    const auto pic = paint([&](QPainter& p) { drawCurrentFlow(p, QPointF(100, 300), QPointF(200, 300), amps, 0.1); });
    int dots = 0;
    for (double x = 100; x < 200; x += 0.25) dots += distance(pic.at(x, 300), ORANGE) < 10;
    if (firstDot < 0) {
      QCOMPARE(dots, 0);
      return;
    }
    for (double s = firstDot; s < 100; s += 24) {
      EXPECT_COLOR(pic.at(100 + s, 300), ORANGE, 10);
      EXPECT_COLOR(pic.at(100 + s + 12, 300), WHITE, 0);
    }
    EXPECT_COLOR(pic.at(100 + firstDot - 4, 300), WHITE, 0);
  }

  // A part may be dragged or stored anywhere: a frame costs the same however far away it is. Each
  // row wires a far resistor to a battery on the canvas, both carrying current.
  void farAwayPartsAreLeftOutOfTheFrame_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("x = 1e300") << 1e300 << 120.0;
    QTest::newRow("x = -1e300") << -1e300 << 120.0;
    QTest::newRow("x = 1e18") << 1e18 << 120.0;
    QTest::newRow("y = 1e300") << 400.0 << 1e300;
    QTest::newRow("at the largest doubles") << -1.7e308 << 1.7e308;
    QTest::newRow("x = 1e6") << 1e6 << 120.0;
  }
  void farAwayPartsAreLeftOutOfTheFrame() {
    QFETCH(double, x);
    QFETCH(double, y);
    Component far = part("resistor", x, y);
    Component battery = part("battery", 200, 120);     // terminals at (160, 120) and (240, 120)
    Component other = part("resistor", -x, -y + 240);  // the far side, so one wire spans both
    const auto wire = [](const std::string& id, const Terminal& a, const Terminal& b) {
      auto w = std::make_shared<Wire>();
      w->id = id;
      w->fromTerminal = a.id;
      w->toTerminal = b.id;
      return w;
    };
    other.id = "resistor-2";
    for (auto& t : other.terminals) t.id += "-2";
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(far), std::make_shared<Component>(battery),
                                          std::make_shared<Component>(other)},
                            WireList{wire("w1", battery.terminals[1], far.terminals[0]),
                                     wire("w2", far.terminals[1], other.terminals[0])});
    auto result = std::make_shared<SolveResult>();
    result->branchCurrents = {{battery.id, 0.05}, {far.id, 0.05}, {other.id, 0.05}};
    frame.solveResult = result;
    frame.timeSeconds = 0.1;
    frame.gridVisible = false;
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    // The battery is drawn; where the wire toward a part far to the right crosses the canvas, it
    // shows with its dots.
    EXPECT_COLOR(pic.at(200 + 12, 120 - 8), INK, 40);
    if (x > 1e5 && y == 120) {
      int orange = 0;
      for (int px = 260; px < 960; ++px) orange += distance(pic.at(px, 120), ORANGE) < 30;
      QVERIFY2(orange > 20 * 3, qPrintable(QString::number(orange)));
    }
  }

  // However long a wire, the painter plans dots only for the piece that can show, and those dots
  // lie where the whole wire's dots would.
  void currentDotsArePlannedOnlyWhereTheyShow_data() {
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::newRow("on the canvas") << QPointF(100, 300) << QPointF(800, 500);
    QTest::newRow("out to 1e6") << QPointF(100, 300) << QPointF(1e6, 300);
    QTest::newRow("in from 1e6") << QPointF(1e6, 300) << QPointF(100, 300);
    QTest::newRow("in from -1e6, slanted") << QPointF(-1e6, -5e5) << QPointF(500, 250);
    QTest::newRow("out to 1e300") << QPointF(100, 300) << QPointF(1e300, 300);
    QTest::newRow("in from -1e300") << QPointF(-1e300, 300) << QPointF(100, 300);
    QTest::newRow("1e18 to 1e18 past the canvas") << QPointF(-1e18, 300) << QPointF(1e18, 300);
    QTest::newRow("-1e300 to 1e300 diagonally") << QPointF(-1e300, -1e300) << QPointF(1e300, 1e300);
    QTest::newRow("largest doubles") << QPointF(-1.7e308, -1.7e308) << QPointF(1.7e308, 1.7e308);
    QTest::newRow("far, missing the canvas") << QPointF(-1e300, -1e300) << QPointF(1e300, -1e300);
    QTest::newRow("far beside it") << QPointF(2000, 3000) << QPointF(1e300, 3000);
  }
  void currentDotsArePlannedOnlyWhereTheyShow() {
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    const QRectF canvas(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
    const QRectF grown = canvas.adjusted(-CLIP_MARGIN, -CLIP_MARGIN, CLIP_MARGIN, CLIP_MARGIN);
    const double diagonal = std::hypot(grown.width(), grown.height());
    for (double t : {0.0, 0.1, 7.3, 1e9}) {
      const auto dots = planCurrentDots(from, to, 0.05, t, canvas);
      QVERIFY2(dots.size() <= diagonal / DOT_SPACING + 1, qPrintable(QString::number(dots.size())));
      for (const QPointF& d : dots) QVERIFY(grown.contains(d));
      // Against the whole wire's dot train, worked out directly where that can be done exactly.
      if (std::abs(from.x()) > 1e7 || std::abs(to.x()) > 1e7) continue;
      const QPointF unit = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
      const double offset = std::fmod(t * 220, DOT_SPACING);
      size_t expected = 0;
      for (double s = offset; s < QLineF(from, to).length(); s += DOT_SPACING) {
        const QPointF whole = from + unit * s;
        if (!grown.contains(whole)) continue;
        QVERIFY(expected < dots.size());
        QVERIFY2(QLineF(whole, dots[expected]).length() < 1e-6,
                 qPrintable(QStringLiteral("dot %1 off by %2").arg(expected).arg(QLineF(whole, dots[expected]).length())));
        ++expected;
      }
      QVERIFY(expected + 1 >= dots.size());
    }
  }

  void wireCurrentTakesTheSignOfTheTerminal_data() {
    QTest::addColumn<int>("fromIndex");
    QTest::addColumn<double>("firstDot");
    QTest::newRow("from terminal 1: along the wire") << 1 << 22.0;
    QTest::newRow("from terminal 0: against it") << 0 << 2.0;
  }
  void wireCurrentTakesTheSignOfTheTerminal() {
    QFETCH(int, fromIndex);
    QFETCH(double, firstDot);
    // A resistor carrying +0.05 A, wired to a ground's terminal down to the left.
    Component r = part("resistor", 600, 120);
    Component g = part("ground", 160, 400);  // terminal 0 at (120, 400)
    auto w = std::make_shared<Wire>();
    w->id = "w";
    w->fromTerminal = r.terminals[fromIndex].id;
    w->toTerminal = g.terminals[0].id;
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(r), std::make_shared<Component>(g)},
                            WireList{w});
    auto result = std::make_shared<SolveResult>();
    result->branchCurrents = {{r.id, 0.05}};
    frame.solveResult = result;
    frame.timeSeconds = 0.1;
    frame.gridVisible = false;
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 2, 960);
    const QPointF from(r.terminals[fromIndex].x, r.terminals[fromIndex].y), to(120, 400);
    const QPointF unit = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    // Dots on the stretch of the wire clear of both parts.
    int probed = 0;
    for (double s = firstDot; s < 400; s += 24) {
      if (s < 90) continue;
      const QPointF dot = from + unit * s, gap = from + unit * (s + 12);
      EXPECT_COLOR(pic.at(dot.x(), dot.y()), ORANGE, 12);
      QVERIFY(distance(pic.at(gap.x(), gap.y()), ORANGE) > 60);
      ++probed;
    }
    QVERIFY(probed > 8);
  }

  // A reversed LED's loop beside a resistor across the battery: the battery's wire to the dead loop's
  // resistor shows no dots, the one to the live resistor does.
  void dotsRunOnlyWhereCurrentFlows() {
    const auto placed = [](const char* id, std::string_view type, double x, double y) {
      return withRecomputedTerminals(createComponent(id, type, x, y, 0));
    };
    const Component bat = placed("bat", "battery", 200, 100), r1 = placed("r1", "resistor", 440, 100),
                    led = placed("led", "led", 680, 100), r2 = placed("r2", "resistor", 440, 400);
    WireList wires;
    const auto wire = [&](const Component& a, size_t ta, const Component& b, size_t tb) {
      auto w = std::make_shared<Wire>();
      w->id = "w" + std::to_string(wires.size());
      w->fromTerminal = a.terminals[ta].id;
      w->toTerminal = b.terminals[tb].id;
      wires.push_back(w);
    };
    wire(bat, 1, r1, 0);
    wire(r1, 1, led, 1);  // the LED the wrong way round
    wire(led, 0, bat, 0);
    wire(bat, 1, r2, 0);
    wire(r2, 1, bat, 0);
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(bat), std::make_shared<Component>(r1),
                                          std::make_shared<Component>(led), std::make_shared<Component>(r2)},
                            wires);
    frame.solveResult = std::make_shared<SolveResult>(solveCircuit(frame.circuit));
    QVERIFY(frame.solveResult->converged);
    QCOMPARE(*frame.solveResult->branchCurrent("r1"), 0.0);
    frame.gridVisible = false;
    // Orange pixels along the stretch of a wire clear of the parts at its ends.
    const auto orangeAlong = [](const Picture& pic, QPointF from, QPointF to) {
      int orange = 0;
      for (double s = 0.2; s <= 0.8; s += 0.005) {
        const QPointF at = from + (to - from) * s;
        if (distance(pic.at(at.x(), at.y()), ORANGE) < 40) ++orange;
      }
      return orange;
    };
    const QPointF plus(bat.terminals[1].x, bat.terminals[1].y);
    for (const double t : {0.0, 0.05, 0.1}) {
      frame.timeSeconds = t;
      const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 2, 960);
      QCOMPARE(orangeAlong(pic, plus, QPointF(r1.terminals[0].x, r1.terminals[0].y)), 0);
      QVERIFY(orangeAlong(pic, plus, QPointF(r2.terminals[0].x, r2.terminals[0].y)) > 0);
    }
    QVERIFY(frameAnimated(frame));
  }

  // A resistor wired to a ground (or a motor on its own) carrying the given current.
  static CanvasFrame carrying(std::string_view type, double amps) {
    Component c = part(type, 600, 120);
    Component g = part("ground", 160, 400);
    auto w = std::make_shared<Wire>();
    w->id = "w";
    w->fromTerminal = c.terminals[1].id;
    w->toTerminal = g.terminals[0].id;
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(c), std::make_shared<Component>(g)},
                            type == "motor" ? WireList{} : WireList{w});
    auto result = std::make_shared<SolveResult>();
    result->branchCurrents = {{c.id, amps}};
    frame.solveResult = result;
    return frame;
  }

  void aFrameIsAnimatedWhileDotsOrNeedlesMove_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("amps");
    QTest::addColumn<bool>("animated");
    QTest::newRow("no current") << "resistor" << 0.0 << false;
    QTest::newRow("below the dots' 1 uA") << "resistor" << 5e-7 << false;
    QTest::newRow("dots at 1 uA") << "resistor" << 1e-6 << true;
    QTest::newRow("dots against the wire") << "resistor" << -0.01 << true;
    QTest::newRow("a turning motor, unwired") << "motor" << 0.01 << true;
    QTest::newRow("a still motor") << "motor" << 0.0 << false;
  }
  void aFrameIsAnimatedWhileDotsOrNeedlesMove() {
    QFETCH(QString, type);
    QFETCH(double, amps);
    QFETCH(bool, animated);
    CanvasFrame frame = carrying(type.toStdString(), amps);
    QCOMPARE(frameAnimated(frame), animated);
    // The verdict is the picture's: two times paint the same picture exactly when the frame is still.
    frame.gridVisible = false;
    frame.timeSeconds = 0.05;
    const auto early = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    frame.timeSeconds = 0.3;
    const auto late = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    QCOMPARE(early.image != late.image, animated);
  }

  void sameStillLooksAtWhatIsDrawn() {
    const CanvasFrame frame = carrying("resistor", 0.01);
    CanvasFrame next = frame;
    next.timeSeconds = 3;
    auto again = std::make_shared<SolveResult>(*frame.solveResult);
    again->nodeVoltages = {0.0, 4.5};  // not drawn
    next.solveResult = again;
    QVERIFY(sameStill(frame, next));
    auto other = std::make_shared<SolveResult>(*frame.solveResult);
    other->branchCurrents[0].second = 0.02;
    next.solveResult = other;
    QVERIFY(!sameStill(frame, next));
    next = frame;
    next.pendingWire = PendingWire{"t", 1, 2};
    QVERIFY(!sameStill(frame, next));
    next = frame;
    next.theme = "dark";
    QVERIFY(!sameStill(frame, next));
  }

  void oledPixelsAndTextAtThreeQuarterScale() {
    OledFramebuffer fb = createOledFramebuffer();
    setOledPixel(fb, 10, 20, true);
    OledTextCursor cursor{0, 48, 2, true};
    emitOledText(fb, cursor, "88", OledTextEnd::Print);
    DrawOptions o;
    o.oledFramebuffer = publishOledFramebuffer(fb);
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("oled96", 200, 200), o); });
    const QColor lit(0x7d, 0xd3, 0xfc), dark(0x0b, 0x12, 0x20);
    // Pixel (10, 20) is the square at (-48 + 7.5, -24 + 15), 0.75 on a side.
    EXPECT_COLOR(pic.at(200 - 48 + 7.5 + 0.375, 200 - 24 + 15 + 0.375), lit, 8);
    EXPECT_COLOR(pic.at(200 - 48 + 9 + 0.375, 200 - 24 + 15 + 0.375), dark, 8);
    EXPECT_COLOR(pic.at(200 - 48 + 30, 200 - 24 + 5), dark, 0);
    // Text of size 2 (12 units) from (-48, -24 + 36) downward.
    int litText = 0;
    for (double x = 152; x < 168; x += 0.25) {
      for (double y = 212; y < 224; y += 0.25) litText += distance(pic.at(x, y), lit) < 30;
    }
    QVERIFY(litText > 40);
    // No frame: the screen stays dark.
    const auto empty = paint([&](QPainter& p) { drawComponent(p, part("oled96", 200, 200), {}); });
    EXPECT_COLOR(empty.at(200 - 48 + 7.5 + 0.375, 200 - 24 + 15 + 0.375), dark, 0);
  }

  // Text printed past the bottom or the right edge is kept by the display but lights nothing, on the
  // screen or beside it; a line that crosses the edge is cut at it.
  void oledTextPastTheEdgesStaysOffThePanel() {
    OledFramebuffer fb = createOledFramebuffer();
    OledTextCursor cursor{0, 56, 2, true};
    emitOledText(fb, cursor, "8888", OledTextEnd::Println);  // rows 56..71: its top half shows
    for (int i = 0; i < 4; ++i) emitOledText(fb, cursor, "8888", OledTextEnd::Println);
    OledTextCursor right{120, 0, 2, true};
    emitOledText(fb, right, "8888", OledTextEnd::Print);
    DrawOptions o;
    o.oledFramebuffer = publishOledFramebuffer(fb);
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("oled96", 200, 200), o); });
    const auto bare = paint([&](QPainter& p) { drawComponent(p, part("oled96", 200, 200), {}); });
    const QColor lit(0x7d, 0xd3, 0xfc);
    // Nothing lit in the band below the screen or right of it, down to the symbol's edge and beyond.
    int litOutside = 0;
    for (double x = 140; x < 270; x += 0.5) {
      for (double y = 224.5; y < 260; y += 0.5) litOutside += distance(pic.at(x, y), lit) < 30;
    }
    for (double x = 248.5; x < 270; x += 0.5) {
      for (double y = 170; y < 224; y += 0.5) litOutside += distance(pic.at(x, y), lit) < 30;
    }
    QCOMPARE(litOutside, 0);
    // Beside the screen the picture is the bare symbol's.
    for (double x = 140; x < 270; x += 3) QCOMPARE(pic.at(x, 240), bare.at(x, 240));
    // The top rows of the first line still show inside the screen.
    int litInside = 0;
    for (double x = 152; x < 180; x += 0.25) {
      for (double y = 218; y < 224; y += 0.25) litInside += distance(pic.at(x, y), lit) < 30;
    }
    QVERIFY(litInside > 0);
  }

  void rgbLedMixesItsChannels() {
    DrawOptions o;
    o.rgbActivity = {1, 0.5, 0};
    o.glow = false;
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("rgbled", 200, 200), o); });
    EXPECT_COLOR(pic.at(205, 205), QColor(255, 128, 0), 2);
    const auto off = paint([&](QPainter& p) { drawComponent(p, part("rgbled", 200, 200), {}); });
    EXPECT_COLOR(off.at(205, 205), WHITE, 0);
  }

  void switchStatesFollowClosedOrTheDefault() {
    // No "closed": a pushbutton reads open, a switch closed.
    Component button = part("pushbutton", 100, 100);
    Component sw = part("switch", 100, 200);
    button.properties = {};
    sw.properties = {};
    const auto pic = paint([&](QPainter& p) {
      drawComponent(p, button, {});
      drawComponent(p, sw, {});
    });
    EXPECT_COLOR(pic.at(100, 95), WHITE, 0);     // the stem ends at -8 when open
    EXPECT_COLOR(pic.at(100, 200.1), INK, 3);    // the blade lies flat when closed
  }

  void glowSpritesAreMadeOnce() {
    DrawOptions o;
    o.activity = 0.37;
    paint([&](QPainter& p) { drawComponent(p, led("green"), o); });
    const int made = glowSpritesMade();
    paint([&](QPainter& p) {
      for (int i = 0; i < 10; ++i) drawComponent(p, led("green"), o);
    });
    QCOMPARE(glowSpritesMade(), made);
  }

  void spriteCacheKeepsWhatFitsWithinItsCost() {
    SpriteCache<NumberKey> cache(64);  // KiB; a 32 x 32 sprite costs 4
    const QImage* first = cache.get({1}, [] { return square(32); });
    QVERIFY(first && first->width() == 32);
    QCOMPARE(cache.get({1}, [] { return square(8); }), first);  // kept: not drawn again
    QCOMPARE(cache.made(), 1);
    // Sixteen more sprites overflow the cache: the least used goes, the one just used stays.
    for (int n = 2; n <= 17; ++n) {
      cache.get({1}, [] { return square(32); });
      QVERIFY(cache.get({n}, [] { return square(32); }));
    }
    QCOMPARE(cache.made(), 17);
    QCOMPARE(cache.get({1}, [] { return square(32); }), first);
    cache.get({2}, [] { return square(32); });
    QCOMPARE(cache.made(), 18);
    // A sprite larger than the whole cache is not kept: the caller draws without one.
    QVERIFY(!cache.get({99}, [] { return square(200); }));
  }

  void plainPinsAreSignedByPolarity_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    const int none = int(PinSign::None), plus = int(PinSign::Plus), minus = int(PinSign::Minus);
    for (const char* t : {"battery", "solarcell", "currentsource", "ammeter", "voltmeter"})
      QTest::newRow(t) << t << minus << plus;
    for (const char* t : {"led", "diode", "zener", "schottky"}) QTest::newRow(t) << t << plus << minus;
    for (const char* t : {"resistor", "potentiometer", "thermistor", "photodiode", "lightbulb", "buzzer", "motor",
                          "switch", "pushbutton", "fuse", "jumper", "ground", "mystery"})
      QTest::newRow(t) << t << none << none;
  }
  void plainPinsAreSignedByPolarity() {
    QFETCH(QString, type);
    QFETCH(int, first);
    QFETCH(int, second);
    const auto [a, b] = plainPinSigns(type.toStdString());
    QCOMPARE(int(a), first);
    QCOMPARE(int(b), second);
    // The marks drawn: the "+" dot green and the "−" dot red; unsigned dots green.
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part(type.toStdString(), 200, 200), {}); });
    const QColor green(0x05, 0x96, 0x69);
    EXPECT_COLOR(pic.at(160.1, 200.1), a == PinSign::Minus ? RED : green, 3);
    EXPECT_COLOR(pic.at(240.1, 200.1), b == PinSign::Minus ? RED : green, 3);
    // A sign stands 7 above its dot, or nothing does.
    bool signed0 = false;
    for (double x = 157; x < 163; x += 0.25)
      for (double y = 189; y < 196; y += 0.25) signed0 |= distance(pic.at(x, y), WHITE) > 60;
    QCOMPARE(signed0, a != PinSign::None);
  }

  void symbolInkReadsOnEveryCanvas() {
    QVERIFY(themePalette("light").symbolInk == std::string_view("#1f2937"));
    for (std::string_view theme : THEMES) {
      const ThemePalette& c = themePalette(theme);
      const QColor canvas = colorFromHex(c.canvasBackground);
      QVERIFY2(contrastRatio(colorFromHex(c.symbolInk), canvas) >= 4.5, theme.data());
      QVERIFY2(contrastRatio(colorFromHex(c.labelInk), canvas) >= 4.5, theme.data());
      QVERIFY2(contrastRatio(colorFromHex(c.wire), canvas) >= 3, theme.data());
    }
    QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(contrastRatio(INK, INK), 1.0);
    // The ink reaches the body: a resistor's lead on the dark canvas is drawn in the dark theme's ink.
    DrawOptions dark;
    dark.palette = &themePalette("dark");
    const auto pic = paint([&](QPainter& p) { drawComponent(p, part("resistor", 200, 200), dark); });
    EXPECT_COLOR(pic.at(170, 200), colorFromHex(themePalette("dark").symbolInk), 3);
  }

  void lettersStayUprightWhenTurned() {
    // The "V" of a voltmeter, drawn at (0, 1) in its frame, looks the same at every quarter turn.
    const auto letter = [&](double rotation) {
      const auto pic = paint([&](QPainter& p) { drawComponent(p, part("voltmeter", 200, 200, rotation), {}); });
      const QPointF at = QTransform().rotate(rotation).map(QPointF(0, 1)) + QPointF(200, 200);
      const auto px = [&](double units) { return static_cast<int>(std::lround(units * pic.scale)); };
      return pic.image.copy(QRect(px(at.x() - 8), px(at.y() - 8), px(16), px(16)));
    };
    const QImage upright = letter(0);
    for (double rotation : {90.0, 180.0, 270.0}) QCOMPARE(letter(rotation), upright);
  }

  void metersShowTheirReadingWhileSolved() {
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(part("voltmeter", 200, 200))}, WireList{});
    const auto labelArea = [&](const CanvasFrame& f) {
      const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, f); }, 1, 960);
      return pic.image.copy(QRect(150, 225, 100, 20));
    };
    const QImage resistance = labelArea(frame);
    auto solved = std::make_shared<SolveResult>();
    solved->converged = true;
    solved->branchCurrents = {{"voltmeter-1", -6e-6}};
    frame.solveResult = solved;
    const QImage reading = labelArea(frame);
    QVERIFY(reading != resistance);
    // The same reading draws the same label; a failed solve falls back to the resistance.
    QCOMPARE(labelArea(frame), reading);
    auto failed = std::make_shared<SolveResult>(*solved);
    failed->converged = false;
    frame.solveResult = failed;
    QCOMPARE(labelArea(frame), resistance);
  }

  void litWhiteLedAndBulbShowOnTheWhiteCanvas() {
    DrawOptions lit;
    lit.activity = 1;
    const auto white = paint([&](QPainter& p) { drawComponent(p, led("white"), lit); });
    // The rim stands out from the white canvas at the triangle's left edge.
    QVERIFY(distance(white.at(88, 94), WHITE) > 60);
    const auto bulb = [&](double activity) {
      DrawOptions o;
      o.activity = activity;
      return paint([&](QPainter& p) { drawComponent(p, part("lightbulb", 100, 100), o); });
    };
    const QColor dark = bulb(0).at(100, 110), half = bulb(0.5).at(100, 110), full = bulb(1).at(100, 110);
    EXPECT_COLOR(dark, WHITE, 0);
    QVERIFY(distance(half, WHITE) > 20);
    QVERIFY(distance(full, WHITE) > distance(half, WHITE));
    QCOMPARE(computeActivity("lightbulb", 0.1), 1.0);
  }

  void paletteGivesThemeAndLedColoursByName() {
    QVERIFY(themePalette("cyber").panelBorder == std::string_view("#ff00ff"));
    QVERIFY(themePalette("cyber").foreground == std::string_view("#39ff14"));
    QVERIFY(themePalette("midnight").gridLine == std::string_view("#131a33"));
    QVERIFY(themePalette("dark").canvasBackground == std::string_view("#111111"));
    QVERIFY(themePalette("sepia").background == std::string_view("#ffffff"));  // unknown: the base colours
    QVERIFY(themePalette("").panelBackground == std::string_view("#f9fafb"));
    for (std::string_view theme : THEMES) QVERIFY(&themePalette(theme) != &themePalette("sepia") || theme == "light");
    QCOMPARE(ledSymbolColor("infrared"), QColor(0x7f, 0x1d, 0x1d));
    for (std::string_view color : LED_COLORS) QVERIFY(ledSymbolColor(color).has_value());
    QVERIFY(!ledSymbolColor("purple"));
  }

  void gridLinesCoverOnePixelInEachTheme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("grid");
    QTest::newRow("light") << "light" << "#ffffff" << "#e5e7eb";
    QTest::newRow("dark") << "dark" << "#111111" << "#262626";
    QTest::newRow("midnight") << "midnight" << "#070a16" << "#131a33";
    QTest::newRow("cyber") << "cyber" << "#050505" << "#1a1a1a";
    QTest::newRow("unknown: light") << "sepia" << "#ffffff" << "#e5e7eb";
  }
  void gridLinesCoverOnePixelInEachTheme() {
    QFETCH(QString, theme);
    QFETCH(QString, background);
    QFETCH(QString, grid);
    CanvasFrame frame;
    frame.theme = theme.toStdString();
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    const QColor bg = QColor::fromString(background), line = QColor::fromString(grid);
    for (int x : {0, 40, 480, 920}) {
      EXPECT_COLOR(pic.at(x, 20), line, 0);
      if (x > 0) EXPECT_COLOR(pic.at(x - 1, 20), bg, 0);
      EXPECT_COLOR(pic.at(x + 1, 20), bg, 0);
    }
    for (int y : {0, 80, 600}) {
      EXPECT_COLOR(pic.at(20, y), line, 0);
      EXPECT_COLOR(pic.at(20, y + 1), bg, 0);
    }
    EXPECT_COLOR(pic.at(959, 639), bg, 0);
    frame.gridVisible = false;
    const auto plain = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    EXPECT_COLOR(plain.at(40, 20), bg, 0);
  }

  // At any zoom every grid line shows, as a run of whole pixels as wide as the zoom rounds to (one at
  // least), with nothing but background between two lines.
  void everyGridLineShowsAtEveryZoom_data() {
    QTest::addColumn<double>("scale");
    for (const double scale : {0.25, 0.5, 0.84, 0.9, 1.0, 1.3, 1.5, 2.0, 2.75})
      QTest::newRow(qPrintable(QString::number(scale))) << scale;
  }
  void everyGridLineShowsAtEveryZoom() {
    QFETCH(double, scale);
    CanvasFrame frame;
    const QColor bg(0xff, 0xff, 0xff), line(0xe5, 0xe7, 0xeb);
    // Antialiased or not, and panned by a fraction of a pixel (the frame is then painted directly).
    for (const auto& [antialiased, shift] : {std::pair{false, 0.0}, std::pair{true, 0.0}, std::pair{true, 0.37}}) {
      // (copied: clang 14 cannot capture a structured binding)
      const auto pic = paint(
          [&, antialiased = antialiased, shift = shift](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, antialiased);
            p.translate(shift / scale, shift / scale);
            paintCanvasFrame(p, frame);
          },
          scale, 960);
      const int width = static_cast<int>(std::lround(CANVAS_WIDTH * scale));
      const int height = static_cast<int>(std::lround(CANVAS_HEIGHT * scale));
      const int thick = std::max(1, static_cast<int>(std::lround(scale)));
      // Along a row between two horizontal lines, and down a column between two vertical ones.
      const int row = static_cast<int>(20 * scale), column = static_cast<int>(20 * scale);
      for (const bool across : {true, false}) {
        const int length = across ? width : height;
        std::vector<std::pair<int, int>> runs;  // the first pixel and the width of each line
        for (int i = 0; i < length; ++i) {
          const QColor c = across ? pic.image.pixelColor(i, row) : pic.image.pixelColor(column, i);
          if (distance(c, bg) == 0) continue;
          EXPECT_COLOR(c, line, 0);
          if (!runs.empty() && runs.back().first + runs.back().second == i) ++runs.back().second;
          else runs.push_back({i, 1});
        }
        const int lines = (across ? CANVAS_WIDTH : CANVAS_HEIGHT) / 40;  // the last one lies on the far edge
        QCOMPARE(static_cast<int>(runs.size()), lines);
        for (size_t k = 0; k < runs.size(); ++k) {
          QCOMPARE(runs[k].second, thick);
          QVERIFY2(std::abs(runs[k].first - 40 * static_cast<double>(k) * scale - shift) < 1,
                   qPrintable(QStringLiteral("line %1 at %2").arg(k).arg(runs[k].first)));
        }
      }
    }
  }

  void noticesOverTheCanvas_data() {
    QTest::addColumn<bool>("past");
    QTest::addColumn<bool>("failed");
    QTest::newRow("none") << false << false;
    QTest::newRow("past") << true << false;
    QTest::newRow("not converged") << false << true;
    QTest::newRow("both") << true << true;
  }
  void noticesOverTheCanvas() {
    QFETCH(bool, past);
    QFETCH(bool, failed);
    CanvasFrame frame;
    frame.viewingPast = past;
    auto result = std::make_shared<SolveResult>();
    result->converged = !failed;
    result->error = "Singular matrix";
    frame.solveResult = result;
    const auto rects = canvasNoticeRects(frame);
    QCOMPARE(static_cast<int>(rects.size()), int(past) + int(failed));
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    struct Expected {
      QColor fill, ink;
      double top;
    };
    std::vector<Expected> expected;
    if (past) expected.push_back({QColor(0xfe, 0xf3, 0xc6), QColor(0x95, 0x3d, 0x00), 12});
    if (failed) expected.push_back({QColor(0xff, 0xe2, 0xe2), QColor(0xbf, 0x00, 0x0f), past ? 36.0 : 12.0});
    for (size_t i = 0; i < expected.size(); ++i) {
      const QRectF r = rects[i];
      QCOMPARE(r.top(), expected[i].top);
      QVERIFY(std::abs(r.center().x() - 480) < 0.01);
      EXPECT_COLOR(pic.at(r.left() + 4, r.center().y()), expected[i].fill, 0);
      int ink = 0;
      for (double x = r.left(); x < r.right(); ++x) {
        for (double y = r.top(); y < r.bottom(); ++y) ink += distance(pic.at(x, y), expected[i].ink) < 40;
      }
      QVERIFY(ink > 30);
    }
    // A failed solve without a message still gets a notice.
    result->error.reset();
    QCOMPARE(canvasNoticeRects(frame).size(), size_t(int(past) + int(failed)));
    // Nothing solved: no notice about the solve.
    frame.solveResult = nullptr;
    QCOMPARE(canvasNoticeRects(frame).size(), size_t(past));
  }

  // Where a solve fails for a cause the wiring shows, the learner's explanation comes first at the
  // notice's size, and the solver's fixed words follow under it, smaller.
  void aFailureExplanationComesBeforeTheSolversWords() {
    CanvasFrame frame;
    auto result = std::make_shared<SolveResult>();
    result->converged = false;
    result->error = SINGULAR_MATRIX_MESSAGE;
    frame.solveResult = result;
    frame.solveFailureText = "The 5 V battery is shorted: a wire joins its two terminals.";
    const auto rects = canvasNoticeRects(frame);
    QCOMPARE(rects.size(), size_t(2));
    const double explanation =
        canvasTextWidth(QStringLiteral("\u26A0 ") + canvasText(frame.solveFailureText), TextFace::SansMedium, 12) + 24;
    const double fixed = canvasTextWidth(canvasText(SINGULAR_MATRIX_MESSAGE), TextFace::SansMedium, 10) + 24;
    QCOMPARE(rects[0].top(), 12.0);
    QCOMPARE(rects[0].height(), 24.0);
    QVERIFY(std::abs(rects[0].width() - explanation) < 0.01);
    QCOMPARE(rects[1].top(), 36.0);
    QVERIFY(rects[1].height() < rects[0].height());
    QVERIFY(std::abs(rects[1].width() - fixed) < 0.01);
    // Both are painted, the fine print with ink of its own.
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 1, 960);
    QVERIFY(pixelsNear(pic.image, rects[1].toRect().adjusted(2, 2, -2, -2), QColor(0xbf, 0x00, 0x0f), 60) > 20);
    // Without an explanation the solver's words are the one notice, at full size.
    frame.solveFailureText.clear();
    QCOMPARE(canvasNoticeRects(frame).size(), size_t(1));
    QCOMPARE(canvasNoticeRects(frame)[0].height(), 24.0);
  }

  // An LED carrying more than its maximum is marked in danger with its current, though nothing breaks
  // it; behind a fitting resistor it is not.
  void anOverDrivenLedIsMarkedInDanger_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << QStringLiteral("light");
    QTest::newRow("dark") << QStringLiteral("dark");
  }
  void anOverDrivenLedIsMarkedInDanger() {
    QFETCH(QString, theme);
    const CanvasFrame bare = loopFrame("jumper", 0, true, theme.toStdString());
    QVERIFY(bare.solveResult->converged);
    QVERIFY(std::abs(*bare.solveResult->branchCurrent("led")) > 0.025);
    QVERIFY(bare.solveResult->brokenComponentIds.empty());
    const CanvasFrame safe = loopFrame("resistor", 220, true, theme.toStdString());
    const Component& led = *(*bare.circuit.components)[2];
    const ComponentBounds b = getComponentBounds(led);
    // The mark's current above the part, and the dashed outline round it.
    const QRect above(static_cast<int>(b.left) - 20, static_cast<int>(b.top) - 24, static_cast<int>(b.width) + 40, 18);
    // (the upper part of the left side, clear of the wire and its current dots)
    const QRect leftEdge(static_cast<int>(b.left) - 6, static_cast<int>(b.top), 4, 12);
    const auto marked = paint([&](QPainter& p) { paintCanvasFrame(p, bare); }, 1, 960);
    const auto plain = paint([&](QPainter& p) { paintCanvasFrame(p, safe); }, 1, 960);
    QVERIFY(pixelsNear(marked.image, above, AMBER, 50) > 10);
    QVERIFY(pixelsNear(marked.image, leftEdge, AMBER, 70) > 5);
    QCOMPARE(pixelsNear(plain.image, above, AMBER, 50), 0);
    QCOMPARE(pixelsNear(plain.image, leftEdge, AMBER, 70), 0);
    // The mark carries the current: a different current draws a different mark.
    DrawOptions a, c;
    a.danger = "130 mA";
    c.danger = "40.0 mA";
    const Component alone = part("led", 200, 200);
    QVERIFY(paint([&](QPainter& p) { drawComponent(p, alone, a); }).image !=
            paint([&](QPainter& p) { drawComponent(p, alone, c); }).image);
  }

  // A resistor broken only by the rule for a resistor beside an LED carries a note under its value;
  // one in range, and one broken away from any LED, carry none.
  void aResistorBrokenByTheLedRuleCarriesANote() {
    const auto noteArea = [](const CanvasFrame& f) {
      const Component& r = *(*f.circuit.components)[1];
      const ComponentBounds b = getComponentBounds(r);
      const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, f); }, 1, 960);
      return pixelsNear(pic.image, QRect(static_cast<int>(b.left) - 80, static_cast<int>(b.top + b.height) + 18,
                                         static_cast<int>(b.width) + 160, 24), RED, 40);
    };
    const CanvasFrame rule = loopFrame("resistor", 1000, true);
    QCOMPARE(rule.solveResult->brokenComponentIds.size(), size_t(1));
    QVERIFY(noteArea(rule) > 40);
    QCOMPARE(noteArea(loopFrame("resistor", 220, true)), 0);
    QCOMPARE(noteArea(loopFrame("resistor", 0.5, false)), 0);
  }

  void symbolGlyphsHaveAFont_data() {
    QTest::addColumn<QString>("glyph");
    for (const char* g : {"\u26A0", "\u266A", "\u2212", "\u00B0", "\u00D7", "\u23F1", "\u03A9"}) {
      QTest::newRow(g) << QString::fromUtf8(g);
    }
  }
  void symbolGlyphsHaveAFont() {
    // A character no font has comes out as an empty box (or nothing): a real glyph differs from it.
    QFETCH(QString, glyph);
    const auto draw = [](const QString& text) {
      return paint([&](QPainter& p) {
                   p.setPen(Qt::black);
                   drawCanvasText(p, text, TextFace::Sans, 24, 20, 20, HAlign::Center, VAlign::Middle);
                 }, 1, 40).image;
    };
    const QImage shown = draw(glyph);
    QVERIFY(shown != draw(QString::fromUcs4(U"\U0010FFFD")));
    QVERIFY(shown != paint([](QPainter&) {}, 1, 40).image);
  }

  // The background, grid and wires are kept between frames: a moved part takes its wire along, and
  // a picture at another scale is not one of the earlier frame's.
  void wiresFollowTheirPartsFromFrameToFrame() {
    const QColor wire(0x37, 0x41, 0x51);
    const auto frameWithResistorAt = [](double y) {
      Component a = part("resistor", 200, 200);
      Component b = part("resistor", 600, y);
      auto w = std::make_shared<Wire>();
      w->id = "w";
      w->fromTerminal = a.terminals[1].id;
      w->toTerminal = b.terminals[0].id;
      CanvasFrame frame;
      frame.circuit = Circuit(ComponentList{std::make_shared<Component>(a), std::make_shared<Component>(b)}, WireList{w});
      frame.gridVisible = false;
      return frame;
    };
    const CanvasFrame level = frameWithResistorAt(200), lowered = frameWithResistorAt(400);
    for (double scale : {1.0, 2.0, 1.0}) {
      const auto first = paint([&](QPainter& p) { paintCanvasFrame(p, level); }, scale, 960);
      EXPECT_COLOR(first.at(400, 200.2), wire, 6);
      const auto second = paint([&](QPainter& p) { paintCanvasFrame(p, lowered); }, scale, 960);
      EXPECT_COLOR(second.at(400, 200.2), WHITE, 0);
      EXPECT_COLOR(second.at(400, 300.2), wire, 40);
    }
  }

  void pendingWireIsDashedFromItsTerminal() {
    Component r = part("resistor", 100, 100);
    CanvasFrame frame;
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(r)}, WireList{});
    frame.pendingWire = PendingWire{r.terminals[1].id, 340, 100};
    frame.gridVisible = false;
    const auto pic = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 2, 960);
    // From (140, 100): dashes 5 on and 4 off, each with round caps of 1.
    const QColor wire(0x37, 0x41, 0x51);
    EXPECT_COLOR(pic.at(140 + 9 * 3 + 2.5, 100.2), wire, 6);
    EXPECT_COLOR(pic.at(140 + 9 * 3 + 7.5, 100.2), WHITE, 0);
    EXPECT_COLOR(pic.at(330, 100.2), wire, 6);
    EXPECT_COLOR(pic.at(350, 100.2), WHITE, 0);

    // From a part dragged far off to the left, the dashes on the canvas keep their places.
    Component away = part("resistor", -10000, 100);  // terminal 1 at (-9960, 100)
    frame.circuit = Circuit(ComponentList{std::make_shared<Component>(away)}, WireList{});
    frame.pendingWire = PendingWire{away.terminals[1].id, 340, 100};
    const auto far = paint([&](QPainter& p) { paintCanvasFrame(p, frame); }, 2, 960);
    for (double dash = 9 * std::ceil(9960.0 / 9) - 9960; dash < 320; dash += 9) {
      EXPECT_COLOR(far.at(dash + 2.5, 100.2), wire, 6);
      EXPECT_COLOR(far.at(dash + 7.5, 100.2), WHITE, 0);
    }
  }
};

QTEST_MAIN(RenderTest)
#include "render_test.moc"
