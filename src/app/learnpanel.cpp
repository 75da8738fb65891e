// The body of the Learn dialog: the levels and their lessons, the chosen lesson, and the learner's own ticks.
#include "learnpanel.h"

#include <QCheckBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appsession.h"
#include "assist/course_levels.h"
#include "sidecolumn.h"

namespace {

// Shows the course levels with a button for each lesson on the left and the chosen lesson on the
// right, and stores the learner's ticks. The constructor builds the widgets once. After that
// reload(), selectLesson() and setComplete() change progress_ or selected_ and then call follow(),
// which brings the widgets in line with those two. lessonButtons_ is one flat list in level and
// lesson order, and follow() has to walk it in that same order.
constexpr const char* LESSON_BUTTON =
    "QPushButton { text-align: left; border: none; background: transparent; padding: 4px 6px;"
    " font-size: 13px; }"
    " QPushButton:hover { background: #f3f4f6; color: #1e2939; }";
// Same padding and font size as LESSON_BUTTON, so choosing a lesson changes its colours but not
// its size.
constexpr const char* LESSON_SELECTED =
    "QPushButton { text-align: left; border: none; background: #dbeafe; color: #1c398e; padding: 4px 6px;"
    " font-size: 13px; }";

QLabel* wrapped(const QString& style) {
  auto* l = new QLabel;
  l->setWordWrap(true);
  l->setStyleSheet(style);
  return l;
}

// The content is resized to the area's width, so wrapped labels break their lines there instead of
// needing a sideways scroll bar.
QScrollArea* scrolling(QWidget* content) {
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(content);
  return area;
}

}  // namespace

LearnPanel::LearnPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  progressLine_ = new QLabel;
  progressLine_->setObjectName(QStringLiteral("learnProgress"));
  progressLine_->setStyleSheet(QStringLiteral("color: #6a7282; font-size: 12px;"));
  column->addWidget(progressLine_);

  auto* split = new QHBoxLayout;
  split->setSpacing(0);
  auto* levels = new QWidget;
  levels->setObjectName(QStringLiteral("learnLevels"));
  auto* levelsColumn = new QVBoxLayout(levels);
  levelsColumn->setContentsMargins(0, 0, 8, 0);
  levelsColumn->setSpacing(2);
  for (size_t l = 0; l < vw::COURSE_LEVELS.size(); ++l) {
    const auto& level = vw::COURSE_LEVELS[l];
    auto* title = wrapped(QStringLiteral("color: #364153; font-size: 12px; font-weight: 700;"));
    title->setText(qtext(level.title));
    if (l > 0) levelsColumn->addSpacing(10);
    levelsColumn->addWidget(title);
    auto* description = wrapped(QStringLiteral("color: #6a7282; font-size: 11px;"));
    description->setText(qtext(level.description));
    levelsColumn->addWidget(description);
    for (size_t i = 0; i < level.lessons.size(); ++i) {
      auto* b = new QPushButton;
      b->setCursor(Qt::PointingHandCursor);
      // The indexes are captured by value, as the loop variables are gone when a click comes. The
      // button gets its text and style later, in follow().
      connect(b, &QPushButton::clicked, this, [this, l, i] { selectLesson(l, i); });
      levelsColumn->addWidget(b);
      lessonButtons_.push_back(b);
    }
  }
  levelsColumn->addStretch(1);
  auto* levelsArea = scrolling(levels);
  levelsArea->setObjectName(QStringLiteral("learnLevelsArea"));
  // In the 640 pixel Learn dialog, 16 pixels of padding on each side leave 608, so the lesson side
  // gets at most 384.
  levelsArea->setFixedWidth(224);
  split->addWidget(levelsArea);

  auto* right = new QWidget;
  right->setObjectName(QStringLiteral("learnDetail"));
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(16, 0, 4, 0);
  rightColumn->setSpacing(12);
  placeholder_ = wrapped(QStringLiteral("color: #6a7282;"));
  placeholder_->setText(QStringLiteral("Pick a lesson from the list to get started."));
  rightColumn->addWidget(placeholder_);
  detail_ = new QWidget;
  auto* detailColumn = new QVBoxLayout(detail_);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(12);
  title_ = wrapped(QStringLiteral("font-size: 16px; font-weight: 700;"));
  goal_ = wrapped(QStringLiteral("color: #364153; font-weight: 500;"));
  explanation_ = wrapped(QStringLiteral("color: #4a5565;"));
  hint_ = wrapped(QStringLiteral("background: #eff6ff; color: #193cb8; font-size: 11px; padding: 8px; border-radius: 6px;"));
  complete_ = new QCheckBox(QStringLiteral("Mark this lesson complete"));
  // clicked comes from the user only. The setChecked() in follow() does not emit it, so showing a
  // stored tick never writes it back to the storage.
  connect(complete_, &QCheckBox::clicked, this, &LearnPanel::setComplete);
  for (QWidget* w : std::initializer_list<QWidget*>{title_, goal_, explanation_, hint_, complete_}) detailColumn->addWidget(w);
  rightColumn->addWidget(detail_);
  rightColumn->addStretch(1);
  split->addWidget(scrolling(right), 1);
  column->addLayout(split, 1);
  // Comes last because follow() touches the labels, the check box and all the lesson buttons.
  reload();
}

