// The assistant's dialogs opened from the toolbar: "AI Assistant", "Live Narration", "Challenge" and
// "Import from Photo".
#include "assistantdialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appsession.h"
#include "assistantchat.h"
#include "challengepanel.h"
#include "dialogframe.h"
#include "livenarrationpanel.h"
#include "photoimportpanel.h"

namespace {

// The view in a scrolling area at most 80 % of the host's height.
QWidget* scrolling(QWidget* view, QWidget* host) {
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(view);
  view->setAutoFillBackground(false);  // setWidget turns it on; the view lies on the panel's colour
  area->setMaximumHeight(host->height() * 8 / 10 - 64);
  area->setMinimumHeight(std::min(360, area->maximumHeight()));
  return area;
}

}  // namespace

DialogFrame* openAssistantDialog(const QString& button, AppSession& session, QWidget* host) {
  DialogFrame* frame = nullptr;
  if (button == QStringLiteral("AI Assistant")) {
    frame = new DialogFrame(QStringLiteral("Voltwick Assistant"), host, AssistantChat::WIDTH);
    auto* chat = new AssistantChat(session);
    frame->body()->addWidget(chat);
    // The question field comes first, so a learner can type as soon as the chat opens.
    QWidget::setTabOrder(frame->closeButton(), chat->input());
    QWidget::setTabOrder(chat->input(), chat->sendButton());
    QWidget::setTabOrder(chat->sendButton(), chat->clearButton());
    frame->panel()->setFixedHeight(AssistantChat::HEIGHT);
  } else if (button == QStringLiteral("Live Narration")) {
    frame = new DialogFrame(QStringLiteral("Live Narration"), host, LiveNarrationPanel::WIDTH);
    frame->body()->addWidget(new LiveNarrationPanel(session));
  } else if (button == QStringLiteral("Challenge")) {
    frame = new DialogFrame(QStringLiteral("AI Challenge"), host, ChallengePanel::WIDTH);
    frame->body()->addWidget(scrolling(new ChallengePanel(session), host));
    QObject::connect(frame, &DialogFrame::closed, frame, [&session] { session.assistant().closeChallengeDialog(); });
  } else if (button == QStringLiteral("Import from Photo")) {
    frame = new DialogFrame(QStringLiteral("Import from Photo"), host, PhotoImportPanel::WIDTH);
    frame->body()->addWidget(scrolling(new PhotoImportPanel(session), host));
    QObject::connect(frame, &DialogFrame::closed, frame, [&session] { session.assistant().closePhotoDialog(); });
  }
  return frame;
}
