// Soft glows drawn from pre-blurred sprites, cached by shape, colour, blur and device scale.
#pragma once

#include <cstddef>

#include <QColor>
#include <QPointF>

class QImage;
class QPainter;

namespace vw {

enum class GlowShape : unsigned char {
  LedTriangle,  // the diode triangle (-12, -12), (-12, 12), (12, 0)
  Ring18,       // the round body's circle of radius 18, stroked 2 wide
  Disk16,       // the RGB LED's filled circle of radius 16
};

// Draws the glow of a shape centred on the painter's origin, as a shadow of the
// shape with the given blur (a Gaussian of deviation blur / 2) in the given colour,
// at the painter's current opacity. The blurred sprite is made once per shape,
// colour, blur (to 0.25 units) and device scale, then reused.
void drawGlow(QPainter& painter, GlowShape shape, const QColor& color, double blur);

// How far the glow of drawGlow reaches from the shape's centre, in painter units.
double glowReach(GlowShape shape, double blur);

// A filled disc of radius r centred at `centre` (in the painter's coordinates), blitted from a
// cached antialiased sprite placed on the nearest device pixel: the many small dots of a frame
// (pins, current) cost a copy each instead of a path fill.
void drawDisc(QPainter& painter, QPointF centre, double r, const QColor& color);
void drawDiscs(QPainter& painter, const QPointF* centres, size_t count, double r, const QColor& color);

// The device pixels per painter unit, when the painter only scales (no turn, equal axes); 0 otherwise.
double uprightDeviceScale(const QPainter& painter);

// Draws a sprite made at the painter's device scale so that its pixel `spot` (top-left by
// default) lands on `at` (painter coordinates), moved to the nearest device pixel so that it
// copies pixel for pixel.
void blitSprite(QPainter& painter, QPointF at, const QImage& sprite, QPointF spot = {});
void blitSprites(QPainter& painter, const QPointF* at, size_t count, const QImage& sprite, QPointF spot);

// Sprites made so far in this thread (for tests of the cache).
int glowSpritesMade();

}  // namespace vw
