// The built-in examples are drawn as a teacher would draw them on a board: every part on the grid and
// inside the canvas with its pins where its place and turn put them, no wire across a part or over a
// pin it does not join, and no two wires crossing.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/geometry.h"
#include "state/examples.h"

namespace vw::test {
namespace {

// The canvas the window opens on and the pictures show.
constexpr double CANVAS_WIDTH = 960;
constexpr double CANVAS_HEIGHT = 640;
// How far from its own pin a wire may run inside the part that owns the pin (the ultrasonic
// sensor's pins stand 10 inside its box).
constexpr double PIN_REACH = 12;
// Nearer than this, a wire seems to touch a pin it does not join.
constexpr double PIN_CLEARANCE = 7;
// Nearer than this, two wires seem to meet.
constexpr double WIRE_CLEARANCE = 3;

// The board's D and I2C pins are on its left column while the pins of every peripheral face left and
// the board's GND is on its right column. A straight wire from a left-column pin to a part on the right
// therefore crosses the board (the other way it would cross the part). These do, through the board's
// empty inside, leaving it where no pin stands: below its right column, through its bottom edge (the
// RGB LED's three resistors stand staggered under the board), or between two pins of the right column
// (the sensor's trigger and echo, which pass between its 5V and GND wires, and the button's D2 wires,
// whose parts must reach GND on the right). The OLED's GND lies above its VCC while the board's 3V3
// lies above its GND, so straight wires between them would cross: its GND goes up through the board
// to a rail of two jumpers over the top.
struct AcrossAPart {
  std::string_view example;
  std::string_view wire;
  std::string_view part;
};
constexpr AcrossAPart WIRES_ACROSS_THE_BOARD[] = {
    {"oled-hello", "w0", "board"}, {"oled-hello", "w1", "board"},  // SCL, SDA
    {"oled-hello", "w3", "board"},                                 // GND, up to the ground rail over the top
    {"ultrasonic", "w0", "board"}, {"ultrasonic", "w1", "board"},  // D10, D11
    {"rgb-led", "w0", "board"},    {"rgb-led", "w1", "board"},     // D9, D10 to their resistors
    {"rgb-led", "w2", "board"},                                    // D11 to its resistor
    {"button", "w1", "board"},     {"button", "w2", "board"},      // D2 to the button and to the pull-down
};

struct Point {
  double x = 0;
  double y = 0;
};

struct Segment {
  const Wire* wire = nullptr;
  Point a, b;
  const Component* fromPart = nullptr;
  const Component* toPart = nullptr;
  const Terminal* from = nullptr;
  const Terminal* to = nullptr;
};

double cross(Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); }

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Whether the segment from a to b enters the box grown by `grow` on every side (a negative value
// shrinks it, so that running along an edge does not count).
bool entersBox(Point a, Point b, const ComponentBounds& box, double grow) {
  const double left = box.left - grow, right = box.left + box.width + grow;
  const double top = box.top - grow, bottom = box.top + box.height + grow;
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const std::pair<double, double> edges[] = {{-dx, a.x - left}, {dx, right - a.x}, {-dy, a.y - top}, {dy, bottom - a.y}};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return false;
    } else if (p < 0) {
      t0 = std::max(t0, q / p);
    } else {
      t1 = std::min(t1, q / p);
    }
  }
  return t0 <= t1;
}

bool segmentsMeet(const Segment& s, const Segment& t) {
  const double d1 = cross(s.a, s.b, t.a), d2 = cross(s.a, s.b, t.b);
  const double d3 = cross(t.a, t.b, s.a), d4 = cross(t.a, t.b, s.b);
  if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) return true;
  return std::min({distanceToSegment(t.a, s.a, s.b), distanceToSegment(t.b, s.a, s.b),
                   distanceToSegment(s.a, t.a, t.b), distanceToSegment(s.b, t.a, t.b)}) < WIRE_CLEARANCE;
}

// Two wires from one pin that leave it in the same direction lie on top of each other.
bool overlapFromSharedPin(const Segment& s, const Segment& t) {
  const Terminal* shared = s.from == t.from || s.from == t.to ? s.from : s.to;
  const Point p{shared->x, shared->y};
  const Point q = shared == s.from ? s.b : s.a;
  const Point r = shared == t.from ? t.b : t.a;
  return std::abs(cross(p, q, r)) < 1e-9 && (q.x - p.x) * (r.x - p.x) + (q.y - p.y) * (r.y - p.y) > 0;
}

// The wire with PIN_REACH cut off each end that lies on `part`.
std::pair<Point, Point> trimmedAt(const Segment& s, const Component& part) {
  const double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  const double ux = (s.b.x - s.a.x) / length, uy = (s.b.y - s.a.y) / length;
  Point a = s.a, b = s.b;
  if (s.fromPart == &part) a = {a.x + ux * PIN_REACH, a.y + uy * PIN_REACH};
  if (s.toPart == &part) b = {b.x - ux * PIN_REACH, b.y - uy * PIN_REACH};
  return {a, b};
}

bool acrossTheBoardByDesign(std::string_view example, std::string_view wire, std::string_view part) {
  return std::any_of(std::begin(WIRES_ACROSS_THE_BOARD), std::end(WIRES_ACROSS_THE_BOARD), [&](const AcrossAPart& row) {
    return row.example == example && row.wire == wire && row.part == part;
  });
}

