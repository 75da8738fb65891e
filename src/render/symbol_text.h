// Text on the canvas: the sans-serif and monospace faces at canvas sizes, placed by anchor.
#pragma once

#include <string_view>

#include <QFont>
#include <QString>

class QPainter;

namespace vw {

enum class TextFace : unsigned char { Sans, SansBold, SansMedium, Mono };
enum class HAlign : unsigned char { Left, Center, Right };
enum class VAlign : unsigned char { Baseline, Middle, Top };

// The most UTF-16 units a text on the canvas shows. A document may bring a text of any length (a
// colour, a board's printed line); a longer one is cut to this, its last unit "…", so that shaping
// and painting it cost the same however long it is.
inline constexpr qsizetype CANVAS_TEXT_MAX_UNITS = 256;

// The text the canvas shows for UTF-8 text: at most CANVAS_TEXT_MAX_UNITS units, converted from no
// more of the text than those need.
QString canvasText(std::string_view utf8);

// The face at a size in canvas units, made once per face and size.
const QFont& canvasFont(TextFace face, double size);

// Writes text with its anchor (horizontal and vertical) at (x, y), in the painter's pen colour; a
// text longer than CANVAS_TEXT_MAX_UNITS is cut as canvasText cuts it.
void drawCanvasText(QPainter& painter, const QString& text, TextFace face, double size, double x, double y,
                    HAlign h, VAlign v);

// The advance width of the text in canvas units, as drawCanvasText writes it.
double canvasTextWidth(const QString& text, TextFace face, double size);

}  // namespace vw
