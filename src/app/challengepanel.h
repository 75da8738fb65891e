// The AI Challenge view: the goal, the generated challenge and its verification against the circuit.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "assist/challenge.h"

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
  ~ChallengePanel() override;

  QLineEdit* goalField() const { return goal_; }
  QPushButton* generateButton() const { return generate_; }
  QPushButton* verifyButton() const { return verify_; }
  QLabel* errorLine() const { return error_; }
  QLabel* headline() const { return headline_; }
  const std::optional<vw::Challenge>& challenge() const { return challenge_; }
  // The texts of the per-check boxes, one text per box (for tests).
  QStringList checkTexts() const;

 private:
  void submit();
  void verify();
  void refresh();

  AppSession& session_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<vw::Challenge> challenge_;
  bool generating_ = false;
  std::optional<std::string> error_text_;
  std::optional<vw::VerificationResult> result_;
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
};
