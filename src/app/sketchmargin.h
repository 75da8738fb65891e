// The line-number margin beside the sketch editor.
#pragma once

#include <QWidget>

class SketchEditor;

class SketchMargin final : public QWidget {
 public:
  explicit SketchMargin(SketchEditor* editor);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SketchEditor* editor_;
};
