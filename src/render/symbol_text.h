// Text on the canvas: the sans-serif and monospace faces at canvas sizes, placed by anchor.
#pragma once

#include <QFont>
#include <QString>

class QPainter;

namespace vw {

enum class TextFace : unsigned char { Sans, SansBold, SansMedium, Mono };
enum class HAlign : unsigned char { Left, Center, Right };
enum class VAlign : unsigned char { Baseline, Middle, Top };

// The face at a size in canvas units, made once per face and size.
const QFont& canvasFont(TextFace face, double size);

// Writes text with its anchor (horizontal and vertical) at (x, y), in the painter's pen colour.
void drawCanvasText(QPainter& painter, const QString& text, TextFace face, double size, double x, double y,
                    HAlign h, VAlign v);

// The advance width of the text in canvas units.
double canvasTextWidth(const QString& text, TextFace face, double size);

}  // namespace vw
