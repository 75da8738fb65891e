// The OLED display: a 128 x 64 monochrome framebuffer with pixels, lines, rectangles, circles and text commands.
#include "runtime/oled_framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/utf8_text.h"

namespace vw {

namespace {

// Rounds to the nearest integer, halves upward.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

// Coordinates beyond this distance from the surface cannot reach it within a
// few pixels; lines and circles that large are clipped before they are walked.
constexpr double FAR = 4096;

void setRounded(OledFramebuffer& fb, double x, double y, bool lit) {
  if (!(x >= 0 && x < OLED_WIDTH && y >= 0 && y < OLED_HEIGHT)) return;
  fb.pixels[static_cast<size_t>(y) * OLED_WIDTH + static_cast<size_t>(x)] = lit ? 1 : 0;
}

void bresenham(OledFramebuffer& fb, long long x, long long y, long long x1, long long y1, bool lit) {
  const long long dx = std::llabs(x1 - x), dy = -std::llabs(y1 - y);
  const long long sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    setRounded(fb, static_cast<double>(x), static_cast<double>(y), lit);
    if (x == x1 && y == y1) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Liang-Barsky: the part of the segment inside the box around the surface.
bool clipToBox(double& x0, double& y0, double& x1, double& y1) {
  const double lo[2] = {-2, -2}, hi[2] = {OLED_WIDTH + 1.0, OLED_HEIGHT + 1.0};
  double t0 = 0, t1 = 1;
  const double p0[2] = {x0, y0}, d[2] = {x1 - x0, y1 - y0};
  for (int axis = 0; axis < 2; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const double p = side == 0 ? -d[axis] : d[axis];
      const double q = side == 0 ? p0[axis] - lo[axis] : hi[axis] - p0[axis];
      if (p == 0) {
        if (q < 0) return false;
        continue;
      }
      const double t = q / p;
      if (p < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
  }
  if (!(t0 <= t1)) return false;
  x1 = p0[0] + t1 * d[0];
  y1 = p0[1] + t1 * d[1];
  x0 = p0[0] + t0 * d[0];
  y0 = p0[1] + t0 * d[1];
  return true;
}

}  // namespace

int OledFramebuffer::litPixels() const {
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), std::uint8_t{1}));
}

OledFramebuffer createOledFramebuffer() { return OledFramebuffer{}; }

void clearOledFramebuffer(OledFramebuffer& fb) {
  fb.pixels.fill(0);
  fb.textCommands.clear();
  fb.textBytes = 0;
}

OledFramebuffer cloneOledFramebuffer(const OledFramebuffer& fb) { return fb; }

OledFramebufferPtr publishOledFramebuffer(const OledFramebuffer& draft) {
  return std::make_shared<const OledFramebuffer>(draft);
}

void setOledPixel(OledFramebuffer& fb, double x, double y, bool lit) {
  setRounded(fb, roundHalfUp(x), roundHalfUp(y), lit);
}

void drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1, bool lit) {
  double ax = roundHalfUp(x0), ay = roundHalfUp(y0), bx = roundHalfUp(x1), by = roundHalfUp(y1);
  // A line with an end that is not a finite number lands on no pixel.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  const auto far = [](double v, double limit) { return v < -FAR || v > limit + FAR; };
  if (far(ax, OLED_WIDTH) || far(bx, OLED_WIDTH) || far(ay, OLED_HEIGHT) || far(by, OLED_HEIGHT)) {
    // Walking a line millions of pixels long would stall the board: walk only
    // the part near the surface.
    if (!clipToBox(ax, ay, bx, by)) return;
    ax = roundHalfUp(ax);
    ay = roundHalfUp(ay);
    bx = roundHalfUp(bx);
    by = roundHalfUp(by);
  }
  bresenham(fb, static_cast<long long>(ax), static_cast<long long>(ay), static_cast<long long>(bx),
            static_cast<long long>(by), lit);
}

void drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit) {
  drawOledLine(fb, x, y, x + w - 1, y, lit);
  drawOledLine(fb, x, y + h - 1, x + w - 1, y + h - 1, lit);
  drawOledLine(fb, x, y, x, y + h - 1, lit);
  drawOledLine(fb, x + w - 1, y, x + w - 1, y + h - 1, lit);
}

void fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit) {
  const double x0 = roundHalfUp(x), y0 = roundHalfUp(y);
  if (!std::isfinite(x0) || !std::isfinite(y0)) return;
  // Rows and columns outside the surface set nothing, so the walk starts and
  // ends at its edges; the pixels are those of the full walk.
  const double rowEnd = std::min(y0 + h, static_cast<double>(OLED_HEIGHT));
  const double colEnd = std::min(x0 + w, static_cast<double>(OLED_WIDTH));
  for (double r = std::max(y0, 0.0); r < rowEnd; ++r) {
    for (double c = std::max(x0, 0.0); c < colEnd; ++c) setRounded(fb, c, r, lit);
  }
}

void drawOledCircle(OledFramebuffer& fb, double cx, double cy, double r, bool lit) {
  cx = roundHalfUp(cx);
  cy = roundHalfUp(cy);
  if (!std::isfinite(cx) || !std::isfinite(cy) || std::isnan(r) || r < 0) return;
  if (r > FAR) {
    // A huge radius: the outline near the surface, found column by column and row by row.
    for (int px = -1; px <= OLED_WIDTH; ++px) {
      const double dx = px - cx, root = r * r - dx * dx;
      if (root < 0) continue;
      setOledPixel(fb, px, cy + std::sqrt(root), lit);
      setOledPixel(fb, px, cy - std::sqrt(root), lit);
    }
    for (int py = -1; py <= OLED_HEIGHT; ++py) {
      const double dy = py - cy, root = r * r - dy * dy;
      if (root < 0) continue;
      setOledPixel(fb, cx + std::sqrt(root), py, lit);
      setOledPixel(fb, cx - std::sqrt(root), py, lit);
    }
    return;
  }
  double x = r, y = 0, d = 1 - r;
  while (x >= y) {
    setOledPixel(fb, cx + x, cy + y, lit);
    setOledPixel(fb, cx - x, cy + y, lit);
    setOledPixel(fb, cx + x, cy - y, lit);
    setOledPixel(fb, cx - x, cy - y, lit);
    setOledPixel(fb, cx + y, cy + x, lit);
    setOledPixel(fb, cx - y, cy + x, lit);
    setOledPixel(fb, cx + y, cy - x, lit);
    setOledPixel(fb, cx - y, cy - x, lit);
    y += 1;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      x -= 1;
      d += 2 * (y - x) + 1;
    }
  }
}

size_t oledTextLength(const std::string& text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // a lead byte starts a character
    if (c >= 0xF0) ++units;           // outside the basic plane: a surrogate pair
  }
  return units;
}

void emitOledText(OledFramebuffer& fb, OledTextCursor& cursor, std::string text, OledTextEnd end) {
  const size_t length = oledTextLength(text);
  if (text.size() > OLED_MAX_TEXT_BYTES) text.resize(utf8PrefixLength(text, OLED_MAX_TEXT_BYTES));
  fb.textBytes += text.size();
  fb.textCommands.push_back({cursor.x, cursor.y, std::move(text), cursor.size, cursor.on});
  while (fb.textCommands.size() > OLED_MAX_TEXT_COMMANDS || fb.textBytes > OLED_MAX_TEXT_BYTES) {
    fb.textBytes -= fb.textCommands.front().text.size();
    fb.textCommands.pop_front();
  }
  if (end == OledTextEnd::Print) {
    cursor.x += 6 * static_cast<double>(length) * cursor.size;
  } else {
    cursor.x = 0;
    cursor.y += 8 * cursor.size;
  }
}

}  // namespace vw