// Reads the progress afresh from the storage and drops the selection, so the placeholder shows
// again.
void LearnPanel::reload() {
  progress_ = vw::loadCourseProgress(session_.storage());
  selected_.reset();
  follow();
}

// Indexes out of range leave the selection as it was. setComplete() and follow() rely on this
// check, since they index the course with selected_ unchecked.
void LearnPanel::selectLesson(size_t level, size_t lesson) {
  if (level >= vw::COURSE_LEVELS.size() || lesson >= vw::COURSE_LEVELS[level].lessons.size()) return;
  selected_ = {level, lesson};
  follow();
}

void LearnPanel::setComplete(bool complete) {
  if (!selected_) return;
  const auto& level = vw::COURSE_LEVELS[selected_->first];
  // The returned progress replaces the old one before follow() runs, so the progress line and the
  // lesson's mark both show the new tick.
  progress_ = vw::setLessonComplete(session_.storage(), progress_, level.id, level.lessons[selected_->second].id, complete);
  follow();
}

void LearnPanel::follow() {
  progressLine_->setText(qtext(vw::courseProgressLine(progress_)));
  // Runs on across the levels: if the first level had 3 lessons, the first lesson of the second
  // level would be button 3.
  size_t n = 0;
  for (size_t l = 0; l < vw::COURSE_LEVELS.size(); ++l) {
    const auto& level = vw::COURSE_LEVELS[l];
    for (size_t i = 0; i < level.lessons.size(); ++i, ++n) {
      const bool done = vw::isLessonComplete(progress_, level.id, level.lessons[i].id);
      auto* b = lessonButtons_[n];
      b->setAccessibleName(qtext(level.lessons[i].title));
      const bool chosen = selected_ && selected_->first == l && selected_->second == i;
      b->setStyleSheet(QLatin1String(chosen ? LESSON_SELECTED : LESSON_BUTTON));
      // The two marks are drawn from different fonts: the button is as tall as the taller, so ticking a
      // lesson never moves the list.
      const QString title = qtext(level.lessons[i].title);
      // Applies the style sheet now, so that the size hints below count its padding and font size.
      b->ensurePolished();
      int height = 0;
      for (const QString mark : {QStringLiteral("✅"), QStringLiteral("⬜")}) {
        b->setText(mark + QLatin1Char(' ') + title);
        // Measures the button once with each mark: hints of 24 and 27 pixels would give a height
        // of 27 whether the lesson is ticked or not.
        height = std::max(height, b->sizeHint().height());
      }
      b->setFixedHeight(height);
      // The measuring loop leaves the unticked mark in the text, so the real one is set last. Both
      // arguments are filled in one pass, so a percent sign and digit in a title would stay as
      // they are.
      b->setText(QStringLiteral("%1 %2").arg(done ? QStringLiteral("✅") : QStringLiteral("⬜"), title));
    }
  }
  placeholder_->setVisible(!selected_);
  detail_->setVisible(selected_.has_value());
  // Without a selection the detail widgets keep their old texts, which stay hidden until a lesson
  // is chosen.
  if (!selected_) return;
  const auto& level = vw::COURSE_LEVELS[selected_->first];
  const auto& lesson = level.lessons[selected_->second];
  title_->setText(qtext(lesson.title));
  goal_->setText(QStringLiteral("Goal: ") + qtext(lesson.objective));
  explanation_->setText(qtext(lesson.explanation));
  hint_->setText(QStringLiteral("💡 ") + qtext(lesson.hint));
  complete_->setChecked(vw::isLessonComplete(progress_, level.id, lesson.id));
}
