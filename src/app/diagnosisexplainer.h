// The explanation footer of the Diagnostics dialog: "Explain with AI", its error and the explanation.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "assist/diagnostics.h"
#include "state/state_container.h"

class AppSession;
class QLabel;
class QPushButton;

class DiagnosisExplainer final : public QWidget {
  Q_OBJECT

 public:
  // shownFindings gives the findings the dialog shows at the moment of asking.
  DiagnosisExplainer(AppSession& session, std::function<std::vector<vw::Finding>()> shownFindings,
                     QWidget* parent = nullptr);
  ~DiagnosisExplainer() override;

  QPushButton* explainButton() const { return button_; }
  QLabel* errorLine() const { return error_; }
  QLabel* explanation() const { return explanation_; }

 private:
  void refresh();

  AppSession& session_;
  std::function<std::vector<vw::Finding>()> shownFindings_;
  QPushButton* button_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* explanation_ = nullptr;
  vw::Subscription subscription_;
};
