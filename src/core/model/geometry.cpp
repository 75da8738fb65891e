// Component geometry: the grid, pin layouts, rotation, creation, bounds and terminal lookups.
#include "model/geometry.h"

#include <atomic>
#include <cmath>

#include "model/catalogue.h"

namespace vw {

namespace {

// Places component pins on the canvas and finds what lies at a point. Layouts hold offsets from
// the component's centre at rotation 0; getTerminalPositions turns and shifts them, and creation
// or recomputation stores the results in the terminals. Point lookups read those stored positions,
// so a component that was moved or turned needs withRecomputedTerminals first. The counter behind
// terminal ids is the only shared state that changes.
std::vector<PinPosition> esp32Layout() {
  static constexpr std::string_view LEFT[] = {"D0", "D1", "D2",  "D3",  "D4",  "D5",  "D6",  "D7",
                                              "D8", "D9", "D10", "D11", "D12", "D13", "SCL", "SDA"};
  static constexpr std::string_view RIGHT[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7",
                                               "VIN", "5V", "3V3", "GND", "RST", "AREF"};
  std::vector<PinPosition> pins;
  // Pins are 20 apart from -150 down: the 16 on the left end at 150, the 14 on the right at 110,
  // within the 320 height in getComponentBounds.
  for (size_t i = 0; i < std::size(LEFT); ++i) pins.push_back({-70, -150 + 20.0 * static_cast<double>(i), LEFT[i]});
  for (size_t i = 0; i < std::size(RIGHT); ++i) pins.push_back({70, -150 + 20.0 * static_cast<double>(i), RIGHT[i]});
  return pins;
}

// Pairs labels and ys by position. ys needs at least as many entries as labels, as its end is not
// checked.
std::vector<PinPosition> columnLayout(double x, std::initializer_list<std::string_view> labels,
                                      std::initializer_list<double> ys) {
  std::vector<PinPosition> pins;
  auto y = ys.begin();
  for (auto label : labels) pins.push_back({x, *y++, label});
  return pins;
}

// cos and sin of a rotation in degrees, each rounded to the nearest integer.
std::pair<double, double> rotationCosSin(double rotation) {
  const double rad = rotation * M_PI / 180.0;
  // Rounding removes the floating-point residue of quarter turns: 90 degrees gives exactly (0, 1),
  // so turned pins keep whole coordinates.
  return {std::round(std::cos(rad)), std::round(std::sin(rad))};
}

// Atomic, so that threads making terminals at the same time draw different numbers.
std::atomic<std::uint64_t> terminalCounter{0};

// Digits come lowest first and go in at the front: 71 gives "z" (35), then "1", so "1z". Zero is
// handled apart because the loop would return an empty text.
std::string base36(std::uint64_t v) {
  if (v == 0) return "0";
  std::string out;
  while (v > 0) {
    out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  }
  return out;
}

}  // namespace

// With a grid of 40, 60 goes to 80 and -60 to -40; std::round would send the latter to -80.
double snapToGrid(double v) { return std::floor(v / GRID_SIZE + 0.5) * GRID_SIZE; }

// The layouts are built once and returned by reference, so callers needn't copy them. A type not
// named here gets two unlabelled pins, 40 to either side.
const std::vector<PinPosition>& getPinLayout(std::string_view type) {
  static const std::vector<PinPosition> ESP32 = esp32Layout();
  static const std::vector<PinPosition> OLED = columnLayout(-48, {"GND", "VCC", "SCL", "SDA"}, {-24, -8, 8, 24});
  static const std::vector<PinPosition> ULTRASONIC =
      columnLayout(-30, {"VCC", "TRIG", "ECHO", "GND"}, {-21, -7, 7, 21});
  static const std::vector<PinPosition> RGBLED = columnLayout(-40, {"GND", "R", "G", "B"}, {-21, -7, 7, 21});
  static const std::vector<PinPosition> PLAIN = {{-40, 0, std::nullopt}, {40, 0, std::nullopt}};
  if (type == "esp32") return ESP32;
  if (type == "oled96") return OLED;
  if (type == "ultrasonic") return ULTRASONIC;
  if (type == "rgbled") return RGBLED;
  return PLAIN;
}

// For a plain component at (100, 200) turned by 90, the pin at (40, 0) lands at (100, 240).
std::vector<PlacedPin> getTerminalPositions(std::string_view type, double x, double y, double rotation) {
  const auto [c, s] = rotationCosSin(rotation);
  std::vector<PlacedPin> placed;
  for (const auto& pin : getPinLayout(type)) {
    // Adding 0.0 turns a -0 offset into 0, so positions never print as -0.
    placed.push_back({x + (pin.x * c - pin.y * s) + 0.0, y + (pin.x * s + pin.y * c) + 0.0, pin.label});
  }
  return placed;
}

std::string makeTerminalId(double nowMs) {
  // Zero, negative, NaN and infinite times all count as 0. The counter still keeps ids from the
  // same millisecond apart: time 71 with counter 3 gives "t1z3".
  const std::uint64_t ms = nowMs > 0 && std::isfinite(nowMs) ? static_cast<std::uint64_t>(nowMs) : 0;
  return "t" + base36(ms) + std::to_string(++terminalCounter);
}

Component createComponent(std::string id, std::string_view type, double x, double y, double nowMs) {
  Component c;
  c.id = std::move(id);
  c.type = std::string(type);
  c.x = x;
  c.y = y;
  c.rotation = 0;
  for (const auto& pin : getTerminalPositions(type, x, y, 0)) {
    Terminal t;
    t.id = makeTerminalId(nowMs);
    // Taken from c.id because the parameter id has already been moved from.
    t.componentId = c.id;
    t.x = pin.x;
    t.y = pin.y;
    if (pin.label) t.label = std::string(*pin.label);
    c.terminals.push_back(std::move(t));
  }
  c.properties = getDefaultProperties(type);
  return c;
}

Component withRecomputedTerminals(const Component& component) {
  Component copy = component;
  const auto pins = getTerminalPositions(component.type, component.x, component.y, component.rotation);
  // Pairs terminals with pins by index, so their order must stay that of the layout. Ids and
  // labels are untouched, which keeps wires attached.
  for (size_t i = 0; i < copy.terminals.size() && i < pins.size(); ++i) {
    copy.terminals[i].x = pins[i].x;
    copy.terminals[i].y = pins[i].y;
  }
  return copy;
}

ComponentBounds getComponentBounds(const Component& component) {
  double w = 80, h = 40;
  if (component.type == "esp32") {
    w = 140;
    h = 320;
  } else if (component.type == "oled96") {
    w = 96;
    h = 68;
  }
  // An esp32 at 90 becomes 320 wide and 140 high. The comparison is exact, so only these two
  // values swap the sides.
  if (component.rotation == 90 || component.rotation == 270) std::swap(w, h);
  return {component.x - w / 2, component.y - h / 2, w, h};
}

bool hitTestComponent(const Component& component, double px, double py) {
  const auto b = getComponentBounds(component);
  return b.left <= px && px <= b.left + b.width && b.top <= py && py <= b.top + b.height;
}

std::optional<TerminalHit> findTerminalAt(const ComponentList& components, double px, double py) {
  // Goes from the last component to the first, so the later one wins where terminals overlap.
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    const Component& c = **it;
    for (size_t i = 0; i < c.terminals.size(); ++i) {
      const double dx = c.terminals[i].x - px, dy = c.terminals[i].y - py;
      // 64 is a radius of 8 squared: an offset of (6, 5) gives 61 and hits, (6, 6) gives 72 and
      // misses. The first terminal in range is taken, not the nearest. The hit points into the
      // component and is valid only while that lives.
      if (dx * dx + dy * dy <= 64) return TerminalHit{&c, &c.terminals[i], static_cast<int>(i)};
    }
  }
  return std::nullopt;
}

const Terminal* findTerminalById(const ComponentList& components, std::string_view terminalId) {
  auto hit = findTerminalOwner(components, terminalId);
  return hit ? hit->terminal : nullptr;
}

// A linear search from the front, so the first match wins if an id occurs twice. The pointers are
// borrowed from the list's components.
std::optional<TerminalHit> findTerminalOwner(const ComponentList& components, std::string_view terminalId) {
  for (const auto& cp : components) {
    for (size_t i = 0; i < cp->terminals.size(); ++i) {
      if (cp->terminals[i].id == terminalId) return TerminalHit{cp.get(), &cp->terminals[i], static_cast<int>(i)};
    }
  }
  return std::nullopt;
}

}  // namespace vw
