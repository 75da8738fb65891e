// The OLED display: a 128 x 64 monochrome framebuffer with pixels, lines, rectangles, circles and text commands.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace vw {

inline constexpr int OLED_WIDTH = 128;
inline constexpr int OLED_HEIGHT = 64;
// A draft keeps at most this many text commands; beyond it the oldest are
// dropped, so a sketch that prints on every pass without clearing cannot grow
// memory for ever.
inline constexpr size_t OLED_MAX_TEXT_COMMANDS = 4096;
// The same for the bytes of text a draft keeps: the oldest commands go first,
// and one text longer than this keeps only its start. The panel shows a few
// hundred characters at most, so nothing visible is lost.
inline constexpr size_t OLED_MAX_TEXT_BYTES = size_t{64} << 10;

struct OledTextCommand {
  double x = 0;
  double y = 0;
  std::string text;
  double size = 1;
  bool on = true;
  bool operator==(const OledTextCommand&) const = default;
};

struct OledFramebuffer {
  // Row by row: the pixel at column x, row y is at 128 * y + x; 0 dark, 1 lit.
  std::array<std::uint8_t, OLED_WIDTH * OLED_HEIGHT> pixels{};
  std::deque<OledTextCommand> textCommands;
  size_t textBytes = 0;  // the sum of the texts' sizes
  bool operator==(const OledFramebuffer&) const = default;

  int litPixels() const;
};

// A published frame: shared, never changed once handed out.
using OledFramebufferPtr = std::shared_ptr<const OledFramebuffer>;

struct OledTextCursor {
  double x = 0;
  double y = 0;
  double size = 1;
  bool on = true;
  bool operator==(const OledTextCursor&) const = default;
};

OledFramebuffer createOledFramebuffer();
void clearOledFramebuffer(OledFramebuffer& fb);
OledFramebuffer cloneOledFramebuffer(const OledFramebuffer& fb);
// The committed copy of a draft, as display.display() publishes it.
OledFramebufferPtr publishOledFramebuffer(const OledFramebuffer& draft);

void setOledPixel(OledFramebuffer& fb, double x, double y, bool lit);
void drawOledLine(OledFramebuffer& fb, double x0, double y0, double x1, double y1, bool lit);
void drawOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit);
void fillOledRect(OledFramebuffer& fb, double x, double y, double w, double h, bool lit);
void drawOledCircle(OledFramebuffer& fb, double cx, double cy, double r, bool lit);

// The pixels a drawing operation visits (those it sets and those it clips away): its work, which the
// step guard weighs it by.
long long oledLinePixels(double x0, double y0, double x1, double y1);
long long oledRectPixels(double x, double y, double w, double h);
// (A fill also gives the rows it covers.)
long long oledFillPixels(double x, double y, double w, double h, int* rows = nullptr);
long long oledCirclePixels(double cx, double cy, double r);

enum class OledTextEnd { Print, Println };
// Records a text command at the cursor and moves the cursor on: right by
// 6 x characters x size for print, to the start of the next line for println.
void emitOledText(OledFramebuffer& fb, OledTextCursor& cursor, std::string_view text, OledTextEnd end);

// Characters as the cursor counts them: UTF-16 code units of the UTF-8 text.
size_t oledTextLength(std::string_view text);

}  // namespace vw
