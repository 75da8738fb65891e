// The AI Challenge view: the goal, the generated challenge and its verification against the circuit,
// drawn from the assistant store's Challenge dialog state.
#pragma once

#include <QWidget>
#include <optional>

#include "assist/assistant_store.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ChallengePanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int WIDTH = 480;

  explicit ChallengePanel(AppSession& session, QWidget* parent = nullptr);

  QLineEdit* goalField() const { return goal_; }
  QPushButton* generateButton() const { return generate_; }
  QPushButton* verifyButton() const { return verify_; }
  QLabel* errorLine() const { return error_; }
  QLabel* headline() const { return headline_; }
  const vw::Shared<vw::Challenge>& challenge() const;
  // The texts of the per-check boxes, one text per box (for tests).
  QStringList checkTexts() const;

 private:
  void submit();
  void refresh(const vw::ChallengeDialogState& state, const vw::ChallengeDialogState* previous);

  AppSession& session_;
  QLineEdit* goal_ = nullptr;
  QPushButton* generate_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* goalText_ = nullptr;
  QLabel* checks_ = nullptr;
  QPushButton* verify_ = nullptr;
  QLabel* headline_ = nullptr;
  QVBoxLayout* results_ = nullptr;
  vw::Subscription subscription_;
};
