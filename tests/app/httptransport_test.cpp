// The Qt Network transport: its URL scope, redirects held to it, bodies sent and received.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <optional>

#include "qthttptransport.h"

#ifdef VOLTWICK_TEST_WITH_SERVICE
#include <httplib.h>

#include "assistant_server.h"
#endif

namespace {

// A one-request-at-a-time HTTP server on the loopback address that records what it was sent and
// answers with whatever the test gives it.
class LoopbackServer : public QObject {
 public:
  std::function<QByteArray(const QByteArray& head)> answer;
  QList<QByteArray> heads;   // request line and headers
  QList<QByteArray> bodies;  // the bytes after them
  bool hold = false;         // keep the connection open after answering

  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  void serve(QTcpSocket* socket) {
    QByteArray& pending = buffers_[socket];
    pending += socket->readAll();
    const int end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = pending.left(end);
    qsizetype length = 0;
    for (const auto& line : head.split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    if (pending.size() < end + 4 + length) return;
    heads << head;
    bodies << pending.mid(end + 4, length);
    buffers_.remove(socket);
    socket->write(answer(head));
    if (!hold) socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

QByteArray reply(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extra = {}) {
  return "HTTP/1.1 " + statusLine + "\r\n" + extra + "Content-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Sends one request and waits (a bounded while) for its answer.
std::optional<vw::Expected<vw::HttpResponse>> exchange(QtHttpTransport& transport, vw::HttpRequest request) {
  std::optional<vw::Expected<vw::HttpResponse>> result;
  transport.send(std::move(request), [&](vw::Expected<vw::HttpResponse> r) { result = std::move(r); });
  (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
  return result;
}

}  // namespace

class HttpTransportTest : public QObject {
  Q_OBJECT

 private slots:
  // The scope is what the window sets for a request: here an HTTPS origin and a loopback one.
  void scopeAdmitsItsOriginsOnly_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("hosted origin, a path under it") << "https://assistant.voltwick.app/api/ai/chat" << true;
    QTest::newRow("hosted origin, explicit port 443") << "https://assistant.voltwick.app:443/api" << true;
    QTest::newRow("hosted origin over plain HTTP") << "http://assistant.voltwick.app/api/ai/chat" << false;
    QTest::newRow("hosted origin, another port") << "https://assistant.voltwick.app:8443/api" << false;
    QTest::newRow("another origin") << "https://evil.test/api/ai/chat" << false;
    QTest::newRow("a subdomain of the hosted origin") << "https://x.assistant.voltwick.app/api" << false;
    QTest::newRow("local origin") << "http://127.0.0.1:3000/api/ai/chat" << true;
    QTest::newRow("local origin, no path") << "http://127.0.0.1:3000" << true;
    QTest::newRow("local origin over HTTPS") << "https://127.0.0.1:3000/api" << false;
    QTest::newRow("local port 3001") << "http://127.0.0.1:3001/api/ai/chat" << false;
    QTest::newRow("local, default port") << "http://127.0.0.1/api" << false;
    QTest::newRow("another loopback address") << "http://127.0.0.2:3000/api" << false;
    QTest::newRow("userinfo hides the host") << "http://127.0.0.1:3000@evil.test/" << false;
    QTest::newRow("userinfo before the local origin") << "http://evil.test@127.0.0.1:3000/api" << false;
    QTest::newRow("userinfo before the hosted origin") << "https://a:b@assistant.voltwick.app/api" << false;
    QTest::newRow("another scheme") << "ftp://127.0.0.1:3000/api" << false;
    QTest::newRow("relative") << "/api/ai/chat" << false;
    QTest::newRow("not a URL") << "http://[::1" << false;
  }
  void scopeAdmitsItsOriginsOnly() {
    QFETCH(QString, url);
    QFETCH(bool, admitted);
    const QStringList origins{QStringLiteral("https://assistant.voltwick.app"), QStringLiteral("http://127.0.0.1:3000")};
    QCOMPARE(isInHttpScope(QUrl(url, QUrl::StrictMode), origins), admitted);
  }

  void aTransportWithNoScopeAdmitsNothing() {
    LoopbackServer server;
    server.answer = [](const QByteArray&) { return reply("200 OK", "{}"); };
    QtHttpTransport transport;
    auto result = exchange(transport, {"POST", (server.origin() + "/api/ai/chat").toStdString(), {}, std::string("{}")});
    QVERIFY(result && !result->ok());
    QVERIFY(server.heads.isEmpty());
  }

  // What a learner may type as the assistant service's address: HTTPS anywhere, plain HTTP only to
  // this machine; the address used is the one typed, without a trailing slash.
  void aTypedServiceAddressIsUsedOnlyWhenSafe_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("baseUrl");
    using V = ServiceAddress::Verdict;
    const auto row = [](const char* name, const char* typed, V verdict, const char* base = "") {
      QTest::newRow(name) << QString::fromUtf8(typed) << static_cast<int>(verdict) << QString::fromUtf8(base);
    };
    row("empty: the bundled service", "", V::Bundled);
    row("blank: the bundled service", "   ", V::Bundled);
    row("HTTPS", "https://assist.school.example", V::Used, "https://assist.school.example");
    row("HTTPS, a trailing slash", "https://assist.school.example/", V::Used, "https://assist.school.example");
    row("HTTPS with a port and a path", "https://assist.school.example:8443/voltwick/", V::Used,
        "https://assist.school.example:8443/voltwick");
    row("HTTPS, spaces around", "  https://assist.school.example  ", V::Used, "https://assist.school.example");
    row("HTTP on 127.0.0.1", "http://127.0.0.1:8077", V::Used, "http://127.0.0.1:8077");
    row("HTTP on another 127/8 address", "http://127.45.6.7:8077", V::Used, "http://127.45.6.7:8077");
    row("HTTP on localhost", "http://localhost:8077", V::Used, "http://localhost:8077");
    row("HTTP on LOCALHOST", "HTTP://LOCALHOST:8077", V::Used, "http://localhost:8077");
    row("HTTP on [::1]", "http://[::1]:8077", V::Used, "http://[::1]:8077");
    row("HTTP to another machine", "http://192.168.1.20:3000", V::PlainHttpElsewhere);
    row("HTTP to a name", "http://assist.school.example", V::PlainHttpElsewhere);
    row("HTTP to a name beginning localhost", "http://localhost.evil.test:8077", V::PlainHttpElsewhere);
    row("HTTP to a name beginning 127.", "http://127.0.0.1.evil.test:8077", V::PlainHttpElsewhere);
    row("HTTP on every address", "http://0.0.0.0:3000", V::PlainHttpElsewhere);
    row("HTTP on 128.0.0.1", "http://128.0.0.1:3000", V::PlainHttpElsewhere);
    row("HTTP on another IPv6 address", "http://[fe80::1]:3000", V::PlainHttpElsewhere);
    row("a user name hides the host", "http://127.0.0.1:3000@evil.test/", V::Credentials);
    row("a user name before a loopback host", "http://evil@127.0.0.1:3000", V::Credentials);
    row("a password", "https://a:b@assist.school.example", V::Credentials);
    row("an empty user name", "https://@assist.school.example", V::Credentials);
    row("a query", "https://assist.school.example/?key=1", V::QueryOrFragment);
    row("a fragment", "https://assist.school.example/#x", V::QueryOrFragment);
    row("another scheme", "ftp://assist.school.example", V::OtherScheme);
    row("a file", "file:///etc/passwd", V::NotAnAddress);
    row("no scheme", "assist.school.example", V::NotAnAddress);
    row("a host and port alone", "127.0.0.1:3000", V::NotAnAddress);
    row("an unclosed IPv6 host", "http://[::1", V::NotAnAddress);
    row("a port out of range", "https://assist.school.example:70000", V::NotAnAddress);
  }
  void aTypedServiceAddressIsUsedOnlyWhenSafe() {
    QFETCH(QString, typed);
    QFETCH(int, verdict);
    QFETCH(QString, baseUrl);
    const ServiceAddress address = checkServiceAddress(typed);
    QCOMPARE(static_cast<int>(address.verdict), verdict);
    QCOMPARE(address.baseUrl, baseUrl);
  }

  void aUrlOutsideTheScopeFailsLaterWithoutTraffic() {
    LoopbackServer server;  // in scope of nothing: its port is not the transport's
    server.answer = [](const QByteArray&) { return reply("200 OK", "{}"); };
    QtHttpTransport transport({QStringLiteral("http://127.0.0.1:3000")});
    bool called = false;
    std::optional<vw::Expected<vw::HttpResponse>> result;
    transport.send({"POST", (server.origin() + "/api/ai/chat").toStdString(), {}, std::string("{}")}, [&](auto r) {
      called = true;
      result = std::move(r);
    });
    QVERIFY(!called);  // never inside send
    QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
    QVERIFY(!result->ok());
    QVERIFY(server.heads.isEmpty());
  }

  void aBodyIsSentAndTheWholeReplyComesBack() {
    LoopbackServer server;
    server.answer = [](const QByteArray&) { return reply("201 Created", QByteArray("{\"reply\":\"ok\"}\n").repeated(300)); };
    QtHttpTransport transport({server.origin()});
    auto result = exchange(transport, {"POST", (server.origin() + "/api/ai/chat").toStdString(),
                                       {{"Content-Type", "application/json"}}, std::string("{\"a\":1}")});
    QVERIFY(result && result->ok());
    QCOMPARE((*result)->status, 201);
    QCOMPARE(QByteArray::fromStdString((*result)->body), QByteArray("{\"reply\":\"ok\"}\n").repeated(300));
    QCOMPARE(server.bodies.value(0), QByteArray("{\"a\":1}"));
    QVERIFY(server.heads.value(0).startsWith("POST /api/ai/chat HTTP/1.1"));
    QVERIFY(server.heads.value(0).toLower().contains("content-type: application/json"));
    // Nothing that would make the service take it for a web page's request.
    QVERIFY(!server.heads.value(0).toLower().contains("\norigin:"));
  }

  void aReplyThatNeverEndsFailsAfterTheTimeOut() {
    LoopbackServer server;
    server.hold = true;
    server.answer = [](const QByteArray&) { return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"rep"); };
    QtHttpTransport transport({server.origin()});
    transport.setTimeoutMs(300);
    auto result = exchange(transport, {"POST", (server.origin() + "/api/ai/chat").toStdString(), {}, std::string("{}")});
    QVERIFY(result);
    QVERIFY(!result->ok());
    const vw::ApiResult<vw::Json> decoded = vw::decodeReply(*result);
    QVERIFY(!decoded.ok() && !vw::asApiError(decoded.error()));  // shown as the connection text
  }

#ifdef VOLTWICK_TEST_WITH_SERVICE
  // The window's own requests, through this transport, against the hardened service: every
  // endpoint passes its checks, and another local program's flood does not cost the window them.
  void theServiceAnswersTheWindowAfterAnotherProgramsFlood() {
    const QByteArray token(48, 'w');
    vw::service::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.ratePerMinute = 1;
    options.burst = 6;
    options.sessionToken = token.toStdString();
    vw::service::AssistantServer service(options);
    QVERIFY(service.bind().ok());
    service.start();
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
    httplib::Client other("127.0.0.1", service.port());
    const std::string narrate = R"({"events": [], "circuitSummary": ""})";
    for (int i = 0; i < 6; ++i) QCOMPARE(other.Post("/api/ai/narrate", narrate, "application/json")->status, 200);
    QCOMPARE(other.Post("/api/ai/narrate", narrate, "application/json")->status, 429);

    setAssistantToken(origin, token);
    QtHttpTransport transport({origin});
    const vw::ApiClient client{transport, origin.toStdString()};
    const std::string summary = "1 component(s):\n- Battery (id b), value: 5 V, terminals on nodes: n0, n1";
    const std::vector<std::pair<std::string_view, vw::Json>> requests = {
        {vw::CHAT_PATH, vw::Json{{"messages", vw::Json::array({vw::Json{{"role", "user"}, {"content", "hi"}}})}, {"circuitSummary", summary}}},
        {vw::DIAGNOSE_PATH, vw::Json{{"circuitSummary", summary}, {"findings", vw::Json::array()}}},
        {vw::REVIEW_CODE_PATH, vw::Json{{"code", "void setup() {}\nvoid loop() { delay(5); }\n"}}},
        {vw::NARRATE_PATH, vw::Json{{"events", vw::Json::array({"LED (l) turned on."})}, {"circuitSummary", summary}}},
        {vw::GENERATE_CHALLENGE_PATH, vw::Json{{"goal", "light an LED"}, {"circuitSummary", summary}}},
        {vw::RECONSTRUCT_CIRCUIT_PATH, vw::Json{{"imageDataUrl", "data:image/png;base64,AAAA"}}},
    };
    for (const auto& [path, body] : requests) {
      std::optional<vw::ApiResult<vw::Json>> result;
      vw::ApiRequestOptions request;
      request.body = vw::dumpJson(body);
      vw::apiRequest(client, path, request, [&](vw::ApiResult<vw::Json> r) { result = std::move(r); });
      QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
      if (path == vw::RECONSTRUCT_CIRCUIT_PATH) {
        // Read and checked: only the want of a vision model stops it.
        QVERIFY(!result->ok());
        QCOMPARE(vw::asApiError(result->error())->code, std::string("ai_unavailable"));
      } else {
        QVERIFY2(result->ok(), std::string(path).c_str());
      }
    }
    setAssistantToken({}, {});
    service.stop();
  }
#endif

  void anEmptyBodySendsNoBody_data() {
    QTest::addColumn<bool>("emptyText");
    QTest::newRow("no body") << false;
    QTest::newRow("an empty text") << true;
  }
  void anEmptyBodySendsNoBody() {
    QFETCH(bool, emptyText);
    LoopbackServer server;
    server.answer = [](const QByteArray&) { return reply("200 OK", "{}"); };
    QtHttpTransport transport({server.origin()});
    vw::HttpRequest request{"POST", (server.origin() + "/x").toStdString(), {}, std::nullopt};
    if (emptyText) request.body = std::string();
    auto result = exchange(transport, request);
    QVERIFY(result && result->ok());
    QCOMPARE(server.bodies.value(0), QByteArray());
    const QByteArray head = server.heads.value(0).toLower();
    QVERIFY(!head.contains("transfer-encoding"));
    QVERIFY(!head.contains("content-length") || head.contains("content-length: 0"));
  }

  void statusesWithoutABodyGiveNone() {
    LoopbackServer server;
    server.answer = [](const QByteArray&) { return QByteArray("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"); };
    QtHttpTransport transport({server.origin()});
    auto result = exchange(transport, {"GET", (server.origin() + "/x").toStdString(), {}, std::nullopt});
    QVERIFY(result && result->ok());
    QCOMPARE((*result)->status, 204);
    QVERIFY((*result)->body.empty());
  }

  void errorStatusesAreRepliesNotFailures() {
    LoopbackServer server;
    server.answer = [](const QByteArray&) { return reply("429 Too Many Requests", "{\"error\":\"rate_limited\"}"); };
    QtHttpTransport transport({server.origin()});
    auto result = exchange(transport, {"POST", (server.origin() + "/x").toStdString(), {}, std::string("{}")});
    QVERIFY(result && result->ok());
    QCOMPARE((*result)->status, 429);
    QCOMPARE((*result)->body, std::string("{\"error\":\"rate_limited\"}"));
  }

  void redirectsAreHeldToTheScope() {
    LoopbackServer server;
    server.answer = [](const QByteArray& head) {
      if (head.startsWith("POST /out ")) return reply("307 Temporary Redirect", "", "Location: http://127.0.0.1:3001/x\r\n");
      if (head.startsWith("POST /userinfo "))
        return reply("307 Temporary Redirect", "", "Location: http://127.0.0.1:3000@evil.test/x\r\n");
      if (head.startsWith("POST /in ")) return reply("307 Temporary Redirect", "", "Location: /there\r\n");
      return reply("200 OK", "arrived");
    };
    QtHttpTransport transport({server.origin()});
    auto inside = exchange(transport, {"POST", (server.origin() + "/in").toStdString(), {}, std::string("{}")});
    QVERIFY(inside && inside->ok());
    QCOMPARE((*inside)->body, std::string("arrived"));
    QCOMPARE(server.heads.size(), 2);
    for (const char* path : {"/out", "/userinfo"}) {
      auto outside = exchange(transport, {"POST", (server.origin() + path).toStdString(), {}, std::string("{}")});
      QVERIFY(outside && !outside->ok());
    }
    QCOMPARE(server.heads.size(), 4);  // the two redirecting requests, and nothing after them
  }
};

QTEST_MAIN(HttpTransportTest)
#include "httptransport_test.moc"
