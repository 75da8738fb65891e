// voltwick-assistant over HTTP on the loopback address: endpoints, limits, and the model backend with its fallbacks.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>
#include <httplib.h>

#include "assist/assistant_service.h"
#include "assist/service_records.h"
#include "assistant_server.h"

namespace vw::service {
namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
const std::string SUMMARY =
    "3 component(s):\n- Battery (id b), value: 5 V, terminals on nodes: n0, n1\n"
    "- Resistor (id r), value: 220 \u03A9, terminals on nodes: n1, n2\n- LED (id l), value: red, terminals on nodes: n2, n0";

struct Running {
  explicit Running(ServerOptions options) : server(withFreePort(std::move(options))) {
    const auto bound = server.bind();
    EXPECT_TRUE(bound.ok()) << (bound.ok() ? "" : bound.error());
    server.start();
  }
  static ServerOptions withFreePort(ServerOptions o) {
    o.host = LOOPBACK;
    o.port = 0;
    o.ratePerMinute = o.ratePerMinute == 60 ? 0 : o.ratePerMinute;  // tests opt in to the limit
    return o;
  }
  httplib::Result post(const std::string& path, const std::string& body) {
    httplib::Client client(LOOPBACK, server.port());
    client.set_read_timeout(std::chrono::seconds(10));
    return client.Post(path, body, "application/json");
  }
  AssistantServer server;
};

Json bodyOf(const httplib::Result& r) { return *parseJson(r->body); }

struct EndpointCase {
  std::string path;
  Json request;
  std::string member;
};

std::vector<EndpointCase> goodRequests() {
  return {
      {"/api/ai/chat", Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "What is the current through the LED?"}}})},
                            {"circuitSummary", SUMMARY}}, "reply"},
      {"/api/ai/diagnose", Json{{"circuitSummary", SUMMARY}, {"findings", Json::array()}}, "explanation"},
      {"/api/ai/review-code", Json{{"code", "void setup() {}\nvoid loop() { delay(5); }\n"}}, "review"},
      {"/api/ai/narrate", Json{{"events", Json::array({"LED (l) turned on."})}, {"circuitSummary", SUMMARY}}, "narration"},
      {"/api/ai/generate-challenge", Json{{"goal", "light an LED"}, {"circuitSummary", SUMMARY}}, "challenge"},
  };
}

TEST(AssistantService, EachEndpointAnswersWithItsMember) {
  Running s(ServerOptions{});
  for (const auto& c : goodRequests()) {
    const auto r = s.post(c.path, dumpJson(c.request));
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 200) << c.path << " " << r->body;
    const Json body = bodyOf(r);
    ASSERT_TRUE(body.contains(c.member)) << c.path << " " << r->body;
    if (c.member == "challenge") {
      EXPECT_TRUE(generateChallengeReplyFromJson(body).challenge.has_value());
    } else {
      EXPECT_FALSE(body[c.member].get<std::string>().empty());
    }
  }
  // The chat quotes the solved LED current: (5 V - 1.8 V) through 220 ohms and the LED.
  const auto chat = s.post("/api/ai/chat", dumpJson(goodRequests()[0].request));
  EXPECT_NE(bodyOf(chat)["reply"].get<std::string>().find("mA"), std::string::npos);

  // No vision model: the photo is refused, and no circuit is made up.
  const auto photo = s.post("/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,AAAA"})");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->status, 503);
  EXPECT_EQ(bodyOf(photo), (Json{{"error", "ai_unavailable"}}));
}

