// The assistant chat: the conversation as bubbles, the error line and the input row.
#include "assistantchatpanel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "appsession.h"
#include "assistantrequestview.h"
#include "assist/circuit_summary.h"
#include "assistviews.h"
#include "viewrefresh.h"

namespace {

// Shows the assistant's chat state and sends the user's questions back to the same store. Input
// goes one way: submit() and the Clear button only call the assistant and never touch the bubbles.
// The subscription then sees that the chat part of the state differs and notifies refresh_, whose
// callback refresh() throws the message rows away and builds them anew from the state.
// followNewest_ links that rebuild with the scroll bar, so the view stays at the end while the
// layout is still settling.
const QString HINT = QStringLiteral(
    "Ask about the circuit you’re building, why something isn’t working, or how a component works.");

QLabel* bubble(const vw::ChatMessage& message) {
  auto* l = new QLabel(qtext(message.content));
  l->setObjectName(QStringLiteral("bubble"));
  l->setWordWrap(true);
  // Message text stays literal: without this, QLabel would guess the format, and an answer
  // containing tags could be rendered as markup.
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setProperty("fromUser", message.role == "user");
  // The padding is a contents margin rather than style-sheet padding, which a wrapped label leaves
  // out of its height, cutting off the last lines.
  l->setContentsMargins(10, 6, 10, 6);
  return l;
}

}  // namespace

AssistantChatPanel::AssistantChatPanel(AppSession& session, QWidget* parent) : QWidget(parent), session_(session) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->addStretch(1);
  clear_ = new QPushButton(QStringLiteral("Clear"));
  clear_->setObjectName(QStringLiteral("chatClear"));
  connect(clear_, &QPushButton::clicked, this, [this] { session_.assistant().clearChat(); });
  top->addWidget(clear_);
  column->addLayout(top);

  area_ = new QScrollArea;
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setObjectName(QStringLiteral("chatArea"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("chatMessages"));
  messages_ = new QVBoxLayout(content);
  messages_->setContentsMargins(8, 8, 8, 8);
  messages_->setSpacing(8);
  area_->setWidget(content);
  column->addWidget(area_, 1);
  // The newest answer shows once the layout has given the bubbles their heights: the range grows
  // then, after the rebuild. Scrolling by hand lets go until the next rebuild.
  QScrollBar* bar = area_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    if (followNewest_) bar->setValue(max);
  });
  connect(bar, &QScrollBar::actionTriggered, this, [this] { followNewest_ = false; });

  error_ = assistErrorLine();
  column->addWidget(error_);

  auto* row = new QHBoxLayout;
  input_ = new QLineEdit;
  input_->setPlaceholderText(QStringLiteral("Ask a question…"));
  input_->setAccessibleName(QStringLiteral("Question"));
  connect(input_, &QLineEdit::textChanged, this, [this] { updateSendEnabled(); });
  connect(input_, &QLineEdit::returnPressed, this, [this] { submit(); });
  row->addWidget(input_, 1);
  send_ = new QPushButton(QStringLiteral("Send"));
  connect(send_, &QPushButton::clicked, this, [this] { submit(); });
  row->addWidget(send_);
  column->addLayout(row);

  // An answer about another circuit than the one shown is dropped and asked again while the chat shows.
  askAgainWhileShown(this, session_, vw::AssistantStore::CHAT_TOPIC, [this] {
    const vw::Circuit circuit = session_.store().state().circuit();
    session_.assistant().askChatAgain(vw::buildCircuitSummary(circuit), vw::boardSketchesOf(circuit));
  });
  refresh_ = new ViewRefresh(this, [this] { refresh(); });
  subscription_ = session_.assistant().container().subscribe([this](const auto& next, const auto& previous) {
    if (next.chat != previous.chat) refresh_->changed();
  });
  refresh_->rebuild();
}

int AssistantChatPanel::rebuildCount() const { return refresh_->count(); }

// A blank question, or one entered while an answer is pending, is ignored and stays in the field.
void AssistantChatPanel::submit() {
  const QString text = input_->text().trimmed();
  if (text.isEmpty() || session_.assistant().state().chat.loading) return;
  // Clearing emits textChanged, which disables Send through updateSendEnabled(); the question was
  // copied beforehand.
  input_->clear();
  const vw::Circuit& circuit = session_.store().state().circuit();
  session_.assistant().sendChatMessage(text.toStdString(), vw::buildCircuitSummary(circuit), vw::boardSketchesOf(circuit));
}

// Runs on each edit and after each rebuild, since the text and the loading flag change
// independently.
void AssistantChatPanel::updateSendEnabled() {
  send_->setEnabled(!session_.assistant().state().chat.loading && !input_->text().trimmed().isEmpty());
}

void AssistantChatPanel::refresh() {
  const auto& chat = session_.assistant().state().chat;
  // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
  // the end has no widget, and deleting null does nothing.
  while (auto* item = messages_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A viewport without a width yet falls back to 448 - 48 = 400, which gives a limit of 340.
  const int maxBubble = static_cast<int>((area_->viewport()->width() > 0 ? area_->viewport()->width() : WIDTH - 48) * 0.85);
  if (chat.value->empty()) messages_->addWidget(assistNote(HINT, NoteLook::ItalicStatus));
  for (const auto& message : *chat.value) {
    auto* b = bubble(message);
    // A bubble as wide as its text, up to the limit, so that the layout can give it the height of its lines.
    b->ensurePolished();
    // The 20 are the left and right margins of bubble(): with a limit of 340 the text wraps at
    // 320. The height is merely too large to constrain it.
    const QRect text = b->fontMetrics().boundingRect(QRect(0, 0, maxBubble - 20, 100000), Qt::TextWordWrap, b->text());
    // Text 100 wide gives a bubble of 122; text 320 wide would give 342 and is held at 340.
    b->setFixedWidth(std::min(maxBubble, text.width() + 22));
    // Must follow the width, as the number of wrapped lines depends on it.
    b->setFixedHeight(b->heightForWidth(b->width()));
    messages_->addWidget(b, 0, message.role == "user" ? Qt::AlignRight : Qt::AlignLeft);
  }
  if (chat.loading) {
    auto* thinking = assistNote(QStringLiteral("Thinking…"), NoteLook::ItalicStatus);
    thinking->setProperty("thinking", true);
    messages_->addWidget(thinking, 0, Qt::AlignLeft);
  }
  messages_->addStretch(1);
  showOptional(error_, chat.error);
  updateSendEnabled();
  followNewest_ = true;
  // Needed besides the rangeChanged handler, which stays silent when the rebuild leaves the range
  // as it was.
  area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->maximum());
}

// The object name keeps out the hint and the "Thinking…" note, which are labels too; the stretch
// yields a null widget, which the cast passes on as null.
QStringList AssistantChatPanel::bubbleTexts() const {
  QStringList texts;
  for (int i = 0; i < messages_->count(); ++i)
    if (auto* l = qobject_cast<QLabel*>(messages_->itemAt(i)->widget()); l && l->objectName() == QLatin1String("bubble"))
      texts << l->text();
  return texts;
}

bool AssistantChatPanel::thinkingShown() const {
  for (int i = 0; i < messages_->count(); ++i)
    if (auto* w = messages_->itemAt(i)->widget(); w && w->property("thinking").toBool()) return true;
  return false;
}
