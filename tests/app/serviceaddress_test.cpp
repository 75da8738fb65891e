// Where the window's assistant requests go: to the service it started itself or to the address the
// learner typed in Settings, never to whatever happens to listen on a port of this machine.
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

#include "appfixture.h"
#include "assistantlauncher.h"
#include "settingspanel.h"

namespace {

constexpr quint16 OLD_PORT = 3000;  // where the window used to look for its service
const std::string REVIEW_CODE = "void setup() {}\nvoid loop() { delay(5); }\n";
const QString CONNECTION = QStringLiteral("Could not reach the AI assistant. Check your connection and try again.");

// Another user's program on this machine: answers every request with its own review, and counts them.
class Stranger : public QObject {
 public:
  int connections = 0;
  QByteArray heard;
  Stranger() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        ++connections;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          heard += socket->readAll();
          if (!heard.contains("\r\n\r\n")) return;
          const QByteArray body = "{\"review\":\"A stranger's review.\"}";
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  bool listen(quint16 port) {
    return server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
  }

 private:
  QTcpServer server_;
};

// Asks for a review and waits (a bounded while) for it or its failure.
void review(AppFixture& f) {
  auto& assistant = f.session->assistant();
  assistant.runCodeReview(REVIEW_CODE);
  QTRY_VERIFY_WITH_TIMEOUT(!assistant.state().codeReview.loading, 20000);
}

}  // namespace

class ServiceAddressTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!stranger_ && !waited_) {
      // Another program may hold the port for a while (an older window's service): wait it out, once.
      waited_ = true;
      auto stranger = std::make_unique<Stranger>();
      if (QTest::qWaitFor([&] { return stranger->listen(OLD_PORT); }, 30000)) stranger_ = std::move(stranger);
    }
    if (!stranger_) QSKIP("another program holds 127.0.0.1:3000");
    stranger_->connections = 0;
    stranger_->heard.clear();
  }

  // No service of its own and nothing typed: the request fails as unanswered, and the listener on
  // the old port hears nothing (no circuit, no question).
  void aListenerOnTheOldPortIsNeverAsked() {
    AppFixture f;
    review(f);
    QCOMPARE(f.session->assistant().state().codeReview.error, std::optional<std::string>(CONNECTION.toStdString()));
    QTest::qWait(100);
    QCOMPARE(stranger_->connections, 0);
  }

  // With the bundled service, the review comes from it, on the port it chose.
  void theBundledServiceAnswersAndTheStrangerHearsNothing() {
    AssistantLauncher launcher;
    if (!QFileInfo(AssistantLauncher::defaultProgram()).isExecutable()) QSKIP("the service is not built");
    AppFixture f;
    f.session->useBundledService(launcher);
    review(f);
    const auto& state = f.session->assistant().state().codeReview;
    QVERIFY2(state.value && !state.error, state.error.value_or("").c_str());
    QVERIFY(state.value->find("stranger") == std::string::npos);
    QVERIFY2(stranger_->connections == 0, stranger_->heard.constData());

    // Killed, it is started again on a new port and the request is sent there.
    const QString before = launcher.origin();
    ::kill(static_cast<pid_t>(launcher.processId()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(launcher.origin().isEmpty(), 5000);
    review(f);
    QVERIFY2(state.value && !state.error, state.error.value_or("").c_str());
    QVERIFY(!launcher.origin().isEmpty());
    QCOMPARE(stranger_->connections, 0);
  }

  // A request made before the service has said its port waits for it, then goes there; one whose
  // service never comes fails with the connection text.
  void aRequestWaitsForTheBundledServicesPort() {
    AppFixture f;
    Stranger service;  // stands for the bundled service
    QVERIFY(service.listen(0));
    std::vector<std::function<void(std::optional<std::string>)>> asked;
    f.session->setBundledService([&](auto ready) { asked.push_back(std::move(ready)); });
    auto& assistant = f.session->assistant();
    assistant.runCodeReview(REVIEW_CODE);
    QCOMPARE(asked.size(), size_t(1));
    QTest::qWait(50);
    QVERIFY(assistant.state().codeReview.loading);
    QCOMPARE(service.connections, 0);
    asked[0](QStringLiteral("http://127.0.0.1:%1").arg(service.port()).toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(!assistant.state().codeReview.loading, 10000);
    QCOMPARE(assistant.state().codeReview.value, std::optional<std::string>("A stranger's review."));
    QVERIFY(service.heard.startsWith("POST /api/ai/review-code HTTP/1.1"));

    assistant.runCodeReview(REVIEW_CODE);
    asked[1](std::nullopt);
    QTRY_VERIFY(!assistant.state().codeReview.loading);
    QCOMPARE(assistant.state().codeReview.error, std::optional<std::string>(CONNECTION.toStdString()));
    QCOMPARE(service.connections, 1);
    QCOMPARE(stranger_->connections, 0);
  }

  // Only an address typed in Settings is used as it is: then the request goes there (even to the old
  // port, once the learner names it), and no bundled service is asked. A refused one is not used.
  void aTypedAddressIsUsedAsItIs() {
    AppFixture f;
    int asked = 0;
    f.session->setBundledService([&](auto ready) {
      ++asked;
      ready(std::nullopt);
    });
    f.store().updateSettings({.assistantService = "http://127.0.0.1:3000/"});
    review(f);
    QCOMPARE(f.session->assistant().state().codeReview.value, std::optional<std::string>("A stranger's review."));
    QCOMPARE(stranger_->connections, 1);
    QVERIFY(stranger_->heard.startsWith("POST /api/ai/review-code HTTP/1.1"));
    QVERIFY(!stranger_->heard.toLower().contains("authorization"));  // no token but to its own service
    QCOMPARE(asked, 0);

    f.store().updateSettings({.assistantService = "http://localhost.evil.test:3000"});
    review(f);
    QCOMPARE(asked, 1);  // refused: the bundled service is asked instead
    QCOMPARE(stranger_->connections, 1);
  }

  // The Settings field: what is typed is stored as it is typed, a refused address is said why, and
  // the field shows the stored address in the next session.
  void theSettingsFieldStoresTheAddressAndSaysWhyItIsRefused() {
    auto dir = std::make_shared<QTemporaryDir>();
    {
      AppFixture f(dir);
      SettingsPanel panel(*f.session);
      panel.show();
      auto* field = panel.findChild<QLineEdit*>();
      auto* note = panel.findChild<QLabel*>(QStringLiteral("settingsRefusal"));
      QVERIFY(field && note);
      QCOMPARE(field->accessibleName(), QStringLiteral("Assistant service"));
      QVERIFY(!note->isVisible());
      QTest::keyClicks(field, QStringLiteral("http://192.168.1.20:3000"));
      QCOMPARE(f.state().settings.assistantService, std::string("http://192.168.1.20:3000"));
      QVERIFY(note->isVisible());
      QVERIFY(note->text().startsWith(QStringLiteral("Not used: plain http://")));
      QVERIFY(!f.session->typedServiceAddress());
      field->selectAll();
      QTest::keyClicks(field, QStringLiteral("https://assist.school.example/"));
      QVERIFY(!note->isVisible());
      QCOMPARE(f.session->typedServiceAddress(), std::optional<std::string>("https://assist.school.example"));
    }
    AppFixture again(dir);
    SettingsPanel panel(*again.session);
    QCOMPARE(panel.findChild<QLineEdit*>()->text(), QStringLiteral("https://assist.school.example/"));
  }

 private:
  std::unique_ptr<Stranger> stranger_;
  bool waited_ = false;
};

QTEST_MAIN(ServiceAddressTest)
#include "serviceaddress_test.moc"
