// The line-number margin beside the sketch editor.
#include "sketchmargin.h"

#include "sketcheditor.h"

SketchMargin::SketchMargin(SketchEditor* editor) : QWidget(editor), editor_(editor) {}

QSize SketchMargin::sizeHint() const { return {editor_->marginWidth(), 0}; }

void SketchMargin::paintEvent(QPaintEvent* event) { editor_->paintMargin(event); }
