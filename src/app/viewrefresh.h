// Rebuilds a view on changes only while it is shown: a hidden view notes that it is behind and
// catches up once when it is shown again.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

class ViewRefresh final : public QObject {
 public:
  enum class OnShow {
    WhenBehind,  // showing rebuilds only after a change missed while hidden
    Always,      // showing always rebuilds (the view shows times worked out anew)
  };

  ViewRefresh(QWidget* view, std::function<void()> rebuild, OnShow onShow = OnShow::WhenBehind)
      : QObject(view), view_(view), rebuild_(std::move(rebuild)), onShow_(onShow) {
    view->installEventFilter(this);
  }

  // Something the view shows has changed.
  void changed() {
    if (view_->isVisible())
      rebuild();
    else
      behind_ = true;
  }
  void rebuild() {
    behind_ = false;
    ++count_;
    rebuild_();
  }
  // How often the view was rebuilt.
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::Show && (behind_ || onShow_ == OnShow::Always)) rebuild();
    return false;
  }

 private:
  QWidget* view_;
  std::function<void()> rebuild_;
  OnShow onShow_;
  bool behind_ = false;
  int count_ = 0;
};
