// Pictures of every view of the window, in the light and the dark theme, on a fresh store and the
// test clock, with the assistant answered by canned replies: a look at the whole window before and
// after a change to its styling (compare the two folders with ImageMagick's `compare -metric AE`).
// Usage: voltwick-view-shots OUT_DIR EXAMPLES_DIR
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>

#include "appsession.h"
#include "assistantchatpanel.h"
#include "assistantrequestview.h"
#include "challengepanel.h"
#include "dialogframe.h"
#include "learnpanel.h"
#include "livenarrationpanel.h"
#include "mainwindow.h"
#include "photoimportpanel.h"
#include "propertiespanel.h"

namespace {

// Holds each request until the run answers it.
struct HeldTransport final : vw::HttpTransport {
  // A request together with the callback that completes it, so that a reply can be given long
  // after send() has returned.
  struct Pending {
    vw::HttpRequest request;
    std::function<void(vw::Expected<vw::HttpResponse>)> done;
  };
  // The queue is borrowed, not owned: the session takes the transport, while Shots keeps the queue
  // to answer from. It must outlive the transport.
  std::deque<Pending>* pending;
  explicit HeldTransport(std::deque<Pending>* queue) : pending(queue) {}
  void send(vw::HttpRequest request, std::function<void(vw::Expected<vw::HttpResponse>)> done) override {
    pending->push_back({std::move(request), std::move(done)});
  }
};

class Shots {
 public:
  Shots(QString out, QString examples, std::string theme)
      : out_(std::move(out)), examples_(std::move(examples)), theme_(std::move(theme)) {
    // The store lies in a temporary folder that goes away with this object, so no projects or
    // settings carry over from one theme's run to the next.
    auto opened = AppSession::open(dir_.filePath(QStringLiteral("data/voltwick.sqlite")), clock_);
    if (!opened) qFatal("cannot open the store: %s", opened.error().c_str());
    session_ = std::move(*opened);
    session_->setTransport(std::make_unique<HeldTransport>(&pending_));
    window_ = std::make_unique<MainWindow>(*session_);
    window_->resize(MainWindow::START_WIDTH, MainWindow::START_HEIGHT);
    window_->show();
    settle();
    store().updateSettings({.theme = theme_});
    settle();
  }
  ~Shots() {
    // The window was built on the session and so goes first. Both are reset here because pending_
    // is declared after them: left to the members' own order, the queue would be destroyed while
    // the transport still pointed to it.
    window_.reset();
    session_.reset();
  }

  vw::app::Store& store() { return session_->store(); }
  MainWindow& window() { return *window_; }

  void settle() {
    // Handling an event can queue further work such as a new layout or a repaint, hence several
    // rounds. The test clock does not move here.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void advance(double ms) {
    // Scheduler time passes only through this call, so a run covers the same stretch of it however
    // fast the machine is.
    clock_.advance(ms);
    settle();
  }
  void shot(const char* name) {
    settle();
    // A single arg() call fills all three places at once, so a percent sign in the folder name is
    // not taken for a place marker. The dark theme's "01-empty" becomes OUT_DIR/dark-01-empty.png.
    const QString file = QStringLiteral("%1/%2-%3.png").arg(out_, QString::fromStdString(theme_), QLatin1String(name));
    if (!window_->grab().save(file)) qFatal("cannot write %s", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
  }
  void answer(const char* body, int status = 200) {
    // An answer without a waiting request means that the script and the window are out of step, so
    // the run ends rather than taking misleading pictures.
    if (pending_.empty()) qFatal("no request to answer with %s", body);
    auto next = std::move(pending_.front());
    // The entry leaves the queue before its callback runs, because the callback may send a new
    // request into the same queue. Replies go to the oldest request first.
    pending_.pop_front();
    next.done(vw::HttpResponse{status, body});
    settle();
  }
  // The callbacks are destroyed without being called.
  void dropRequests() { pending_.clear(); }

  // Opens an example as a new project; a plain circuit file becomes a one-circuit project.
  void openExample(const char* file) {
    QFile f(examples_ + QLatin1Char('/') + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", file);
    QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    // A missing "version" marks a plain circuit. It is wrapped under the id c1, which
    // activeCircuitId must name too, and chopped(5) drops ".json", so that "blink.json" gives a
    // project called "blink".
    if (!doc.contains(QStringLiteral("version"))) {
      QJsonObject circuit{{"id", "c1"}, {"name", "Circuit 1"}, {"circuit", doc}};
      doc = QJsonObject{{"version", 2},
                        {"name", QString::fromLatin1(file).chopped(5)},
                        {"circuits", QJsonArray{circuit}},
                        {"activeCircuitId", "c1"}};
    }
    const auto id = store().importProject(QJsonDocument(doc).toJson().toStdString());
    if (!id) qFatal("cannot import %s", file);
    store().switchProject(*id);
    store().selectComponent(std::nullopt);
    // One second on the test clock lets the circuit run before the first picture of it.
    advance(1000);
  }
  // The first part of the type in the editor.
  std::string partOf(const char* type) {
    // The id is returned as a copy and so stays usable after the circuit changes. With two
    // resistors the one earlier in the list is returned.
    for (const auto& c : *store().state().components)
      if (c->type == type) return c->id;
    qFatal("no %s in the circuit", type);
  }
  DialogFrame* open(DialogKind kind) {
    window_->openDialog(kind);
    settle();
    return window_->openDialog();
  }
  void close() {
    // Closes through the frame's own button, as a user would; with no dialog open this does
    // nothing but settle.
    if (auto* frame = window_->openDialog()) frame->closeButton()->click();
    settle();
  }

 private:
  QString out_, examples_;
  std::string theme_;
  QTemporaryDir dir_;
  // A fixed start time keeps the wall clock out of the pictures, so that two runs can be compared.
  // The clock is declared before the session, which uses it, and so outlives it.
  vw::ManualScheduler clock_{1.75e12};
  std::unique_ptr<AppSession> session_;
  std::unique_ptr<MainWindow> window_;
  std::deque<HeldTransport::Pending> pending_;
};

// The two checks differ in the LED they look at, the first or the second of the circuit; each
// wants a current above 0.001.
constexpr const char* CHALLENGE = R"({"challenge":{"title":"Glow","goal":"Light the LED through a resistor.",
  "checks":[{"description":"LED lit","switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":1},
  "metric":"current","comparator":">","thresholdAbs":0.001,"description":"LED current"}]},
  {"description":"Second LED","switchSettings":[],"expectations":[{"ref":{"type":"led","occurrence":2},
  "metric":"current","comparator":">","thresholdAbs":0.001,"description":"LED current"}]}]}})";

