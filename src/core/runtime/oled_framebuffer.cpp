// The OLED display: a 128 x 64 monochrome framebuffer with pixels, lines, rectangles, circles and text commands.
#include "runtime/oled_framebuffer.h"

#include <algorithm>
#include <cstring>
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

namespace {

// The rounded end points of the walk a line makes; false when it lands on no pixel.
bool lineWalk(double x0, double y0, double x1, double y1, long long end[4]) {
  double ax = roundHalfUp(x0), ay = roundHalfUp(y0), bx = roundHalfUp(x1), by = roundHalfUp(y1);
  // A line with an end that is not a finite number lands on no pixel.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
  const auto far = [](double v, double limit) { return v < -FAR || v > limit + FAR; };
  if (far(ax, OLED_WIDTH) || far(bx, OLED_WIDTH) || far(ay, OLED_HEIGHT) || far(by, OLED_HEIGHT)) {
    // Walking a line millions of pixels long would stall the board: walk only
    // the part near the surface.
    if (!clipToBox(ax, ay, bx, by)) return false;
    ax = roundHalfUp(ax);
    ay = roundHalfUp(ay);
    bx = roundHalfUp(bx);
    by = roundHalfUp(by);
  }
  end[0] = static_cast<long long>(ax);
  end[1] = static_cast<long long>(ay);
  end[2] = static_cast<long long>(bx);
  end[3] = static_cast<long long>(by);
  return true;
}

// The first and one-past-the-last whole positions p from max(start, 0) while p < end and p < size.
void span(double start, double end, int size, int& first, int& last) {
  first = last = 0;
  if (!(start < size)) return;
  first = static_cast<int>(std::max(start, 0.0));
  last = first;
  while (last < size && last < end) ++last;
}

}  // namespace

void drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1, bool lit) {
  long long end[4];
  if (lineWalk(x0, y0, x1, y1, end)) bresenham(fb, end[0], end[1], end[2], end[3], lit);
}

long long oledLinePixels(double x0, double y0, double x1, double y1) {
  long long end[4];
  if (!lineWalk(x0, y0, x1, y1, end)) return 0;
  return std::max(std::llabs(end[2] - end[0]), std::llabs(end[3] - end[1])) + 1;
}

void drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit) {
  drawOledLine(fb, x, y, x + w - 1, y, lit);
  drawOledLine(fb, x, y + h - 1, x + w - 1, y + h - 1, lit);
  drawOledLine(fb, x, y, x, y + h - 1, lit);
  drawOledLine(fb, x + w - 1, y, x + w - 1, y + h - 1, lit);
}

long long oledRectPixels(double x, double y, double w, double h) {
  return oledLinePixels(x, y, x + w - 1, y) + oledLinePixels(x, y + h - 1, x + w - 1, y + h - 1) +
         oledLinePixels(x, y, x, y + h - 1) + oledLinePixels(x + w - 1, y, x + w - 1, y + h - 1);
}

// The rows and columns a filled rectangle covers on the surface: those of the
// full walk (row by row from the rounded corner while below y + h, and so for
// columns), the ones outside the surface left out, as they set nothing.
static bool fillSpans(double x, double y, double w, double h, int& c0, int& c1, int& r0, int& r1) {
  const double x0 = roundHalfUp(x), y0 = roundHalfUp(y);
  if (!std::isfinite(x0) || !std::isfinite(y0)) return false;
  span(x0, x0 + w, OLED_WIDTH, c0, c1);
  span(y0, y0 + h, OLED_HEIGHT, r0, r1);
  return c0 < c1 && r0 < r1;
}

void fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit) {
  int c0, c1, r0, r1;
  if (!fillSpans(x, y, w, h, c0, c1, r0, r1)) return;
  for (int r = r0; r < r1; ++r) {
    std::uint8_t* row = fb.pixels.data() + static_cast<size_t>(r) * OLED_WIDTH;
    std::fill(row + c0, row + c1, lit ? 1 : 0);
  }
}

long long oledFillPixels(double x, double y, double w, double h, int* rows) {
  int c0, c1, r0, r1;
  if (rows) *rows = 0;
  if (!fillSpans(x, y, w, h, c0, c1, r0, r1)) return 0;
  if (rows) *rows = r1 - r0;
  return static_cast<long long>(c1 - c0) * (r1 - r0);
}

long long oledCirclePixels(double cx, double cy, double r) {
  if (!std::isfinite(roundHalfUp(cx)) || !std::isfinite(roundHalfUp(cy)) || std::isnan(r) || r < 0) return 0;
  // Beyond FAR: two points per column and per row of the surface's edge box.
  if (r > FAR) return 4 * (OLED_WIDTH + OLED_HEIGHT + 4);
  // Eight points per step of the midpoint walk, which makes about r / sqrt(2) + 1 steps.
  return 8 * (static_cast<long long>(r * 0.7072) + 1);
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

size_t oledTextLength(std::string_view text) {
  // A lead byte starts a character (continuation bytes are 10xxxxxx), and one of 11110xxx starts a
  // character outside the basic plane, a surrogate pair. Counted eight bytes at a time, so that a
  // long text is counted at the speed of memory.
  constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
  // The sum of the eight bytes of v (each at most 255), through 16-bit lanes.
  const auto byteSum = [](std::uint64_t v) {
    constexpr std::uint64_t LOW_BYTES = 0x00FF00FF00FF00FFULL;
    const std::uint64_t lanes = (v & LOW_BYTES) + ((v >> 8) & LOW_BYTES);
    return static_cast<size_t>((lanes * 0x0001000100010001ULL) >> 48);
  };
  size_t continuation = 0;
  size_t astral = 0;
  size_t i = 0;
  while (i + 8 <= text.size()) {
    // Per-byte counts of up to 255 words, then summed across the bytes.
    std::uint64_t c = 0;
    std::uint64_t a = 0;
    for (int k = 0; k < 255 && i + 8 <= text.size(); ++k, i += 8) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      c += (w & ~(w << 1) & HIGH) >> 7;
      a += (w & (w << 1) & (w << 2) & (w << 3) & HIGH) >> 7;
    }
    continuation += byteSum(c);
    astral += byteSum(a);
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    continuation += (c & 0xC0) == 0x80;
    astral += c >= 0xF0;
  }
  return text.size() - continuation + astral;
}

void emitOledText(OledFramebuffer& fb, OledTextCursor& cursor, std::string_view text, OledTextEnd end) {
  const size_t length = oledTextLength(text);
  std::string kept(text.substr(0, utf8PrefixLength(text, OLED_MAX_TEXT_BYTES)));
  fb.textBytes += kept.size();
  fb.textCommands.push_back({cursor.x, cursor.y, std::move(kept), cursor.size, cursor.on});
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
