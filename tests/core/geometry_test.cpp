// Tests of grid snapping, pin layouts, rotation, bounds and terminal lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "model/geometry.h"

namespace vw {
namespace {

// Both coordinates are compared exactly in one EXPECT_EQ; the expected positions here are whole
// numbers, so no tolerance is given.
std::pair<double, double> pos(const Terminal& t) { return {t.x, t.y}; }

TEST(Geometry, SnapToGridRoundsHalvesUp) {
  // The step is 40 and a half goes towards positive infinity: 20 becomes 40, but -20 becomes 0 and
  // -60 becomes -40. Rounding halves away from zero would pass the positive cases and fail these
  // two.
  const std::pair<double, double> cases[] = {{20, 40}, {-20, 0}, {59, 40}, {60, 80}, {100, 120}, {-60, -40}, {0, 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(snapToGrid(in), out) << in;
}

TEST(Geometry, TwoTerminalPartRotatesClockwise) {
  Component r = createComponent("r", "resistor", 200, 200, 0);
  EXPECT_EQ(pos(r.terminals[0]), std::make_pair(160.0, 200.0));
  EXPECT_EQ(pos(r.terminals[1]), std::make_pair(240.0, 200.0));
  const std::pair<double, double> expected[4][2] = {
      {{200, 160}, {200, 240}}, {{240, 200}, {160, 200}}, {{200, 240}, {200, 160}}, {{160, 200}, {240, 200}}};
  for (int turn = 0; turn < 4; ++turn) {
    // Changing the rotation alone leaves the terminals in place until they are recomputed. A
    // quarter turn takes an offset (dx, dy) to (-dy, dx), with y growing downwards, so (-40, 0)
    // becomes (0, -40), which is the point (200, 160). The fourth turn reaches 360, which fmod
    // brings back to 0 and so to the starting layout.
    r.rotation = std::fmod(r.rotation + 90, 360);
    r = withRecomputedTerminals(r);
    EXPECT_EQ(pos(r.terminals[0]), expected[turn][0]) << "turn " << turn;
    EXPECT_EQ(pos(r.terminals[1]), expected[turn][1]) << "turn " << turn;
  }
}

TEST(Geometry, Esp32LayoutAndBounds) {
  Component b = createComponent("b", "esp32", 400, 320, 0);
  ASSERT_EQ(b.terminals.size(), 30u);
  // Captures b by reference, so after the turn below it reads the new positions. A missing label
  // gives a point that no expected pin has, which fails the comparison.
  const auto byLabel = [&](const char* label) {
    for (const auto& t : b.terminals) {
      if (t.label == label) return pos(t);
    }
    return std::make_pair(-1.0, -1.0);
  };
  EXPECT_EQ(byLabel("D0"), std::make_pair(330.0, 170.0));
  EXPECT_EQ(byLabel("SDA"), std::make_pair(330.0, 470.0));
  EXPECT_EQ(byLabel("A0"), std::make_pair(470.0, 170.0));
  EXPECT_EQ(byLabel("AREF"), std::make_pair(470.0, 430.0));
  EXPECT_EQ(b.terminals[27].label, "GND");
  const auto box = getComponentBounds(b);
  EXPECT_EQ(box.left, 330);
  EXPECT_EQ(box.top, 160);
  EXPECT_EQ(box.width, 140);
  EXPECT_EQ(box.height, 320);

  b.rotation = 90;
  b = withRecomputedTerminals(b);
  // D0 sat at (-70, -150) from the centre; a quarter turn makes that (150, -70), hence (550, 250).
  // The width and height of the box swap for the same reason.
  EXPECT_EQ(byLabel("D0"), std::make_pair(550.0, 250.0));
  EXPECT_EQ(getComponentBounds(b).width, 320);
  EXPECT_EQ(getComponentBounds(b).height, 140);
}

TEST(Geometry, CreateKeepsOffGridPositionAndMakesTerminalIds) {
  Component a = createComponent("a", "rgbled", 13, 17, 1700000000000);
  EXPECT_EQ(a.x, 13);
  EXPECT_EQ(a.terminals.size(), 4u);
  EXPECT_EQ(a.terminals[1].label, "R");
  EXPECT_EQ(a.terminals[0].componentId, "a");
  const std::regex idForm("t" "loyw3v28" "[0-9]+");  // 1700000000000 in base 36
  for (const auto& t : a.terminals) EXPECT_TRUE(std::regex_match(t.id, idForm)) << t.id;
  // The counter rises by one per terminal.
  const auto suffix = [](const std::string& id) { return std::stoll(id.substr(9)); };
  // The nine characters that substr skips are the leading t and eight base-36 digits, which leaves
  // the decimal counter.
  EXPECT_EQ(suffix(a.terminals[3].id), suffix(a.terminals[0].id) + 3);
  EXPECT_EQ(createComponent("u", "ultrasonic", 0, 0, 0).terminals.size(), 4u);
  EXPECT_EQ(createComponent("o", "oled96", 0, 0, 0).terminals[3].label, "SDA");
  // An unrecognised type still gets two terminals rather than none.
  EXPECT_EQ(createComponent("m", "mystery", 0, 0, 0).terminals.size(), 2u);
}

TEST(Geometry, RecomputeKeepsIdsAndOtherFields) {
  Component r = createComponent("r", "resistor", 0, 0, 0);
  // Terminals are looked up by id, so a move has to keep it.
  const std::string id0 = r.terminals[0].id;
  r.x = 80;
  r.properties.set("resistance", 330.0);
  const Component moved = withRecomputedTerminals(r);
  EXPECT_EQ(moved.terminals[0].id, id0);
  EXPECT_EQ(moved.terminals[0].x, 40);
  EXPECT_EQ(moved.properties.number("resistance"), 330);
}

TEST(Geometry, HitTestsAndTerminalLookups) {
  const ComponentList parts = {
      std::make_shared<const Component>(createComponent("a", "resistor", 200, 200, 0)),
      std::make_shared<const Component>(createComponent("b", "ultrasonic", 240, 200, 0)),
  };
  // The right edge is at 240, 40 units from the centre.
  EXPECT_TRUE(hitTestComponent(*parts[0], 240, 220));  // edge included
  EXPECT_FALSE(hitTestComponent(*parts[0], 240.01, 220));

  // Exactly 8 units away is found; 8.01 is not.
  const Terminal& t0 = parts[0]->terminals[0];
  EXPECT_TRUE(findTerminalAt(parts, t0.x, t0.y + 8));
  EXPECT_FALSE(findTerminalAt(parts, t0.x, t0.y + 8.01));
  // The sensor's outer pin lies outside its box but is still found.
  const Terminal& vcc = parts[1]->terminals[0];
  // The terminal search must not filter by the box first, or a pin like this one could not be
  // picked.
  EXPECT_FALSE(hitTestComponent(*parts[1], vcc.x, vcc.y));
  auto hit = findTerminalAt(parts, vcc.x, vcc.y);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->component->id, "b");
  // Overlapping pins: the later part wins.
  const ComponentList stacked = {parts[0], std::make_shared<const Component>(createComponent("c", "resistor", 200, 200, 0))};
  EXPECT_EQ(findTerminalAt(stacked, 160, 200)->component->id, "c");
  auto owner = findTerminalOwner(parts, parts[1]->terminals[2].id);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->component->id, "b");
  EXPECT_EQ(owner->index, 2);
  // An id that no part has gives a null pointer, so callers must check before using the result.
  EXPECT_EQ(findTerminalById(parts, "nope"), nullptr);
}

}  // namespace
}  // namespace vw
