// One palette tile: a part's label that can be dragged onto the canvas, carrying the part's type id.
#pragma once

#include <QLabel>
#include <QPoint>

class PaletteTile final : public QLabel {
  Q_OBJECT

 public:
  static constexpr const char* MIME_TYPE = "application/x-component-type";

  PaletteTile(const QString& type, const QString& label, QWidget* parent = nullptr);
  const QString& type() const { return type_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString type_;
  QPoint pressPos_;
  bool pressed_ = false;
};
