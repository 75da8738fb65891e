// The code review block of the ESP32 section: "Review with AI", its error and the review.
#include "codereviewblock.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistviews.h"

// Sends the selected component's code for an AI review and shows the request's progress, error or
// answer. A click reads the code from the editor's store at that moment and hands it to the
// assistant store. Changes there run refresh, which sets the button, the error line and the review
// from one request state.
CodeReviewBlock::CodeReviewBlock(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  button_ = new QPushButton(QStringLiteral("Review with AI"));
  button_->setStyleSheet(QStringLiteral("font-size: 11px;"));
  connect(button_, &QPushButton::clicked, this, [this] {
    // Stays empty when nothing is selected or the selection has no "code" text, and the review is
    // then asked for with an empty string.
    std::string code;
    if (const auto selected = vw::app::selectedComponent(session_.store().state()))
      if (const auto* text = selected->properties.text("code")) code = *text;
    session_.assistant().runCodeReview(code);
  });
  column->addWidget(button_, 0, Qt::AlignLeft);
  error_ = assistErrorLine(11);
  column->addWidget(error_);
  review_ = assistAnswerBox(11);
  // The box itself stays shown; refresh shows and hides the scroll area around it.
  review_->show();
  reviewArea_ = new QScrollArea;
  reviewArea_->setWidgetResizable(true);
  reviewArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reviewArea_->setFrameShape(QFrame::NoFrame);
  reviewArea_->setMaximumHeight(128);
  reviewArea_->setWidget(review_);
  reviewArea_->hide();
  column->addWidget(reviewArea_);
  subscription_ = session_.assistant().container().subscribe([this](const auto&, const auto&) { refresh(); });
  refresh();
}

// The callback holds a pointer to this block, so it must not outlive it.
CodeReviewBlock::~CodeReviewBlock() { subscription_.unsubscribe(); }

void CodeReviewBlock::refresh() {
  const auto& review = session_.assistant().state().codeReview;
  showRequest(button_, QStringLiteral("Review with AI"), QStringLiteral("Reviewing…"), error_, review);
  review_->setText(review.value ? qtext(*review.value) : QString());
  reviewArea_->setVisible(review.value.has_value());
}
