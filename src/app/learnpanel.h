// The body of the Learn dialog: the levels and their lessons, the chosen lesson, and the learner's own ticks.
// The ticks are the store's lesson progress: the panel shows it and marks lessons through the store.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "state/course_progress.h"
#include "state/state_container.h"

class AppSession;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

class LearnPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit LearnPanel(AppSession& session, QWidget* parent = nullptr);

  // Has the store read the progress record again, and starts with no lesson chosen.
  void reload();
  void selectLesson(size_t level, size_t lesson);

  QLabel* progressLine() const { return progressLine_; }
  // The lesson buttons, level by level.
  const std::vector<QPushButton*>& lessonButtons() const { return lessonButtons_; }
  QCheckBox* completeBox() const { return complete_; }
  QLabel* placeholder() const { return placeholder_; }
  // The record the panel shows: the store's.
  const vw::CourseProgress& progress() const;

 private:
  void follow();
  void setComplete(bool complete);

  AppSession& session_;
  vw::Subscription storeSubscription_;
  std::optional<std::pair<size_t, size_t>> selected_;
  QLabel* progressLine_ = nullptr;
  std::vector<QPushButton*> lessonButtons_;
  QLabel* placeholder_ = nullptr;
  QWidget* detail_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* goal_ = nullptr;
  QLabel* explanation_ = nullptr;
  QLabel* hint_ = nullptr;
  QCheckBox* complete_ = nullptr;
};
