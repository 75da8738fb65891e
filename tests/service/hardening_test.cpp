// voltwick-assistant against what a web page, a careless or a hostile local program can send: the
// request's origin and type, its framing and size, slow and idle connections, and floods.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "assist/assistant_service.h"
#include "assistant_server.h"
#include "model/json_text.h"

namespace vw::service {
namespace {

// Runs a real AssistantServer on loopback and checks how it answers bytes that a well-behaved HTTP
// client would not send. Served starts a server on a free port, post builds a request as plain
// text, and exchange opens a socket, sends the text as it stands and parses the one reply into
// status, head and JSON body. Tests about held, slow or idle connections use the socket helpers
// directly, as they must keep a socket open between steps. Each test has a Served of its own, so
// limits, buckets and open connections do not carry over from one test to the next.
const std::string NARRATE = R"({"events": ["LED (l) turned on."], "circuitSummary": ""})";
const std::string TOKEN(40, 'k');

struct Served {
  // The comma expression changes o before it is moved into the server, so host and port are fixed
  // whatever the caller passed. Port 0 lets the system pick a free one, which is why tests ask
  // server.port() after construction. EXPECT is used since ASSERT returns from its function, which
  // a constructor does not allow.
  explicit Served(ServerOptions o = {}) : server((o.host = "127.0.0.1", o.port = 0, std::move(o))) {
    EXPECT_TRUE(server.bind().ok());
    server.start();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
  AssistantServer server;
};

// Used where many requests come in quick succession from one client, so that a 429 does not hide
// the status under test.
ServerOptions unlimited() {
  ServerOptions o;
  o.ratePerMinute = 0;
  return o;
}

// A connection from the given loopback address; -1 when it cannot be made.
int connectFrom(int port, const char* source = "127.0.0.1") {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the zero initialisation, so the system chooses the source port and only
  // the source address is fixed.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // The bind has to come before connect, which would otherwise choose the source address itself.
  // On success the caller owns the socket and closes it.
  if (::bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
      ::connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

// One send may take only part of the bytes, hence the loop. It gives up quietly when the peer has
// closed, because a server may refuse a request before reading all of it. MSG_NOSIGNAL turns a
// write to a closed connection into an error return; the default SIGPIPE would end the test
// process.
void sendAll(int sock, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
}

// Whether the server closes the connection within the time: it reads as the end or a reset.
bool closedWithin(int sock, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{sock, POLLIN, 0};
    // Readiness alone is not enough: a reply waiting to be read also wakes poll. Such bytes are
    // read and dropped, and the loop goes on until recv returns 0 for the end or -1 for a reset.
    // The 50 ms slices let the deadline be checked in between.
    if (::poll(&p, 1, 50) > 0 && ::recv(sock, buffer, sizeof(buffer), 0) <= 0) return true;
  }
  return false;
}

// The status stays 0 when no HTTP/1.1 status line arrived, so it matches none of the expected
// codes. The body keeps its default value when what came does not parse as JSON.
struct RawReply {
  int status = 0;
  std::string head;
  Json body;
};

// Sends the bytes and reads one reply (or what there is when the server closes or goes quiet).
RawReply exchangeOn(int sock, std::string_view bytes) {
  sendAll(sock, bytes);
  std::string got;
  char buffer[65536];
  size_t headEnd = std::string::npos, length = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    // The reply is complete at the header end, plus 4 bytes for the blank line, plus the declared
    // length. Stopping there matters on a kept-alive connection, where waiting for the close would
    // use up the full ten seconds.
    if (headEnd != std::string::npos && got.size() >= headEnd + 4 + length) break;
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(sock, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    // The search runs over all that was received so far, because the blank line may be split
    // between two reads. Once it is found, the length is taken a single time.
    if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
      std::string lower = got.substr(0, headEnd);
      // Header names are case-insensitive, so the search is done on a lower-case copy, while
      // reply.head keeps the original spelling.
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const size_t at = lower.find("content-length:");
      // 15 is the length of "content-length:"; stoul skips the space after it and stops at the
      // line end.
      if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
    }
  }
  RawReply reply;
  // The prefix is 9 characters long, so in "HTTP/1.1 200 OK" the three digits start at index 9.
  if (got.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(got.substr(9, 3));
  if (headEnd != std::string::npos) {
    reply.head = got.substr(0, headEnd);
    auto body = parseJson(got.substr(headEnd + 4));
    if (body) reply.body = *body;
  }
  return reply;
}

RawReply exchange(int port, std::string_view bytes, const char* source = "127.0.0.1") {
  const int sock = connectFrom(port, source);
  RawReply reply = exchangeOn(sock, bytes);
  ::close(sock);
  return reply;
}

// A POST of body with the given header lines (each ending in CRLF).
std::string post(const std::string& headers, const std::string& body, const std::string& path = "/api/ai/narrate") {
  return "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(ServiceGate, OnlyRequestsAddressedToItAsJsonAndFromNoWebPageAreAnswered) {
  Served s(unlimited());
  const std::string port = std::to_string(s.server.port());
  const std::string json = "Content-Type: application/json\r\n";
  struct Case {
    std::string request;
    int status;
    std::string code;  // empty: answered
  };
  // Only the first two cases are answered; they show that localhost serves as well as the address,
  // and that the media type ignores case and allows a UTF-8 charset. The others each depart in one
  // respect: a Host with another name, a wrong or absent port, no Host or two of them, an Origin
  // (even "null"), or a type that merely begins like the right one.
  const std::vector<Case> cases = {
      {post("Host: 127.0.0.1:" + port + "\r\n" + json, NARRATE), 200, ""},
      {post("Host: localhost:" + port + "\r\nContent-Type: Application/JSON; charset=UTF-8\r\n", NARRATE), 200, ""},
      {post("Host: evil.test:" + port + "\r\n" + json, NARRATE), 403, "host_not_allowed"},
      {post("Host: 127.0.0.1:" + std::to_string(s.server.port() + 1) + "\r\n" + json, NARRATE), 403, "host_not_allowed"},
      {post("Host: 127.0.0.1\r\n" + json, NARRATE), 403, "host_not_allowed"},
      {post(json, NARRATE), 403, "host_not_allowed"},
      {post("Host: 127.0.0.1:" + port + "\r\nHost: evil.test\r\n" + json, NARRATE), 403, "host_not_allowed"},
      {post("Host: 127.0.0.1:" + port + "\r\nOrigin: https://evil.test\r\n" + json, NARRATE), 403, "origin_not_allowed"},
      {post("Host: 127.0.0.1:" + port + "\r\nOrigin: null\r\n" + json, NARRATE), 403, "origin_not_allowed"},
      {post("Host: 127.0.0.1:" + port + "\r\nContent-Type: text/plain\r\n", NARRATE), 415, "unsupported_media_type"},
      {post("Host: 127.0.0.1:" + port + "\r\n", NARRATE), 415, "unsupported_media_type"},
      {post("Host: 127.0.0.1:" + port + "\r\nContent-Type: application/json; charset=latin1\r\n", NARRATE), 415,
       "unsupported_media_type"},
      {post("Host: 127.0.0.1:" + port + "\r\nContent-Type: application/jsonx\r\n", NARRATE), 415, "unsupported_media_type"},
      {"GET /api/ai/chat HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n\r\n", 405, "method_not_allowed"},
      {"PUT /api/ai/narrate HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\n" + json + "Content-Length: 2\r\n\r\n{}", 405,
       "method_not_allowed"},
  };
  for (const auto& c : cases) {
    const RawReply r = exchange(s.server.port(), c.request);
    EXPECT_EQ(r.status, c.status) << c.request.substr(0, 120);
    if (c.code.empty()) {
      EXPECT_TRUE(r.body.contains("narration")) << c.request.substr(0, 120);
    } else {
      // The whole body is compared, so an error reply may carry nothing beyond its code.
      EXPECT_EQ(r.body, (Json{{"error", c.code}})) << c.request.substr(0, 120);
    }
    if (c.status == 405) EXPECT_NE(r.head.find("Allow: POST"), std::string::npos);
  }
}

TEST(ServiceFraming, BodiesAndHeadersAreBoundedWhateverTheirFraming) {
  Served s(unlimited());
  const std::string head = "Host: 127.0.0.1:" + std::to_string(s.server.port()) + "\r\nContent-Type: application/json\r\n";
  // Splits the body into chunks of at most piece bytes, each led by its size in hexadecimal, and
  // ends with the zero chunk. NARRATE is 56 bytes, so pieces of 7 give eight chunks, each headed
  // "7"; a full piece of 1 << 20 is headed "100000".
  const auto chunked = [&](const std::string& body, size_t piece) {
    std::string out = "POST /api/ai/narrate HTTP/1.1\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t at = 0; at < body.size(); at += piece) {
      const std::string part = body.substr(at, piece);
      char size[32];
      std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
      out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
  };
  std::string manyHeaders;
  // These lines come to only 1590 bytes together, so this case tests the number of headers, and
  // the long ones below test their size.
  for (int i = 0; i < 100; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": x\r\n";
  struct Case {
    std::string name, request;
    int status;
    std::string code;
  };
  // Some requests stop short on purpose. The declared length of 8388609, one above 8 MiB, comes
  // with no body, and the endless header has no blank line, so the server must refuse on what it
  // has already seen. The two lengths are equal and are still refused. The bare line feed would
  // hide a second Content-Length from a reader that splits lines only at CRLF.
  const std::vector<Case> cases = {
      {"chunked", chunked(NARRATE, 7), 200, ""},
      {"chunked, over the limit once decoded", chunked(std::string(SERVICE_MAX_BODY_BYTES + 10, ' '), 1 << 20), 413,
       "request_too_large"},
      {"declared over the limit", "POST /api/ai/narrate HTTP/1.1\r\n" + head + "Content-Length: 8388609\r\n\r\n", 413,
       "request_too_large"},
      {"two lengths", post(head + "Content-Length: " + std::to_string(NARRATE.size()) + "\r\n", NARRATE), 400,
       "invalid_request"},
      {"a length and chunks", post(head + "Transfer-Encoding: chunked\r\n", NARRATE), 400, "invalid_request"},
      {"gzip", post(head + "Content-Encoding: gzip\r\n", NARRATE), 415, "unsupported_encoding"},
      {"an unknown encoding", post(head + "Content-Encoding: x-squeeze\r\n", NARRATE), 415, "unsupported_encoding"},
      {"gzip in the transfer coding",
       "POST /api/ai/narrate HTTP/1.1\r\n" + head + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 415,
       "unsupported_encoding"},
      {"a hundred headers", post(head + manyHeaders, NARRATE), 431, "headers_too_large"},
      {"one long header", post(head + "X-Long: " + std::string(20000, 'x') + "\r\n", NARRATE), 431, "headers_too_large"},
      {"endless headers", "POST /api/ai/narrate HTTP/1.1\r\n" + head + "X-Long: " + std::string(1 << 20, 'x'), 431,
       "headers_too_large"},
      {"a bare line feed", post(head + "X-A: 1\nContent-Length: 5\r\n", NARRATE), 400, "invalid_request"},
  };
  for (const auto& c : cases) {
    const RawReply r = exchange(s.server.port(), c.request);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.code.empty()) EXPECT_TRUE(r.body.contains("narration")) << c.name;
    else EXPECT_EQ(r.body, (Json{{"error", c.code}})) << c.name;
  }
  // Kept-alive requests one after the other on one connection, the second sent with the first.
  const int sock = connectFrom(s.server.port());
  // Connection: close on the second request makes the server end the connection, which is what
  // ends the read loop below; that loop has no timeout.
  sendAll(sock, post(head, NARRATE) + post(head + "Connection: close\r\n", NARRATE));
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(sock, buffer, sizeof(buffer), 0)) > 0;) got.append(buffer, static_cast<size_t>(n));
  ::close(sock);
  size_t answered = 0;
  for (size_t at = got.find("HTTP/1.1 200 OK"); at != std::string::npos; at = got.find("HTTP/1.1 200 OK", at + 1)) ++answered;
  EXPECT_EQ(answered, 2u);
}

TEST(ServiceFraming, LargeBodiesHeldAtOnceStayWithinTheirBudget) {
  ServerOptions o = unlimited();
  // Each body is 56 + 716800 = 716856 bytes, so one fits in the 1048576 allowed and two at once,
  // 1433712, do not. The padding is spaces, which JSON permits after the value, so the request is
  // still valid.
  o.limits.maxBufferedBodyBytes = 1024 * 1024;
  Served s(o);
  const std::string head = "Host: " + s.host() + "\r\nContent-Type: application/json\r\n";
  const std::string request = post(head, NARRATE + std::string(700 * 1024, ' '));
  // The first client sends all but the end of its body, and holds its share meanwhile.
  const int first = connectFrom(s.server.port());
  sendAll(first, std::string_view(request).substr(0, request.size() - 10));
  // Gives the server time to read the first body, so that its share is taken before the second
  // request arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const RawReply refused = exchange(s.server.port(), request);
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, (Json{{"error", "busy"}}));
  // Sending the last ten bytes shows that refusing the second client did not harm the first.
  EXPECT_EQ(exchangeOn(first, std::string_view(request).substr(request.size() - 10)).status, 200);
  ::close(first);
  // Its share comes back once its thread has finished with it, a moment after the reply.
  int status = 0;
  for (int tries = 0; tries < 40 && status != 200; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = exchange(s.server.port(), request).status;
  }
  EXPECT_EQ(status, 200);
}

TEST(ServiceConnections, ANormalRequestIsAnsweredWhileManySlowAndIdleConnectionsAreOpen) {
  Served s(unlimited());
  std::vector<int> held;
  for (int i = 0; i < 256; ++i) {
    const int sock = connectFrom(s.server.port());
    ASSERT_GE(sock, 0);
    // Half say nothing; half begin a request they never finish.
    if (i % 2) sendAll(sock, "POST /api/ai/narrate HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    held.push_back(sock);
  }
  httplib::Client client("127.0.0.1", s.server.port());
  // Bounds the wait, so that a request starved by the held connections fails the test instead of
  // hanging it.
  client.set_read_timeout(std::chrono::seconds(5));
  const auto r = client.Post("/api/ai/narrate", NARRATE, "application/json");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  for (const int sock : held) ::close(sock);
}

TEST(ServiceConnections, SlowAndIdleClientsAreCutAtTheirDeadlines) {
  ServerOptions o = unlimited();
  o.limits.idle = std::chrono::milliseconds(300);
  // The two deadlines are tested apart: the silent client can only meet the idle one, while a byte
  // every 100 ms stays within 300 ms of idling and so has to be stopped by the limit on the whole
  // head.
  o.limits.head = std::chrono::milliseconds(500);
  Served s(o);
  const int idle = connectFrom(s.server.port());
  const int slow = connectFrom(s.server.port());
  const std::string start = "POST /api/ai/narrate HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  bool cut = false;
  // One byte every 100 ms: each read finds something, but the headers never end.
  for (int i = 0; i < 40 && !cut; ++i) {
    // The text is 56 bytes long and the loop sends at most 40, so neither the text nor the headers
    // come to an end.
    const ssize_t sent = ::send(slow, start.data() + (i % start.size()), 1, MSG_NOSIGNAL);
    // The call to closedWithin is also the 100 ms pause between bytes.
    cut = sent <= 0 || closedWithin(slow, 100);
  }
  EXPECT_TRUE(cut);
  EXPECT_TRUE(closedWithin(idle, 3000));
  ::close(idle);
  ::close(slow);
}

TEST(ServiceConnections, PastTheCapTheLongestWaitingConnectionMakesWay) {
  ServerOptions o = unlimited();
  // Four idle connections fill the cap, so the request below is the fifth and needs a place.
  o.limits.maxConnectionsPerClient = 4;
  Served s(o);
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(connectFrom(s.server.port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that their order is plain
  }
  // Every loopback address is the same client.
  const RawReply r = exchange(s.server.port(),
                              post("Host: " + s.host() + "\r\nContent-Type: application/json\r\n", NARRATE), "127.0.0.9");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(closedWithin(idle[0], 2000));
  // The newest idle connection must survive, which shows that the server made room by age and did
  // not drop them all.
  EXPECT_FALSE(closedWithin(idle[3], 100));
  for (const int sock : idle) ::close(sock);
}

TEST(ServiceRateLimit, AnotherLocalProgramsFloodCostsTheWindowNothingAndNoLoopbackAddressEscapes) {
  ServerOptions o;
  o.ratePerMinute = 1;  // nothing refills during the test
  // The bucket holds three requests, so three pass and the fourth gets 429; at one a minute the
  // next would be due long after the test is over.
  o.burst = 3;
  o.sessionToken = TOKEN;
  Served s(o);
  const std::string head = "Host: " + s.host() + "\r\nContent-Type: application/json\r\n";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(exchange(s.server.port(), post(head, NARRATE), "127.0.0.2").status, 200);
  EXPECT_EQ(exchange(s.server.port(), post(head, NARRATE), "127.0.0.2").status, 429);
  // Other loopback addresses share the spent bucket, and so does a wrong token.
  for (const char* source : {"127.0.0.1", "127.0.0.3", "127.1.2.3"}) {
    EXPECT_EQ(exchange(s.server.port(), post(head, NARRATE), source).status, 429) << source;
  }
  // Both wrong tokens are near misses: one has the right length and other letters, the next is the
  // real token less one character. Neither may open the token's own bucket.
  EXPECT_EQ(exchange(s.server.port(), post(head + "Authorization: Bearer " + std::string(40, 'j') + "\r\n", NARRATE)).status, 429);
  EXPECT_EQ(exchange(s.server.port(), post(head + "Authorization: Bearer " + TOKEN.substr(1) + "\r\n", NARRATE)).status, 429);
  // The window's own requests carry the token and have a bucket of their own.
  for (int i = 0; i < 3; ++i) {
    // Three successes in a row show a full bucket, untouched by the requests above.
    EXPECT_EQ(exchange(s.server.port(), post(head + "Authorization: Bearer " + TOKEN + "\r\n", NARRATE)).status, 200);
  }
}

}  // namespace
}  // namespace vw::service
