// Tests of the OLED framebuffer: pixel rounding and clipping, lines, rectangles, circles and text placement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "runtime/oled_framebuffer.h"

namespace vw {
namespace {

using Pixel = std::pair<int, int>;

// Turns the row-by-row buffer into a set of coordinates, with x and y recovered from the index y *
// OLED_WIDTH + x. Tests can then compare shapes without caring about drawing order.
std::set<Pixel> lit(const OledFramebuffer& fb) {
  std::set<Pixel> on;
  for (int y = 0; y < OLED_HEIGHT; ++y) {
    for (int x = 0; x < OLED_WIDTH; ++x) {
      if (fb.pixels[static_cast<size_t>(y * OLED_WIDTH + x)]) on.emplace(x, y);
    }
  }
  return on;
}

// Rounding comes before clipping. So -0.4 becomes 0 and is drawn, while 63.5 becomes 64 and falls
// just below the last row. NaN and infinity light nothing.
TEST(Oled, PixelsRoundHalfUpAndClip) {
  const struct {
    double x, y;
    std::set<Pixel> expected;
  } cases[] = {
      {127, 63, {{127, 63}}}, {128, 0, {}}, {-1, 0, {}}, {-0.4, 0, {{0, 0}}}, {2.5, 0, {{3, 0}}},
      {0, 63.5, {}},          {NAN, 0, {}}, {INFINITY, 0, {}},
  };
  for (const auto& c : cases) {
    OledFramebuffer fb = createOledFramebuffer();
    setOledPixel(fb, c.x, c.y, true);
    EXPECT_EQ(lit(fb), c.expected) << c.x << "," << c.y;
  }
  OledFramebuffer fb;
  setOledPixel(fb, 127, 63, true);
  // The last pixel of the buffer: 63 * 128 + 127 = 8191.
  EXPECT_EQ(fb.pixels[8191], 1);
  setOledPixel(fb, 127, 63, false);
  EXPECT_EQ(fb.litPixels(), 0);
}

TEST(Oled, Lines) {
  OledFramebuffer fb;
  drawOledLine(fb, 0, 0, 5, 2, true);
  // Both end points are included. The line rises 0.4 per column, so the heights 0, 0.4, 0.8, 1.2,
  // 1.6 and 2 round to rows 0, 0, 1, 1, 2 and 2.
  EXPECT_EQ(lit(fb), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
  OledFramebuffer dot;
  drawOledLine(dot, 7, 7, 7, 7, true);
  EXPECT_EQ(lit(dot), (std::set<Pixel>{{7, 7}}));
  // The reverse direction lights the same end points.
  OledFramebuffer back;
  drawOledLine(back, 5, 2, 0, 0, true);
  // The pixels in between are left unchecked, so a reversed line need not match the forward one
  // exactly.
  EXPECT_TRUE(lit(back).count({0, 0}) && lit(back).count({5, 2}));
}

// Stepping pixel by pixel over 2e15 columns would never finish in practice, so the work has to be
// bounded by the surface, not by the length of the shape.
TEST(Oled, HugeCoordinatesStayBoundedAndClipped) {
  OledFramebuffer fb;
  drawOledLine(fb, -1e15, 10, 1e15, 10, true);  // a horizontal line across the whole surface
  EXPECT_EQ(fb.litPixels(), OLED_WIDTH);
  // What this line and the circle below light is not checked; they must simply return. The
  // rectangle then spans -1e18 to 1e18 on both axes and switches everything off.
  drawOledLine(fb, 0, 0, INFINITY, 0, true);
  drawOledCircle(fb, 64, 32, 1e300, true);
  fillOledRect(fb, -1e18, -1e18, 2e18, 2e18, false);
  EXPECT_EQ(fb.litPixels(), 0);
  // A circle of huge radius whose edge passes through the surface still shows there.
  OledFramebuffer arc;
  // The centre lies at y = 100032, so the topmost point of the circle is at y = 32. A large radius
  // alone is no reason to skip the drawing.
  drawOledCircle(arc, 64, 32 + 100000, 100000, true);
  EXPECT_TRUE(lit(arc).count({64, 32}));
}

TEST(Oled, Rectangles) {
  OledFramebuffer border;
  drawOledRect(border, 0, 0, 128, 64, true);
  // Rows 0 and 63 take 128 pixels each. The two sides add 62 each, since their corners already
  // belong to those rows.
  EXPECT_EQ(border.litPixels(), 2 * 128 + 2 * 62);
  EXPECT_EQ(border.pixels[0], 1);
  // This index is pixel (1, 1), the first one inside the border, which must stay dark.
  EXPECT_EQ(border.pixels[OLED_WIDTH + 1], 0);

  OledFramebuffer empty;
  fillOledRect(empty, 10, 10, 0, 5, true);
  fillOledRect(empty, 10, 10, -3, 5, true);
  EXPECT_EQ(empty.litPixels(), 0);

  OledFramebuffer partial;
  // A width of 2.5 lights three columns, not two.
  fillOledRect(partial, 0, 0, 2.5, 1, true);
  EXPECT_EQ(lit(partial), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 0}}));

