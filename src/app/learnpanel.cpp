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
#include "assist/lesson_progress.h"
#include "sidecolumn.h"
#include "themestyle.h"

namespace {

// A wrapping label that the theme sheet styles by its name.
QLabel* wrapped(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(true);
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
    auto* title = wrapped("levelTitle");
    title->setText(qtext(level.title));
    if (l > 0) levelsColumn->addSpacing(10);
    levelsColumn->addWidget(title);
    auto* description = wrapped("levelDescription");
    description->setText(qtext(level.description));
    levelsColumn->addWidget(description);
    for (size_t i = 0; i < level.lessons.size(); ++i) {
      auto* b = new QPushButton;
      b->setObjectName(QStringLiteral("lessonButton"));
      b->setCursor(Qt::PointingHandCursor);
      connect(b, &QPushButton::clicked, this, [this, l, i] { selectLesson(l, i); });
      levelsColumn->addWidget(b);
      lessonButtons_.push_back(b);
    }
  }
  levelsColumn->addStretch(1);
  auto* levelsArea = scrolling(levels);
  levelsArea->setObjectName(QStringLiteral("learnLevelsArea"));
  levelsArea->setFixedWidth(224);
  split->addWidget(levelsArea);

  auto* right = new QWidget;
  right->setObjectName(QStringLiteral("learnDetail"));
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(16, 0, 4, 0);
  rightColumn->setSpacing(12);
  placeholder_ = wrapped("lessonPlaceholder");
  placeholder_->setText(QStringLiteral("Pick a lesson from the list to get started."));
  rightColumn->addWidget(placeholder_);
  detail_ = new QWidget;
  auto* detailColumn = new QVBoxLayout(detail_);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(12);
  title_ = wrapped("lessonTitle");
  goal_ = wrapped("lessonGoal");
  explanation_ = wrapped("lessonExplanation");
  hint_ = wrapped("lessonHint");
  complete_ = new QCheckBox(QStringLiteral("Mark this lesson complete"));
  connect(complete_, &QCheckBox::clicked, this, &LearnPanel::setComplete);
  for (QWidget* w : std::initializer_list<QWidget*>{title_, goal_, explanation_, hint_, complete_}) detailColumn->addWidget(w);
  rightColumn->addWidget(detail_);
  rightColumn->addStretch(1);
  split->addWidget(scrolling(right), 1);
  column->addLayout(split, 1);
  storeSubscription_ = session_.store().container().subscribe([this](const vw::AppState& next, const vw::AppState& previous) {
    if (next.courseProgress != previous.courseProgress) follow();
  });
  reload();
}

const vw::CourseProgress& LearnPanel::progress() const { return *session_.store().state().courseProgress; }

void LearnPanel::reload() {
  selected_.reset();
  session_.store().loadCourseProgress();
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
  session_.store().setLessonComplete(level.id, level.lessons[selected_->second].id, complete);
}

void LearnPanel::follow() {
  const vw::CourseProgress& record = progress();
  progressLine_->setText(qtext(vw::courseProgressLine(record)));
  size_t n = 0;
  for (size_t l = 0; l < vw::COURSE_LEVELS.size(); ++l) {
    const auto& level = vw::COURSE_LEVELS[l];
    for (size_t i = 0; i < level.lessons.size(); ++i, ++n) {
      const bool done = vw::isLessonComplete(record, level.id, level.lessons[i].id);
      auto* b = lessonButtons_[n];
      b->setAccessibleName(qtext(level.lessons[i].title));
      const bool chosen = selected_ && selected_->first == l && selected_->second == i;
      ThemeStyle::setSelected(b, chosen);
      // The two marks are drawn from different fonts: the button is as tall as the taller, so ticking a
      // lesson never moves the list.
      const QString title = qtext(level.lessons[i].title);
      b->ensurePolished();
      int height = 0;
      for (const QString& mark : {QStringLiteral("✅"), QStringLiteral("⬜")}) {
        b->setText(mark + QLatin1Char(' ') + title);
        height = std::max(height, b->sizeHint().height());
      }
      b->setFixedHeight(height);
      b->setText(QStringLiteral("%1 %2").arg(done ? QStringLiteral("✅") : QStringLiteral("⬜"), title));
    }
  }
  placeholder_->setVisible(!selected_);
  detail_->setVisible(selected_.has_value());
  if (!selected_) return;
  const auto& level = vw::COURSE_LEVELS[selected_->first];
  const auto& lesson = level.lessons[selected_->second];
  title_->setText(qtext(lesson.title));
  goal_->setText(QStringLiteral("Goal: ") + qtext(lesson.objective));
  explanation_->setText(qtext(lesson.explanation));
  hint_->setText(QStringLiteral("💡 ") + qtext(lesson.hint));
  complete_->setChecked(vw::isLessonComplete(record, level.id, lesson.id));
}