TEST(AssistantService, BadRequestsGetTheirStatusAndCode) {
  Running s(ServerOptions{});
  struct Case {
    std::string path;
    std::string body;
    int status;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"/api/ai/chat", "{not json", 400, "invalid_json"},
      {"/api/ai/chat", "", 400, "invalid_json"},
      {"/api/ai/chat", "[]", 400, "invalid_request"},
      {"/api/ai/chat", R"({"messages": "hi", "circuitSummary": ""})", 400, "invalid_request"},
      {"/api/ai/chat", R"({"messages": [{"role": "robot", "content": "x"}], "circuitSummary": ""})", 400, "invalid_request"},
      {"/api/ai/chat", R"({"messages": [{"role": "user", "content": 3}], "circuitSummary": ""})", 400, "invalid_request"},
      {"/api/ai/chat", R"({"messages": []})", 400, "invalid_request"},
      {"/api/ai/diagnose", R"({"circuitSummary": "", "findings": [{"severity": "error"}]})", 400, "invalid_request"},
      {"/api/ai/review-code", R"({"code": null})", 400, "invalid_request"},
      {"/api/ai/narrate", R"({"events": [1], "circuitSummary": ""})", 400, "invalid_request"},
      {"/api/ai/generate-challenge", R"({"goal": "x"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "http://example.com/a.png"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:text/plain;base64,aGk="})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png,rawbytes"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,AA!A"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,AAA"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,A=AA"})", 400, "invalid_request"},
      {"/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,"})", 400, "invalid_request"},
      {"/api/ai/narrate", dumpJson(Json{{"events", Json::array()}, {"circuitSummary", std::string(SERVICE_MAX_SUMMARY_BYTES + 1, 'x')}}),
       413, "request_too_large"},
      {"/api/ai/narrate", dumpJson(Json{{"events", Json(std::vector<std::string>(SERVICE_MAX_LIST_ENTRIES + 1, "x"))}, {"circuitSummary", ""}}),
       413, "request_too_large"},
      {"/api/ai/chat", dumpJson(Json{{"messages", Json(std::vector<Json>(SERVICE_MAX_LIST_ENTRIES + 1, Json{{"role", "user"}, {"content", "x"}}))},
                                     {"circuitSummary", ""}}), 413, "request_too_large"},
      {"/api/ai/review-code", dumpJson(Json{{"code", std::string(SERVICE_MAX_SKETCH_BYTES + 1, ' ')}}), 413, "request_too_large"},
      {"/api/ai/unknown", "{}", 404, "not_found"},
      {"/api/ai/chat", std::string(SERVICE_MAX_BODY_BYTES + 1, ' '), 413, "request_too_large"},
  };
  for (const auto& c : cases) {
    const auto r = s.post(c.path, c.body);
    ASSERT_TRUE(r) << c.path << " " << c.body.substr(0, 60);
    EXPECT_EQ(r->status, c.status) << c.path << " " << c.body.substr(0, 60);
    EXPECT_EQ(bodyOf(r)["error"], c.code) << c.path << " " << c.body.substr(0, 60) << " -> " << r->body;
  }
  // A summary that is not one still gets an answer, which says so.
  const auto odd = s.post("/api/ai/chat", R"({"messages": [{"role": "user", "content": "why is my LED dark?"}], "circuitSummary": "??"})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->status, 200);
  EXPECT_NE(bodyOf(odd)["reply"].get<std::string>().find("couldn't read"), std::string::npos);
}

TEST(AssistantService, APhotoUnderTheBodyLimitIsRead) {
  Running s(ServerOptions{});
  // A 6 MB photo as a data URL is about 8 million characters of base64.
  const std::string dataUrl = "data:image/jpeg;base64," + std::string(8'000'000, 'A');
  const auto r = s.post("/api/ai/reconstruct-circuit", dumpJson(Json{{"imageDataUrl", dataUrl}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);  // read, then refused for want of a vision model
}

TEST(AssistantService, TheRateLimitAnswers429OncePerClientBurstIsSpent) {
  ServerOptions o;
  o.ratePerMinute = 1;  // one token a minute: nothing refills during the test
  o.burst = 3;
  Running s(o);
  const std::string narrate = R"({"events": [], "circuitSummary": ""})";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.post("/api/ai/narrate", narrate)->status, 200);
  const auto limited = s.post("/api/ai/narrate", narrate);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(bodyOf(limited), (Json{{"error", "rate_limited"}}));
  EXPECT_EQ(s.server.counters().rateLimited.load(), 1);
}

TEST(RateLimiter, RefillsAtItsRateUpToTheBurst) {
  RateLimiter limiter(60, 2);  // one token a second
  EXPECT_TRUE(limiter.allow("a", 0));
  EXPECT_TRUE(limiter.allow("a", 0));
  EXPECT_FALSE(limiter.allow("a", 0));
  EXPECT_TRUE(limiter.allow("b", 0));  // each client has its own bucket
  EXPECT_FALSE(limiter.allow("a", 999));
  EXPECT_TRUE(limiter.allow("a", 1000));
  EXPECT_TRUE(limiter.allow("a", 100000));
  EXPECT_TRUE(limiter.allow("a", 100000));
  EXPECT_FALSE(limiter.allow("a", 100000));  // never more than the burst
  RateLimiter off(0, 1);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("a", 0));
}

