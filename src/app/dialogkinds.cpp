// The dialogs opened from the toolbar, one row each: the button, the frame's title and width, and the body.
#include "dialogkinds.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "appsession.h"
#include "assistantchatpanel.h"
#include "challengepanel.h"
#include "diagnosticspanel.h"
#include "dialogframe.h"
#include "learnpanel.h"
#include "livenarrationpanel.h"
#include "photoimportpanel.h"
#include "projectspanel.h"
#include "settingspanel.h"
#include "timetravelpanel.h"

namespace {

void projects(DialogFrame& frame, AppSession& session, QWidget*) {
  auto* panel = new ProjectsPanel(session);
  // An opened project is shown at once: the dialog makes way for it.
  QObject::connect(panel, &ProjectsPanel::projectOpened, &frame, &DialogFrame::dismiss);
  frame.body()->addWidget(panel);
}

void settings(DialogFrame& frame, AppSession& session, QWidget*) { frame.body()->addWidget(new SettingsPanel(session)); }

void diagnostics(DialogFrame& frame, AppSession& session, QWidget*) {
  frame.body()->addWidget(new DiagnosticsPanel(session));
}

void assistant(DialogFrame& frame, AppSession& session, QWidget*) {
  auto* chat = new AssistantChatPanel(session);
  frame.body()->addWidget(chat);
  // The question field comes first, so a learner can type as soon as the chat opens.
  QWidget::setTabOrder(frame.closeButton(), chat->input());
  // Each call puts its second widget right after its first, so the chain is built from the front:
  // Close, input, send, clear.
  QWidget::setTabOrder(chat->input(), chat->sendButton());
  QWidget::setTabOrder(chat->sendButton(), chat->clearButton());
  // Makes the panel's minimum and maximum height equal, so the frame places it by this height and
  // not by the height of its content.
  frame.panel()->setFixedHeight(AssistantChatPanel::HEIGHT);
}

void learn(DialogFrame& frame, AppSession& session, QWidget*) {
  auto* lessons = new LearnPanel(session);
  frame.panel()->setFixedHeight(512);
  frame.body()->addWidget(lessons, 1);
  // The frame emits opened before it looks for the first control to focus, so the panel is already
  // reloaded by then.
  QObject::connect(&frame, &DialogFrame::opened, lessons, &LearnPanel::reload);
}

void timeTravel(DialogFrame& frame, AppSession& session, QWidget*) {
  frame.body()->addWidget(new TimeTravelPanel(session));
}

void challenge(DialogFrame& frame, AppSession& session, QWidget*) {
  frame.body()->addWidget(new ChallengePanel(session));
  // closed is emitted only when a visible frame is dismissed. The lambda keeps a reference, so the
  // session must outlive the frame.
  QObject::connect(&frame, &DialogFrame::closed, &frame, [&session] { session.assistant().closeChallengeDialog(); });
}

void photoImport(DialogFrame& frame, AppSession& session, QWidget*) {
  frame.body()->addWidget(new PhotoImportPanel(session));
  QObject::connect(&frame, &DialogFrame::opened, &frame, [&session] { session.assistant().checkPhotoCapability(); });
  QObject::connect(&frame, &DialogFrame::closed, &frame, [&session] { session.assistant().closePhotoDialog(); });
}

void liveNarration(DialogFrame& frame, AppSession& session, QWidget*) {
  frame.body()->addWidget(new LiveNarrationPanel(session));
}

}  // namespace

// The size is written here and in the header, and both must change with a new row. With too few
// rows the array still compiles, but its tail is filled with zeroed rows whose texts and builder
// are null.
const std::array<DialogSpec, 9> DIALOGS = {{
    {DialogKind::Projects, "My Projects", "My Projects", 448, true, projects},
    {DialogKind::Settings, "Settings", "Settings", 384, false, settings},
    {DialogKind::Diagnostics, "Diagnostics", "Diagnostics", 448, true, diagnostics},
    {DialogKind::Assistant, "AI Assistant", "Voltwick Assistant", AssistantChatPanel::WIDTH, false, assistant},
    {DialogKind::Learn, "Learn", "Learn Voltwick", 640, false, learn},
    {DialogKind::TimeTravel, "Time Travel", "Time Travel", 448, false, timeTravel},
    {DialogKind::Challenge, "Challenge", "AI Challenge", ChallengePanel::WIDTH, false, challenge},
    {DialogKind::PhotoImport, "Import from Photo", "Import from Photo", PhotoImportPanel::WIDTH, false, photoImport},
    {DialogKind::LiveNarration, "Live Narration", "Live Narration", LiveNarrationPanel::WIDTH, false, liveNarration},
}};

// The search result is dereferenced at once, so each DialogKind needs its row in DIALOGS.
const DialogSpec& dialogSpec(DialogKind kind) {
  return *std::find_if(DIALOGS.begin(), DIALOGS.end(), [kind](const DialogSpec& d) { return d.kind == kind; });
}
