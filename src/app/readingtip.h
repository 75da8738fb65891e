// The reading under the pointer: when the pointer rests on a part or a board pin of the canvas, a small label says what it reads.
#pragma once

#include <QLabel>
#include <QTimer>
#include <optional>
#include <string>

#include "model/circuit.h"
#include "state/state_container.h"

class AppSession;
class CircuitCanvas;
class QAction;

// A part of the canvas, or one pin of a board.
struct CanvasTarget {
  std::string componentId;
  std::optional<std::string> pin;
  bool operator==(const CanvasTarget&) const = default;
};

// What lies under a canvas point: a labelled board pin first, then the topmost part.
std::optional<CanvasTarget> canvasTargetAt(const vw::ComponentList& components, QPointF point);

// The label's text for a target in the moment the window shows (the canvas's and the scope's): the
// part's name, then its reading; empty when the moment has no reading for it.
QString readingTipText(AppSession& session, const CanvasTarget& target);

// Watches the pointer over the canvas and shows the label after it rests REST_MS on a target; the
// label follows the shown result while it stays. Ctrl+I shows it for the selected part.
class ReadingTip final : public QObject {
  Q_OBJECT

 public:
  static constexpr int REST_MS = 400;
  ReadingTip(CircuitCanvas* canvas, AppSession& session);
  ~ReadingTip() override;

  QLabel* label() const { return label_; }
  const std::optional<CanvasTarget>& shownTarget() const { return shown_; }
  // Shows the label for a target of the editor's circuit (hides it when there is nothing to read).
  void showFor(const CanvasTarget& target);
  void hide();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rested();
  void refresh();
  void place();

  CircuitCanvas* canvas_;
  AppSession& session_;
  QLabel* label_;
  QTimer rest_;
  QPointF pointer_;
  std::optional<CanvasTarget> shown_;
  vw::Subscription storeSubscription_;
  vw::Subscription historySubscription_;
};
