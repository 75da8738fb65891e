// The assistant chat: the conversation as bubbles, the error line and the input row.
#pragma once

#include <QWidget>

#include "state/state_container.h"

class AppSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ViewRefresh;

class AssistantChatPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 448;
  static constexpr int HEIGHT = 512;

  explicit AssistantChatPanel(AppSession& session, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* clearButton() const { return clear_; }
  QLabel* errorLine() const { return error_; }
  // The texts of the bubbles shown, in order, and whether "Thinking…" follows them (for tests).
  QStringList bubbleTexts() const;
  bool thinkingShown() const;
  // How often the conversation was rebuilt (for tests).
  int rebuildCount() const;
  QScrollArea* messageArea() const { return area_; }

 private:
  void submit();
  void refresh();
  void updateSendEnabled();

  AppSession& session_;
  QScrollArea* area_ = nullptr;
  QVBoxLayout* messages_ = nullptr;
  QLabel* error_ = nullptr;
  QLineEdit* input_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* clear_ = nullptr;
  ViewRefresh* refresh_ = nullptr;
  bool followNewest_ = true;  // keep the newest message in view as the layout settles
  vw::Subscription subscription_;
};