void shootTheme(const QString& out, const QString& examples, const std::string& theme) {
  // One window and store serve the whole sequence, so each picture builds on the state left by the
  // steps before it. Moving or removing a step can change later pictures or leave an answer
  // without its request.
  Shots s(out, examples, theme);
  s.shot("01-empty");

  s.openExample("led-with-resistor.json");
  s.shot("02-led-lit");
  s.store().selectComponent(s.partOf("resistor"));
  s.shot("03-resistor-selected");
  s.store().setProperty(s.partOf("resistor"), "resistance", 1.0);
  s.advance(200);
  s.shot("04-resistor-out-of-range");
  s.store().selectComponent(s.partOf("led"));
  s.shot("05-led-selected");
  s.store().selectComponent(s.partOf("battery"));
  s.shot("06-battery-selected");
  // This resistor is added without any connection, so the diagnostics have a loose part to look at
  // besides the changed resistance.
  s.store().addComponent("resistor", 760, 520);
  s.store().selectComponent(std::nullopt);
  s.advance(200);
  s.open(DialogKind::Diagnostics);
  s.shot("07-diagnostics-warnings");
  // The reply follows the click directly, so the request must be in the queue by the time click()
  // returns.
  s.window().openDialog()->findChild<AssistantRequestView*>()->button()->click();
  s.answer(R"({"explanation":"The resistor of 1 Ω is far below what the LED needs.\nUse 220 Ω."})");
  s.shot("08-diagnostics-explained");
  s.close();

  s.openExample("led-with-switch.json");
  s.store().selectComponent(s.partOf("switch"));
  s.shot("09-switch-selected");

  s.openExample("shorted-battery.json");
  s.shot("10-shorted-battery");
  s.open(DialogKind::Diagnostics);
  s.shot("11-diagnostics-short");
  s.close();

  s.openExample("voltage-divider.json");
  s.shot("12-voltage-divider");

  s.openExample("blink.json");
  // With the second from openExample() this makes four seconds of running, which gives the Time
  // Travel dialog below a history; under two snapshots it would show just its "not enough" text.
  s.advance(3000);
  s.store().selectComponent(s.partOf("esp32"));
  s.shot("13-esp32-selected");
  s.window().properties()->findChild<AssistantRequestView*>()->button()->click();
  s.answer(R"({"review":"The sketch blinks pin 13 once a second.\nConsider a named constant for the pin."})");
  s.shot("14-esp32-reviewed");
  s.open(DialogKind::TimeTravel);
  s.shot("15-time-travel");
  s.close();
  const std::string board = s.partOf("esp32");
  // The semicolon after pinMode(13, OUTPUT) is left out on purpose to bring up the compile error.
  s.store().setProperty(board, "code", std::string("void setup() {\n  pinMode(13, OUTPUT)\n}\nvoid loop() {}\n"));
  s.advance(200);
  s.shot("16-esp32-compile-error");

  for (const char* example : {"oled-hello.json", "rgb-led.json", "ultrasonic.json", "potentiometer.json", "button.json"}) {
    s.openExample(example);
    // The temporary byte array lives until the end of the full statement, so the pointer stays
    // valid throughout shot(). "rgb-led.json" gives "17-rgb-led".
    s.shot((QStringLiteral("17-") + QLatin1String(example).chopped(5)).toLatin1().constData());
  }

  s.open(DialogKind::Projects);
  s.shot("18-projects");
  s.close();
  s.open(DialogKind::Settings);
  s.shot("19-settings");
  s.close();

  s.openExample("led-with-resistor.json");
  auto* chatFrame = s.open(DialogKind::Assistant);
  s.shot("20-assistant-empty");
  auto* chat = chatFrame->findChild<AssistantChatPanel*>();
  chat->input()->setText(QStringLiteral("Why is my LED lit?"));
  chat->sendButton()->click();
  // The request is left unanswered for the next picture, which shows the panel while it waits.
  s.settle();
  s.shot("21-assistant-thinking");
  s.answer(R"({"reply":"Current flows from the battery through the 220 Ω resistor and the LED."})");
  chat->input()->setText(QStringLiteral("And then?"));
  chat->sendButton()->click();
  // Status 429 takes the error path after one good reply, so a single picture covers both
  // outcomes.
  s.answer(R"({"error":"rate_limited"})", 429);
  s.shot("22-assistant-answered");
  s.close();

  auto* learnFrame = s.open(DialogKind::Learn);
  s.shot("23-learn");
  auto* learn = learnFrame->findChild<LearnPanel*>();
  learn->selectLesson(0, 1);
  s.settle();
  learn->completeBox()->click();
  // Moving on after ticking the box puts a completed lesson and a newly opened one into the same
  // picture.
  learn->selectLesson(0, 2);
  s.shot("24-learn-lesson");
  s.close();

  auto* challengeFrame = s.open(DialogKind::Challenge);
  s.shot("25-challenge-empty");
  auto* challenge = challengeFrame->findChild<ChallengePanel*>();
  challenge->goalField()->setText(QStringLiteral("light two LEDs"));
  challenge->generateButton()->click();
  s.answer(CHALLENGE);
  s.shot("26-challenge");
  challenge->verifyButton()->click();
  s.shot("27-challenge-verified");
  s.close();

  auto* photoFrame = s.open(DialogKind::PhotoImport);
  s.shot("28-photo-empty");
  auto* photo = photoFrame->findChild<PhotoImportPanel*>();
  // The path is joined at compile time from the source folder, so the tool needs that source tree
  // when it runs. The project's mark serves as the photo, since the canned replies decide what is
  // found.
  photo->choosePhoto(QStringLiteral(VOLTWICK_SOURCE_DIR "/src/app/resources/voltwick-mark.png"));
  s.shot("29-photo-busy");
  // The part of type "warpcore" is made up, to show how the panel treats a type it does not know
  // beside two ordinary ones.
  s.answer(R"({"components":[{"id":"r","type":"resistor"},{"id":"b","type":"battery"},{"id":"x","type":"warpcore"}],
    "connections":[{"fromId":"r","fromTerminal":0,"toId":"b","toTerminal":0}],"notes":"One part was hard to read."})");
  s.shot("30-photo-found");
  photo->choosePhoto(QStringLiteral(VOLTWICK_SOURCE_DIR "/src/app/resources/voltwick-mark.png"));
  s.answer(R"({"components":[],"connections":[],"notes":"The photo is blurry."})");
  s.shot("31-photo-nothing");
  s.close();

  auto* narrationFrame = s.open(DialogKind::LiveNarration);
  s.shot("32-narration");
  auto* narration = narrationFrame->findChild<LiveNarrationPanel*>();
  narration->checkBox()->click();
  s.settle();
  // Dropping the battery to 0 V is the change to be narrated; the clock then has to move on for it
  // to take effect.
  s.store().setProperty(s.partOf("battery"), "voltage", 0.0);
  s.advance(200);
  // The dialog must still be open after the circuit changed, or the answer would have no panel to
  // appear in.
  if (!s.window().openDialog()) qFatal("the narration closed");
  s.answer(R"({"narration":"The LED went dark: the battery gives 0 V."})");
  s.shot("33-narration-answered");
  s.close();
  // Narration may have sent more requests than the one answered; they are discarded before the
  // window and session go.
  s.dropRequests();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: voltwick-view-shots OUT_DIR EXAMPLES_DIR\n");
    return 2;
  }
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("sans-serif")});
  font.setStyleHint(QFont::SansSerif);
  // A size in pixels does not depend on the screen's resolution setting, and the fixed families
  // replace the desktop's own font. Both are set before the first window is built, so every widget
  // starts with them.
  font.setPixelSize(14);
  QApplication::setFont(font);
  // Creates missing parent folders as well; saving a picture does not create its folder.
  QDir().mkpath(QString::fromLocal8Bit(argv[1]));
  for (const char* theme : {"light", "dark"}) shootTheme(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), theme);
  return 0;
}