TEST(AssistantService, ATakenPortIsRefused) {
  Running first(ServerOptions{});
  ServerOptions o;
  o.host = LOOPBACK;
  o.port = first.server.port();
  AssistantServer second(o);
  const auto bound = second.bind();
  ASSERT_FALSE(bound.ok());
  EXPECT_NE(bound.error().find(std::to_string(o.port)), std::string::npos);
}

// A chat-completions server on the loopback address that answers as told.
class FakeModel {
 public:
  enum class Mode { Text, Garbage, Hang, Status500, Endless, Drip };
  FakeModel() {
    server_.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        lastRequest = *parseJson(req.body);
        lastKey = req.get_param_value("key");
        ++calls;
      }
      switch (mode) {
        case Mode::Text:
          res.set_content(dumpJson(Json{{"choices", Json::array({Json{{"message", Json{{"role", "assistant"}, {"content", content}}}}})}}),
                          "application/json");
          break;
        case Mode::Garbage:
          res.set_content("<html>teapot", "text/html");
          break;
        case Mode::Status500:
          res.status = 500;
          break;
        case Mode::Endless:
        case Mode::Drip:
          // A reply that never ends: a flood, or a byte at a time.
          res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            if (mode == Mode::Drip) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string piece = mode == Mode::Drip ? std::string(" ") : std::string(64 * 1024, ' ');
            std::lock_guard lock(mutex_);
            return !release_ && sink.write(piece.data(), piece.size());
          });
          break;
        case Mode::Hang: {
          // Holds the request until the test ends; the service gives up first.
          std::unique_lock lock(mutex_);
          released_.wait(lock, [this] { return release_; });
          break;
        }
      }
    });
    port_ = server_.bind_to_any_port(LOOPBACK);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FakeModel() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

  Mode mode = Mode::Text;
  std::string content;
  Json lastRequest;
  std::string lastKey;
  int calls = 0;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

ServerOptions withModel(const FakeModel& model, bool images = false) {
  ServerOptions o;
  o.model = ModelSettings{model.url(), "tiny", 300, images};
  return o;
}

TEST(AssistantServiceModel, AUsableAnswerReplacesTheRuleBasedOne) {
  FakeModel model;
  model.content = "  Your LED is glowing nicely.  ";
  Running s(withModel(model));
  const auto r = s.post("/api/ai/chat", dumpJson(goodRequests()[0].request));
  ASSERT_TRUE(r);
  EXPECT_EQ(bodyOf(r)["reply"], "Your LED is glowing nicely.");
  // The model was given the solved numbers and the rule-based answer.
  const std::string context = model.lastRequest["messages"][1]["content"].get<std::string>();
  EXPECT_NE(context.find("Solved numbers"), std::string::npos);
  EXPECT_NE(context.find("- the LED: "), std::string::npos);
  EXPECT_EQ(model.lastRequest["model"], "tiny");
  EXPECT_EQ(s.server.counters().modelAnswers.load(), 1);
}

