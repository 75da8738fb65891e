// Paints the Voltwick mark and writes the application icons: PNGs of each size and a Windows .ico holding them.
// Usage: voltwick-icon-generator OUTPUT_FOLDER
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <vector>

namespace {

// The mark: a rounded square with a blue-violet gradient, a white zigzag (a resistor's stroke
// that reads as a V) and two terminal dots.
QImage paintMark(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; the fill also leaves the corners outside the rounded
  // square transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are on a 64 by 64 grid. At size 16 the scale is 0.25, so the 5.5 wide
  // stroke becomes 1.375 pixels.
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient fill(0, 0, 64, 64);
  fill.setColorAt(0, QColor("#2563eb"));
  fill.setColorAt(1, QColor("#7c3aed"));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  QPainterPath zigzag;
  zigzag.moveTo(10, 20);
  zigzag.lineTo(18, 20);
  zigzag.lineTo(24, 44);
  zigzag.lineTo(32, 24);
  zigzag.lineTo(40, 44);
  zigzag.lineTo(46, 20);
  zigzag.lineTo(54, 20);
  // drawPath() also fills open paths, so the gradient brush has to go before the zigzag is drawn.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(zigzag);
  p.setPen(Qt::NoPen);
  // The dots come last so that they cover the two ends of the white line.
  p.setBrush(QColor("#fde047"));
  p.drawEllipse(QPointF(10, 20), 4.5, 4.5);
  p.drawEllipse(QPointF(54, 20), 4.5, 4.5);
  return image;
}

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An .ico file whose entries are PNG images.
QByteArray ico(const std::vector<std::pair<int, QByteArray>>& images) {
  QByteArray out;
  QDataStream s(&out, QIODevice::WriteOnly);
  s.setByteOrder(QDataStream::LittleEndian);
  // The .ico header: a reserved zero, type 1 for icons and the number of images, all
  // little-endian.
  s << quint16(0) << quint16(1) << quint16(images.size());
  // The image data starts after the 6 byte header and one 16 byte entry per image: six images put
  // the first at 102. Each entry then moves the offset on by its own length.
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (const auto& [size, bytes] : images) {
    // The side is stored in one byte, which cannot hold 256; the format writes that size as 0.
    const quint8 side = size >= 256 ? 0 : static_cast<quint8>(size);
    s << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(bytes.size()) << offset;
    offset += static_cast<quint32>(bytes.size());
  }
  // Raw writing is needed because the stream's << would put a length before each byte array and
  // shift every offset.
  for (const auto& [size, bytes] : images) s.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
  return out;
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: voltwick-icon-generator OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  std::vector<std::pair<int, QByteArray>> icons;
  for (int size : {16, 24, 32, 48, 64, 256}) {
    // The PNG bytes are kept so that the .ico holds the same images as the separate files.
    icons.emplace_back(size, png(paintMark(size)));
    if (!write(dir.filePath(QStringLiteral("voltwick-%1.png").arg(size)), icons.back().second)) return 1;
  }
  if (!write(dir.filePath(QStringLiteral("voltwick-mark.png")), png(paintMark(24)))) return 1;
  if (!write(dir.filePath(QStringLiteral("voltwick.ico")), ico(icons))) return 1;
  return 0;
}