  OledFramebuffer screen;
  fillOledRect(screen, 0, 0, 128, 64, true);
  EXPECT_EQ(screen.litPixels(), 8192);
}

TEST(Oled, Circles) {
  OledFramebuffer fb;
  drawOledCircle(fb, 64, 32, 10, true);
  const auto on = lit(fb);
  // The four extreme points of the outline. The centre must stay dark, as the circle is not
  // filled.
  for (Pixel p : {Pixel{74, 32}, Pixel{54, 32}, Pixel{64, 42}, Pixel{64, 22}}) EXPECT_TRUE(on.count(p));
  EXPECT_FALSE(on.count({64, 32}));
  OledFramebuffer zero;
  drawOledCircle(zero, 64, 32, 0, true);
  EXPECT_EQ(lit(zero), (std::set<Pixel>{{64, 32}}));
  OledFramebuffer negative;
  drawOledCircle(negative, 64, 32, -1, true);
  EXPECT_EQ(negative.litPixels(), 0);
}

// The cursor's count of characters, taken eight bytes at a time, against a byte-by-byte count, over
// texts of every length around the word and block edges, with mixed characters.
TEST(Oled, TextLengthCountsLikeCharacterByCharacter) {
  const auto slow = [](std::string_view text) {
    size_t units = 0;
    for (unsigned char c : text) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return units;
  };
  const std::string pieces[] = {"a", "\u00B5", "\u20AC", "\U0001F600"};
  std::string text;
  for (size_t k = 0; text.size() < 2100 * 8 + 40; ++k) {
    text += pieces[(k * 7 + k / 3) % 4];
    if (text.size() < 80 || text.size() % 997 < 4 || text.size() > 255 * 8 * 8 - 20) {
      EXPECT_EQ(oledTextLength(text), slow(text)) << text.size();
    }
  }
  EXPECT_EQ(oledTextLength(text), slow(text));
}

// Filling row by row sets exactly the pixels the pixel-by-pixel walk sets, and the work it reports
// is that many pixels.
TEST(Oled, FillsMatchTheWalk) {
  const double values[] = {-3, -0.5, 0, 0.4, 0.5, 2.5, 7, 63.5, 126.6, 127, 128, 200,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double x : values) {
    for (double w : values) {
      for (double y : {-2.0, 0.5, 30.0, 63.0}) {
        for (double h : {-1.0, 0.0, 0.5, 3.0, 100.0}) {
          OledFramebuffer fb;
          fillOledRect(fb, x, y, w, h, true);
          OledFramebuffer walked;
          const double x0 = std::floor(x + 0.5), y0 = std::floor(y + 0.5);
          if (std::isfinite(x0) && std::isfinite(y0)) {
            for (double r = y0; r < y0 + h && r < 64; ++r) {
              for (double c = x0; c < x0 + w && c < 128; ++c) setOledPixel(walked, c, r, true);
            }
          }
          ASSERT_EQ(fb.pixels, walked.pixels) << x << " " << y << " " << w << " " << h;
          EXPECT_EQ(oledFillPixels(x, y, w, h), walked.litPixels()) << x << " " << y << " " << w << " " << h;
        }
      }
    }
  }
}

