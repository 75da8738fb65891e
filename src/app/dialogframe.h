// The modal dialog frame: a dim layer over the whole window with a titled panel and "Close" centred on it.
#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class DialogFrame final : public QWidget {
  Q_OBJECT

 public:
  // Covers host (the window's central widget) until closed. The panel is width pixels wide.
  DialogFrame(const QString& title, QWidget* host, int width = 448);
  ~DialogFrame() override;

  QString title() const;
  // The dialog's content goes here; it scrolls when taller than the panel's limit.
  QVBoxLayout* body() const { return body_; }
  QWidget* panel() const { return panel_; }
  QPushButton* closeButton() const { return close_; }
  // Shows the frame and gives the focus to the body's first control ("Close" when it has none).
  void open();
  // Hides the frame, as "Close" and Escape do.
  void dismiss();

 signals:
  void opened();
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitHost();
  // The panel's height for its content, within its limits.
  int wantedPanelHeight() const;
  // Centres the panel (on opening and when the window resizes) and remembers its top edge.
  void centrePanel();
  // Keeps the remembered top edge, moving it up only as far as the panel needs to stay inside.
  void keepPanelInside();
  void focusFirstControl();
  bool cycleFocus(const QKeyEvent& key);
  bool isPanelControl(const QWidget* w) const;

  QWidget* panel_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* close_ = nullptr;
  QHBoxLayout* header_ = nullptr;
  QScrollArea* bodyArea_ = nullptr;  // holds the body, and scrolls it when the panel can grow no more
  QVBoxLayout* body_ = nullptr;
  QVBoxLayout* layer_ = nullptr;
  int top_ = 0;  // the panel's top edge since it was centred
};