TEST(AssistantServiceModel, FailuresFallBackToTheRuleBasedAnswer) {
  FakeModel model;
  Running plain(ServerOptions{});
  Running s(withModel(model));
  const auto request = dumpJson(goodRequests()[0].request);
  const std::string ruleAnswer = bodyOf(plain.post("/api/ai/chat", request))["reply"];
  struct Case {
    FakeModel::Mode mode;
    std::string content;
  };
  for (const auto& c : std::vector<Case>{{FakeModel::Mode::Garbage, ""},
                                         {FakeModel::Mode::Status500, ""},
                                         {FakeModel::Mode::Text, ""},
                                         {FakeModel::Mode::Text, "{\"reply\": \"json instead of words\"}"},
                                         {FakeModel::Mode::Hang, ""},
                                         // A reply that never ends, as a flood or a byte at a time.
                                         {FakeModel::Mode::Endless, ""},
                                         {FakeModel::Mode::Drip, ""}}) {
    model.mode = c.mode;
    model.content = c.content;
    const auto r = s.post("/api/ai/chat", request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(bodyOf(r)["reply"], ruleAnswer) << static_cast<int>(c.mode) << " " << c.content;
  }
  EXPECT_EQ(s.server.counters().modelFallbacks.load(), 7);
}

TEST(AssistantServiceModel, AChallengeIsPassedOnOnlyWhenItChecksOut) {
  FakeModel model;
  Running s(withModel(model));
  const std::string request = dumpJson(goodRequests()[4].request);
  model.content = R"({"title": "Model title", "goal": "g", "checks": [{"description": "d", "switchSettings": [],
      "expectations": [{"ref": {"type": "led", "occurrence": 1}, "metric": "current", "comparator": ">",
      "thresholdAbs": 0.005, "description": "e"}]}]})";
  EXPECT_EQ(bodyOf(s.post("/api/ai/generate-challenge", request))["challenge"]["title"], "Model title");
  model.content = R"({"title": "Model title", "goal": "g", "checks": [{"description": "d",
      "expectations": [{"ref": {"type": "flux-capacitor", "occurrence": 1}, "metric": "current", "comparator": ">",
      "thresholdAbs": 0.005, "description": "e"}]}]})";
  EXPECT_EQ(bodyOf(s.post("/api/ai/generate-challenge", request))["challenge"]["title"], "Light an LED safely");
}

TEST(AssistantServiceModel, PhotosGoToAModelThatReadsImages) {
  FakeModel model;
  Running s(withModel(model, true));
  const std::string request = R"({"imageDataUrl": "data:image/png;base64,AAAA"})";
  model.content = R"({"components": [{"id": "a", "type": "battery"}], "connections": [], "notes": "one battery"})";
  const auto ok = s.post("/api/ai/reconstruct-circuit", request);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(bodyOf(ok)["notes"], "one battery");
  EXPECT_EQ(model.lastRequest["messages"][1]["content"][1]["image_url"]["url"], "data:image/png;base64,AAAA");

  model.content = "I see a breadboard!";
  const auto garbage = s.post("/api/ai/reconstruct-circuit", request);
  EXPECT_EQ(garbage->status, 502);
  EXPECT_EQ(bodyOf(garbage)["error"], "ai_invalid_response");

  model.mode = FakeModel::Mode::Hang;
  const auto silent = s.post("/api/ai/reconstruct-circuit", request);
  EXPECT_EQ(silent->status, 503);
  EXPECT_EQ(bodyOf(silent)["error"], "ai_unavailable");
}

TEST(AssistantServiceModel, AModelWithoutImagesLeavesPhotosUnanswered) {
  FakeModel model;
  Running s(withModel(model, false));
  EXPECT_EQ(s.post("/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,AAAA"})")->status, 503);
  EXPECT_EQ(model.calls, 0);
}