// Each character moves the cursor 6 pixels times the text size, so "Hi" at size 2 ends at x = 24.
// Println returns x to 0 and moves y down by 16 at this size.
TEST(Oled, TextCursorAndClearing) {
  OledFramebuffer fb;
  OledTextCursor cursor;
  cursor.size = 2;
  emitOledText(fb, cursor, "Hi", OledTextEnd::Print);
  EXPECT_EQ(cursor.x, 24);
  emitOledText(fb, cursor, "1", OledTextEnd::Println);
  EXPECT_EQ(cursor.x, 0);
  EXPECT_EQ(cursor.y, 16);
  ASSERT_EQ(fb.textCommands.size(), 2u);
  // The command stores the position where the text starts, taken before the cursor moves on.
  EXPECT_EQ(fb.textCommands[1], (OledTextCommand{24, 0, "1", 2, true}));
  emitOledText(fb, cursor, "\u00B5\U0001F600", OledTextEnd::Print);  // one plain character and one surrogate pair
  // The width counts UTF-16 units, not bytes or visible characters: one for the first character
  // and two for the second, so 3 * 6 * 2 = 36.
  EXPECT_EQ(cursor.x, 6 * 3 * 2);

  fillOledRect(fb, 0, 0, 128, 64, false);
  EXPECT_EQ(fb.textCommands.size(), 3u);  // drawing never erases text
  clearOledFramebuffer(fb);
  EXPECT_TRUE(fb.textCommands.empty());
}

// Publishing takes a snapshot, so the draft can be drawn on further while readers hold the earlier
// frame.
TEST(Oled, PublishedFramesNeverChangeAndTextIsBounded) {
  OledFramebuffer draft;
  OledTextCursor cursor;
  setOledPixel(draft, 1, 1, true);
  const OledFramebufferPtr first = publishOledFramebuffer(draft);
  setOledPixel(draft, 2, 2, true);
  EXPECT_EQ(first->litPixels(), 1);
  // The pointers are dereferenced, so equal contents are what counts, not one shared frame.
  EXPECT_EQ(*publishOledFramebuffer(draft), *publishOledFramebuffer(draft));

  // Ten texts more than the limit are emitted, which pushes out "0" to "9".
  for (size_t i = 0; i < OLED_MAX_TEXT_COMMANDS + 10; ++i) {
    emitOledText(draft, cursor, std::to_string(i), OledTextEnd::Println);
  }
  EXPECT_EQ(draft.textCommands.size(), OLED_MAX_TEXT_COMMANDS);
  EXPECT_EQ(draft.textCommands.front().text, "10");  // the oldest went first
}

// A second limit applies to the total bytes of all stored texts. The oldest commands are dropped
// until the new one fits, and reaching the limit exactly is allowed.
TEST(Oled, TextIsBoundedInBytes) {
  OledFramebuffer draft;
  OledTextCursor cursor;
  const std::string half(OLED_MAX_TEXT_BYTES / 2, 'a');
  emitOledText(draft, cursor, "first", OledTextEnd::Print);
  emitOledText(draft, cursor, half, OledTextEnd::Print);
  EXPECT_EQ(draft.textCommands.size(), 2u);
  emitOledText(draft, cursor, half, OledTextEnd::Print);  // one byte too many: the oldest goes
  ASSERT_EQ(draft.textCommands.size(), 2u);
  EXPECT_EQ(draft.textCommands.front().text, half);
  EXPECT_EQ(draft.textBytes, OLED_MAX_TEXT_BYTES);

  // One text beyond the bound keeps its start, cut between characters; the cursor moves by the whole text.
  std::string wide;
  while (wide.size() <= OLED_MAX_TEXT_BYTES) wide += "\u00e9";
  // A fresh cursor starts at x = 0 and size 1, so the final position depends on this one text.
  cursor = OledTextCursor{};
  emitOledText(draft, cursor, wide, OledTextEnd::Print);
  ASSERT_EQ(draft.textCommands.size(), 1u);
  // Each character here takes two bytes and the limit is even, so the cut falls between
  // characters. The shortened text fills the whole limit, which is why both earlier commands are
  // gone.
  EXPECT_EQ(draft.textCommands.front().text, wide.substr(0, OLED_MAX_TEXT_BYTES));
  EXPECT_EQ(draft.textBytes, OLED_MAX_TEXT_BYTES);
  EXPECT_EQ(cursor.x, 6.0 * static_cast<double>(wide.size() / 2));

  // The byte count must be reset along with the commands, or later texts would be dropped too
  // early.
  clearOledFramebuffer(draft);
  EXPECT_EQ(draft.textBytes, 0u);
}

}  // namespace
}  // namespace vw
