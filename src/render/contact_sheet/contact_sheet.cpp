// voltwick-contact-sheet: every component symbol idle, lit, selected and broken, in one PNG picture.
#include <cmath>
#include <iostream>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include "model/catalogue.h"
#include "model/geometry.h"
#include "runtime/oled_framebuffer.h"
#include "symbol_text.h"
#include "symbols.h"

namespace {

// Paints four stacked panels, one per state, each a titled grid of captioned symbols. main draws
// one sample display frame, then makes a fresh component for each cell, sets the draw options from
// the panel number and paints it. The picture is written once painting has ended; the exit code is
// 0 on success and 2 for a wrong call or a failed write.
constexpr int COLUMNS = 10;
// Fixed, not derived from the number of types: 10 by 4 gives 40 cells, which 37 types and 3 extra
// LEDs fill exactly. One more type would put index 40 in a fifth row, where the next panel is
// painted.
constexpr int ROWS = 4;
constexpr double CELL_W = 120;
constexpr double CELL_H = 130;
constexpr double TITLE_H = 28;
constexpr double PANEL_H = TITLE_H + ROWS * CELL_H;

vw::OledFramebufferPtr sampleFrame() {
  vw::OledFramebuffer fb = vw::createOledFramebuffer();
  vw::drawOledRect(fb, 0, 0, 128, 64, true);
  vw::drawOledCircle(fb, 100, 36, 14, true);
  vw::OledTextCursor cursor{6, 8, 1, true};
  vw::emitOledText(fb, cursor, "Hello", vw::OledTextEnd::Println);
  cursor.size = 2;
  vw::emitOledText(fb, cursor, "23\u00B0C", vw::OledTextEnd::Print);
  return vw::publishOledFramebuffer(fb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: voltwick-contact-sheet OUT.png\n";
    return 2;
  }
  // Only Qt's errors are of interest here, not its notes about the surroundings.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
  });
  // Must come before the application object, which picks its platform plugin when constructed.
  // Offscreen needs no display; a value already set wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const double scale = 2;
  QImage image(static_cast<int>(COLUMNS * CELL_W * scale), static_cast<int>(4 * PANEL_H * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  const auto frame = sampleFrame();
  const char* titles[] = {"Idle", "Lit (activity 1, RGB 1/0.5/0, an OLED frame; motor at t = 0.25 s)", "Selected",
                          "Broken"};
  for (int panel = 0; panel < 4; ++panel) {
    const double top = panel * PANEL_H;
    p.fillRect(QRectF(0, top, COLUMNS * CELL_W, TITLE_H), QColor(0xf3, 0xf4, 0xf6));
    p.setPen(QColor(0x11, 0x18, 0x27));
    vw::drawCanvasText(p, QString::fromLatin1(titles[panel]), vw::TextFace::SansBold, 14, 8, top + TITLE_H / 2,
                       vw::HAlign::Left, vw::VAlign::Middle);
    // The 37 types, then LEDs of three more colours in the spare cells.
    for (size_t i = 0; i < vw::COMPONENT_TYPES.size() + 3; ++i) {
      const bool extra = i >= vw::COMPONENT_TYPES.size();
      const auto type = extra ? std::string_view("led") : vw::COMPONENT_TYPES[i];
      static const char* EXTRA_COLORS[] = {"rgb", "infrared", "blue"};
      const double cx = (static_cast<double>(i % COLUMNS) + 0.5) * CELL_W;
      // The integer division picks the row before the cast: index 37 gives column 7, row 3, so its
      // centre is at x 900 and 483 below the panel's top.
      const double cy = top + TITLE_H + (static_cast<double>(i / COLUMNS) + 0.5) * CELL_H;
      vw::Component c = vw::createComponent(std::string(type), type, 0, 0, 0);
      std::string caption(type);
      if (extra) {
        caption = std::string("led ") + EXTRA_COLORS[i - vw::COMPONENT_TYPES.size()];
        c.properties.set("color", std::string(EXTRA_COLORS[i - vw::COMPONENT_TYPES.size()]));
      }
      vw::DrawOptions o;
      if (panel == 1) {
        o.activity = 1;
        o.time = 0.25;
        o.oledFramebuffer = frame;
        o.rgbActivity = {1, 0.5, 0};
      }
      o.selected = panel == 2;
      o.broken = panel == 3;
      // The saved state keeps the shift and the shrinking below away from the caption, which is
      // placed in sheet units.
      p.save();
      p.translate(cx, cy - 4);
      // The board and the display are larger than a cell: shown smaller.
      if (type == "esp32") p.scale(0.3, 0.3);
      if (type == "oled96") p.scale(0.9, 0.9);
      vw::drawComponent(p, c, o);
      p.restore();
      p.setPen(QColor(0x9c, 0xa3, 0xaf));
      vw::drawCanvasText(p, QString::fromStdString(caption), vw::TextFace::Mono,
                         9, cx, cy + CELL_H / 2 - 6, vw::HAlign::Center, vw::VAlign::Baseline);
    }
  }
  p.end();
  QSaveFile file(QString::fromLocal8Bit(argv[1]));
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
  // any of the three steps leaves an existing picture as it was.
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    std::cerr << "voltwick-contact-sheet: cannot write " << argv[1] << "\n";
    return 2;
  }
  return 0;
}