// Everything in the layout of one circuit that a teacher would redraw, one line each.
std::vector<std::string> layoutFaults(std::string_view example, const Circuit& circuit) {
  std::vector<std::string> faults;
  const ComponentList& parts = *circuit.components;
  for (const ComponentPtr& part : parts) {
    const ComponentBounds box = getComponentBounds(*part);
    if (std::fmod(part->x, GRID_SIZE) != 0 || std::fmod(part->y, GRID_SIZE) != 0) faults.push_back(part->id + " is off the grid");
    if (box.left < 0 || box.top < 0 || box.left + box.width > CANVAS_WIDTH || box.top + box.height > CANVAS_HEIGHT)
      faults.push_back(part->id + " reaches outside the canvas");
    const Component placed = withRecomputedTerminals(*part);
    for (size_t i = 0; i < part->terminals.size(); ++i)
      if (part->terminals[i].x != placed.terminals[i].x || part->terminals[i].y != placed.terminals[i].y)
        faults.push_back(part->terminals[i].id + " is not where its part puts it");
  }

  std::vector<Segment> segments;
  for (const WirePtr& wire : *circuit.wires) {
    const auto from = findTerminalOwner(parts, wire->fromTerminal);
    const auto to = findTerminalOwner(parts, wire->toTerminal);
    if (!from || !to) {
      faults.push_back(wire->id + " joins a pin that is missing");
      continue;
    }
    segments.push_back({wire.get(), {from->terminal->x, from->terminal->y}, {to->terminal->x, to->terminal->y},
                        from->component, to->component, from->terminal, to->terminal});
  }

  for (const Segment& s : segments) {
    for (const ComponentPtr& part : parts) {
      const ComponentBounds box = getComponentBounds(*part);
      const bool own = s.fromPart == part.get() || s.toPart == part.get();
      if (!own) {
        if (entersBox(s.a, s.b, box, 0)) faults.push_back(s.wire->id + " runs across " + part->id);
      } else if (s.fromPart != s.toPart && !acrossTheBoardByDesign(example, s.wire->id, part->id)) {
        // Leaving its own part, a wire may run along the part's edge but not back across it.
        const auto [a, b] = trimmedAt(s, *part);
        if (entersBox(a, b, box, -2)) faults.push_back(s.wire->id + " runs back across " + part->id);
      }
      for (const Terminal& pin : part->terminals) {
        if (&pin == s.from || &pin == s.to) continue;
        if (distanceToSegment({pin.x, pin.y}, s.a, s.b) < PIN_CLEARANCE)
          faults.push_back(s.wire->id + " runs over " + pin.id + " of " + part->id);
      }
    }
  }

  for (size_t i = 0; i < segments.size(); ++i) {
    for (size_t j = i + 1; j < segments.size(); ++j) {
      const Segment& s = segments[i];
      const Segment& t = segments[j];
      const bool sharePin = s.from == t.from || s.from == t.to || s.to == t.from || s.to == t.to;
      if (sharePin ? overlapFromSharedPin(s, t) : segmentsMeet(s, t))
        faults.push_back(s.wire->id + " crosses " + t.wire->id);
    }
  }
  return faults;
}

TEST(ExampleLayout, EveryExampleIsDrawnWithoutWiresAcrossPartsOrEachOther) {
  ASSERT_FALSE(examples().empty());
  for (const Example& example : examples()) {
    const auto file = exampleFile(example);
    ASSERT_TRUE(file) << example.id;
    for (const auto& projectCircuit : file->circuits)
      EXPECT_EQ(layoutFaults(example.id, projectCircuit.circuit), std::vector<std::string>{}) << example.id;
  }
}

// The checks find each fault: the LED example as it was once drawn, with a lamp and its wire added.
TEST(ExampleLayout, FindsWiresAcrossPartsAndEachOther) {
  auto part = [](std::string id, std::string_view type, double x, double y, double rotation) {
    Component c = createComponent(std::move(id), type, x, y, 0);
    c.rotation = rotation;
    return std::make_shared<const Component>(withRecomputedTerminals(c));
  };
  auto wire = [](std::string id, const ComponentPtr& a, size_t i, const ComponentPtr& b, size_t j) {
    return std::make_shared<const Wire>(Wire{std::move(id), a->terminals[i].id, b->terminals[j].id, {}});
  };
  // The loop as a triangle: its long side leaves the resistor back across it, runs across a lamp and
  // ends across the LED; the lamp's own wire runs back across it, over its other pin and across that side.
  const auto battery = part("battery", "battery", 160, 360, 90);
  const auto resistor = part("resistor", "resistor", 280, 400, 0);
  const auto led = part("led", "led", 160, 240, 90);
  const auto lamp = part("lamp", "lightbulb", 240, 280, 0);
  const Circuit circuit({battery, resistor, led, lamp},
                        {wire("w0", battery, 1, resistor, 0), wire("w1", resistor, 1, led, 0), wire("w2", led, 1, battery, 0),
                         wire("w3", lamp, 1, led, 1)});
  EXPECT_EQ(layoutFaults("test", circuit),
            (std::vector<std::string>{"w1 runs back across resistor", "w1 runs back across led", "w1 runs across lamp",
                                      "w3 runs back across lamp", "w3 runs over " + lamp->terminals[0].id + " of lamp",
                                      "w1 crosses w3"}));
  // A part off the grid, with pins that no longer follow it.
  Component moved = *resistor;
  moved.x = 290;
  EXPECT_EQ(layoutFaults("test", Circuit({std::make_shared<const Component>(moved)}, {})),
            (std::vector<std::string>{"resistor is off the grid", resistor->terminals[0].id + " is not where its part puts it",
                                      resistor->terminals[1].id + " is not where its part puts it"}));
}

}  // namespace
}  // namespace vw::test
