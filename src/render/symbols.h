// The symbols of the canvas: one component, one wire, and the current dots along a wire.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QPointF>

#include "model/circuit.h"
#include "runtime/cosim_step.h"
#include "runtime/oled_framebuffer.h"
#include "palette.h"

class QPainter;

namespace vw {

// How one component is drawn in this frame.
struct DrawOptions {
  bool selected = false;
  bool broken = false;
  double activity = 0;                 // 0..1, from computeActivity
  double time = 0;                     // seconds since the canvas began drawing
  OledFramebufferPtr oledFramebuffer;  // an oled96's bound frame, or none (a dark screen)
  RgbActivity rgbActivity;             // an rgbled's channel levels, all off by default
  bool glow = true;                    // false leaves out every glow (to measure the fills alone)
  const ThemePalette* palette = &themePalette("light");  // the inks of the canvas's theme
  std::optional<std::string> reading;  // a meter's reading, shown in place of its value label
  std::optional<std::string> danger;   // an over-driven part's current ("130 mA"): marked in danger with it
  std::vector<std::string> notes;      // small lines under the value label (why a part is marked broken)
};

// The sign marked beside each plain pin: sources and meters "−" then "+", the diode family's
// anode "+" and cathode "−"; parts without polarity and unknown types show their dots alone.
enum class PinSign : unsigned char { None, Plus, Minus };
std::pair<PinSign, PinSign> plainPinSigns(std::string_view type);

// Draws the whole part at its place: body, pin markers, outlines and value label.
void drawComponent(QPainter& painter, const Component& component, const DrawOptions& options);

// A straight wire; dashed for the wire being drawn.
void drawWire(QPainter& painter, QPointF from, QPointF to, bool dashed = false,
              const QColor& color = colorFromHex(themePalette("light").wire));

// The dots that march along a wire: positive current moves them from `from` toward `to`.
void drawCurrentFlow(QPainter& painter, QPointF from, QPointF to, double amps, double timeSeconds);

// Where a knob's handle is drawn, in the canvas (a potentiometer's arrow head, a rheostat's arrow
// tail), for a type with a knob; a press within KNOB_REACH of it turns the knob.
std::optional<QPointF> knobPlace(const Component& component);
inline constexpr double KNOB_REACH = 9;

// Whether a part's picture at this activity changes with the animation time (a turning motor needle).
bool bodyAnimated(const Component& component, double activity);

}  // namespace vw