TEST(AssistantServiceModel, CapabilitiesSayWhetherPhotosCanBeRead) {
  const auto capabilities = [](Running& s) {
    httplib::Client client(LOOPBACK, s.server.port());
    return client.Get("/api/ai/capabilities");
  };
  Running plain{ServerOptions{}};
  const auto none = capabilities(plain);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 200);
  EXPECT_EQ(bodyOf(none)["photoReconstruction"], false);
  FakeModel model;
  Running text(withModel(model, false)), vision(withModel(model, true));
  EXPECT_EQ(bodyOf(capabilities(text))["photoReconstruction"], false);
  EXPECT_EQ(bodyOf(capabilities(vision))["photoReconstruction"], true);
  EXPECT_EQ(model.calls, 0);
}

TEST(AssistantService, ReviewRunsTheSketchAndReadsTheCircuitWhenSent) {
  Running s{ServerOptions{}};
  const std::string loopForever = "void setup() {\n  while (true) {}\n}\nvoid loop() {}\n";
  const auto stopped = s.post("/api/ai/review-code", dumpJson(Json{{"code", loopForever}}));
  EXPECT_NE(bodyOf(stopped)["review"].get<std::string>().find("Step limit exceeded"), std::string::npos);
  const std::string board = "1 component(s):\n- ESP32 (Arduino-compatible) (id e), terminals on nodes: D13=n1, GND=n2";
  const std::string blink = "void setup() { pinMode(D13, OUTPUT); }\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(500);\n}\n";
  const auto wired = s.post("/api/ai/review-code", dumpJson(Json{{"code", blink}, {"circuitSummary", board}}));
  EXPECT_NE(bodyOf(wired)["review"].get<std::string>().find("D13 is written but nothing is wired"), std::string::npos);
}

TEST(AssistantServiceModel, AQueryInTheModelUrlStaysAtTheEnd) {
  FakeModel model;
  model.content = "Answered by the model.";
  ServerOptions o = withModel(model);
  o.model->url += "?key=abc";
  Running s(o);
  EXPECT_EQ(bodyOf(s.post("/api/ai/chat", dumpJson(goodRequests()[0].request)))["reply"], "Answered by the model.");
  EXPECT_EQ(model.lastKey, "abc");
  for (const auto& [url, path] : std::vector<std::pair<std::string, std::string>>{
           {"http://127.0.0.1:1/v1?key=abc", "/v1/chat/completions?key=abc"},
           {"http://127.0.0.1:1/?key=abc", "/v1/chat/completions?key=abc"},
           {"http://127.0.0.1:1/v1/chat/completions/?a=1&b=2#top", "/v1/chat/completions?a=1&b=2"},
           {"http://127.0.0.1:1/openai", "/openai/chat/completions"}}) {
    EXPECT_EQ(ModelBackend::create(ModelSettings{url, "", 100, false})->path(), path) << url;
  }
}

TEST(ModelBackend, RefusesUnusableUrls) {
  for (const std::string url : {"", "ftp://x", "127.0.0.1:8080", "http://", "http://user:secret@127.0.0.1:1/v1"}) {
    EXPECT_FALSE(ModelBackend::create(ModelSettings{url, "", 100, false}).ok()) << url;
  }
  EXPECT_TRUE(ModelBackend::create(ModelSettings{"http://127.0.0.1:8080", "", 100, false}).ok());
}

}  // namespace
}  // namespace vw::service

namespace vw::service {
namespace {

TEST(StudyCache, RemembersRecentSummariesAndForgetsTheOldest) {
  StudyCache cache(2);
  const std::string a = "1 component(s):\n- Battery (id a), value: 5 V, terminals on nodes: n0, n1";
  const std::string b = "1 component(s):\n- Battery (id b), value: 9 V, terminals on nodes: n0, n1";
  const std::string c = "1 component(s):\n- Battery (id c), value: 3 V, terminals on nodes: n0, n1";
  const auto first = cache.study(a);
  EXPECT_EQ(cache.study(a), first);
  EXPECT_EQ(first->parts().front()->id, "a");
  cache.study(b);
  cache.study(c);  // a is now the oldest and goes
  EXPECT_NE(cache.study(a), first);
  EXPECT_EQ(cache.study(a)->parts().front()->id, "a");
}

}  // namespace
}  // namespace vw::service
