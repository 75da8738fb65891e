// Load on voltwick-assistant over the loopback address: latency under concurrent clients, and a long mixed soak.
//
//   voltwick_service_load latency [CLIENTS] [REQUESTS_PER_CLIENT]
//   voltwick_service_load chat [CLIENTS] [REQUESTS_PER_CLIENT]        (learners' questions and follow-ups)
//   voltwick_service_load chat-fresh [CLIENTS] [REQUESTS_PER_CLIENT]  (the same about circuits not studied yet)
//   voltwick_service_load chat-sketch [CLIENTS] [REQUESTS_PER_CLIENT] (chat answers that run the sketch: how fast
//                                                                    Blink blinks, what an OLED counter shows)
//   voltwick_service_load soak [REQUESTS] [CLIENTS]
//   voltwick_service_load soak-limited [REQUESTS] [CLIENTS]   (the default rate limit on: 429s expected)
//   voltwick_service_load hostile [CLIENTS] [REQUESTS_PER_CLIENT]  (review-code and chat carrying sketches
//                                                                    that loop on costly display calls)
//   voltwick_service_load review [CLIENTS] [REQUESTS_PER_CLIENT]   (review-code alone on the learner circuit
//                                                                    with a board in it, each sketch run on a
//                                                                    stand-in board: the blink example, a sketch
//                                                                    with beginner mistakes, one stopped by the
//                                                                    step limit, and ones whose faults only the
//                                                                    run shows)
//
// Starts the service in this process on 127.0.0.1 (a free port, rate limit off),
// drives it from CLIENTS threads with keep-alive connections, and stops by itself
// after the requests or MAX_SECONDS, whichever comes first.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "assist/circuit_summary.h"
#include "assistant_server.h"
#include "bench_circuits.h"
#include "model/catalogue.h"
#include "model/json_text.h"
#include "state/examples.h"

namespace {

constexpr double MAX_SECONDS = 300;

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct Request {
  std::string name;
  std::string path;
  std::string body;
};

std::vector<Request> requests(bool all) {
  const std::string summary = vw::buildCircuitSummary(vw::bench::learnerCircuit());
  using vw::Json;
  std::vector<Request> out = {
      {"chat", "/api/ai/chat",
       vw::dumpJson(Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "Why is led3 dark? What current does it draw?"}}})},
                         {"circuitSummary", summary}})},
      {"diagnose", "/api/ai/diagnose",
       vw::dumpJson(Json{{"circuitSummary", summary},
                         {"findings", Json::array({Json{{"severity", "warning"}, {"message", "led has an unconnected terminal (one lead not wired)."}}})}})},
      {"review", "/api/ai/review-code", vw::dumpJson(Json{{"code", vw::DEFAULT_SKETCH}, {"circuitSummary", summary}})},
      {"narrate", "/api/ai/narrate",
       vw::dumpJson(Json{{"events", Json::array({"LED (led0) turned on.", "New warning: x."})}, {"circuitSummary", summary}})},
  };
  if (all) {
    out.push_back({"challenge", "/api/ai/generate-challenge",
                   vw::dumpJson(Json{{"goal", "light an LED only while a switch is closed"}, {"circuitSummary", summary}})});
    out.push_back({"photo", "/api/ai/reconstruct-circuit", R"({"imageDataUrl": "data:image/png;base64,AAAA"})"});
  }
  return out;
}

// Sketches that keep a resume busy with costly calls: one the step guard stops in its first pass of
// loop, one that stays just within the budget on every pass (the costliest a run can be).
const std::string DISPLAY_LOOP = "void loop(){ for(long i=0;i<10000000;i++){ display.println(\"hello\"); display.display(); } }";
const std::string DISPLAY_BUSY =
    "void setup(){ pinMode(D13, OUTPUT); }\n"
    "void loop(){ digitalWrite(D13, HIGH); for(int i=0;i<400;i++){ display.println(\"hello\"); display.display(); }\n"
    "  delay(500); digitalWrite(D13, LOW); delay(500); }";

// The learner circuit with an ESP32 in it: D13 through a resistor and an LED to the board's GND (on the
// circuit's ground), A0 on the LED's anode, so that each review also runs the circuit for the pins' levels.
vw::Circuit boardLearnerCircuit() {
  const vw::Circuit learner = vw::bench::learnerCircuit();
  vw::ComponentList parts = *learner.components;
  vw::WireList wires = *learner.wires;
  const auto add = [&](const std::string& id, const char* type) {
    auto part = std::make_shared<vw::Component>(vw::createComponent(id, type, 0, 0, 0));
    parts.push_back(part);
    return part;
  };
  const auto terminal = [](const vw::Component& c, const std::string& label) {
    for (const auto& t : c.terminals) {
      if (t.label == label) return t.id;
    }
    return c.terminals.front().id;
  };
  const auto wire = [&](const std::string& from, const std::string& to) {
    auto w = std::make_shared<vw::Wire>();
    w->id = "wb" + std::to_string(wires.size());
    w->fromTerminal = from;
    w->toTerminal = to;
    wires.push_back(std::move(w));
  };
  std::string groundTerminal;
  for (const auto& c : parts) {
    if (c->id == "gnd") groundTerminal = c->terminals.front().id;
  }
  const auto board = add("board", "esp32");
  const auto resistor = add("rb", "resistor");
  resistor->properties.set("resistance", 220.0);
  const auto led = add("ledb", "led");
  wire(terminal(*board, "D13"), resistor->terminals[0].id);
  wire(resistor->terminals[1].id, led->terminals[0].id);
  wire(led->terminals[1].id, terminal(*board, "GND"));
  wire(terminal(*board, "GND"), groundTerminal);
  wire(terminal(*board, "A0"), led->terminals[0].id);
  return vw::Circuit(std::move(parts), std::move(wires));
}

std::vector<Request> reviewRequests() {
  const std::string summary = vw::buildCircuitSummary(boardLearnerCircuit());
  using vw::Json;
  const std::string mistakes =
      "int count = 0;\nvoid setup() {\n  Serial.println(\"start\");\n  pinMode(ledPin, OUTPUT);\n}\nvoid loop() {\n"
      "  count++;\n  if (count = 10) {\n    digitalWrite(D40, HIGH);\n  }\n  analogWrite(D9, 300);\n  delay(100);\n}\n";
  const std::string endless = "void setup() {\n  pinMode(D13, OUTPUT);\n  while (true) {\n    digitalWrite(D13, HIGH);\n  }\n}\n"
                              "void loop() {}\n";
  // Sketches whose faults only their run shows: a blink of half a millisecond (the most resumes a run
  // makes), a fade that grows past 255, and a loop that toggles its pin without waiting.
  const std::string fastBlink = "void setup() {\n  pinMode(D13, OUTPUT);\n}\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  delay(0.5);\n"
                                "  digitalWrite(D13, LOW);\n  delay(0.5);\n}\n";
  const std::string fade = "int level = 0;\nvoid setup() {\n  pinMode(D9, OUTPUT);\n}\nvoid loop() {\n  analogWrite(D9, level);\n"
                           "  level = level + 5;\n  if (analogRead(A0) > 5000) level = 0;\n  delay(10);\n}\n";
  const std::string toggle = "void setup() {\n  pinMode(D13, OUTPUT);\n}\nvoid loop() {\n  digitalWrite(D13, HIGH);\n  digitalWrite(D13, LOW);\n}\n";
  const auto review = [&](const std::string& code) { return vw::dumpJson(Json{{"code", code}, {"circuitSummary", summary}}); };
  return {
      {"blink", "/api/ai/review-code", review(std::string(vw::DEFAULT_SKETCH))},
      {"mistakes", "/api/ai/review-code", review(mistakes)},
      {"endless", "/api/ai/review-code", review(endless)},
      {"fast-blink", "/api/ai/review-code", review(fastBlink)},
      {"fade", "/api/ai/review-code", review(fade)},
      {"toggle", "/api/ai/review-code", review(toggle)},
      {"busy", "/api/ai/review-code", review(DISPLAY_BUSY)},
  };
}

// Review and chat requests carrying those sketches, the chat on the blink example (its LED on a board
// pin, so that "how fast does it blink?" runs the sketch).
std::vector<Request> hostileRequests() {
  using vw::Json;
  const vw::Example* blink = vw::findExample("blink");
  const std::optional<vw::CircuitFile> file = blink ? vw::exampleFile(*blink) : std::nullopt;
  if (!file) return {};
  const vw::Circuit& circuit = file->circuits.front().circuit;
  const std::string summary = vw::buildCircuitSummary(circuit);
  std::string boardId;
  for (const auto& c : *circuit.components) {
    if (c->type == "esp32") boardId = c->id;
  }
  const auto chat = [&](const std::string& code) {
    return vw::dumpJson(Json{{"messages", Json::array({Json{{"role", "user"}, {"content", "how fast does the LED blink?"}}})},
                             {"circuitSummary", summary},
                             {"sketches", Json::array({Json{{"boardId", boardId}, {"code", code}}})}});
  };
  return {
      {"rev-loop", "/api/ai/review-code", vw::dumpJson(Json{{"code", DISPLAY_LOOP}, {"circuitSummary", summary}})},
      {"rev-busy", "/api/ai/review-code", vw::dumpJson(Json{{"code", DISPLAY_BUSY}, {"circuitSummary", summary}})},
      {"chat-loop", "/api/ai/chat", chat(DISPLAY_LOOP)},
      {"chat-busy", "/api/ai/chat", chat(DISPLAY_BUSY)},
  };
}

// An OLED counter: the display shows a number that goes up twice a second.
const std::string OLED_COUNTER =
    "int count = 0;\nvoid setup() {\n  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);\n  display.setTextSize(2);\n"
    "  display.setTextColor(SSD1306_WHITE);\n}\nvoid loop() {\n  display.clearDisplay();\n  display.setCursor(0, 0);\n"
    "  display.println(count);\n  display.display();\n  count++;\n  delay(500);\n}\n";

// Chat questions whose answers run the sketch: how fast Blink blinks, what the OLED counter shows.
std::vector<Request> sketchChatRequests() {
  using vw::Json;
  std::vector<Request> out;
  const auto add = [&](const char* example, const std::string& name, const std::string& question, const std::string* code) {
    const vw::Example* found = vw::findExample(example);
    const std::optional<vw::CircuitFile> file = found ? vw::exampleFile(*found) : std::nullopt;
    if (!file) return;
    const vw::Circuit& circuit = file->circuits.front().circuit;
    Json sketches = Json::array();
    for (const auto& c : *circuit.components) {
      if (c->type != "esp32") continue;
      const auto own = c->properties.text("code");
      sketches.push_back(Json{{"boardId", c->id}, {"code", code ? *code : own ? *own : std::string()}});
    }
    out.push_back({name, "/api/ai/chat",
                   vw::dumpJson(Json{{"messages", Json::array({Json{{"role", "user"}, {"content", question}}})},
                                     {"circuitSummary", vw::buildCircuitSummary(circuit)},
                                     {"sketches", sketches}})});
  };
  add("blink", "chat-blink", "how fast does the LED blink?", nullptr);
  add("oled-hello", "chat-oled", "what does the display show?", &OLED_COUNTER);
  return out;
}

// The chat alone, as learners use it: their everyday questions and follow-ups on the learner circuit,
// and the same questions about circuits the service has not studied yet (the battery's voltage changes
// from request to request, more often than the service remembers studies).
std::vector<Request> chatRequests(bool fresh) {
  using vw::Json;
  const std::string summary = vw::buildCircuitSummary(vw::bench::learnerCircuit());
  const auto ask = [](const std::string& summaryText, const std::vector<std::string>& questions) {
    Json messages = Json::array();
    for (size_t i = 0; i < questions.size(); ++i) {
      messages.push_back(Json{{"role", "user"}, {"content", questions[i]}});
      if (i + 1 < questions.size()) messages.push_back(Json{{"role", "assistant"}, {"content", "(an earlier answer)"}});
    }
    return vw::dumpJson(Json{{"messages", messages}, {"circuitSummary", summaryText}});
  };
  std::vector<Request> out = {
      {"chat-why", "/api/ai/chat", ask(summary, {"Why is led3 dark? What current does it draw?"})},
      {"chat-current", "/api/ai/chat", ask(summary, {"what is the current through the second LED?"})},
      {"chat-safe", "/api/ai/chat", ask(summary, {"is this safe?"})},
      {"chat-fix", "/api/ai/chat", ask(summary, {"why is my LED not on?", "how do I fix it?"})},
      {"chat-follow", "/api/ai/chat", ask(summary, {"what is the current through the LED?", "and through the resistor?"})},
      {"chat-power", "/api/ai/chat", ask(summary, {"what is the power in the resistor?"})},
      {"chat-meter", "/api/ai/chat", ask(summary, {"what does the voltmeter read?"})},
      {"chat-what", "/api/ai/chat", ask(summary, {"what does my circuit do?"})},
  };
  if (!fresh) return out;
  out.clear();
  const std::string nineVolts = "value: 9 V";
  const size_t at = summary.find(nineVolts);
  for (int k = 0; k < 64; ++k) {
    std::string fresh = summary;
    if (at != std::string::npos) fresh.replace(at, nineVolts.size(), "value: " + std::to_string(5 + k % 64) + "." + std::to_string(k % 10) + " V");
    out.push_back({"chat-fresh", "/api/ai/chat", ask(fresh, {"why is my LED not on?"})});
  }
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "latency";
  const bool limited = mode == "soak-limited";
  const bool soak = mode == "soak" || limited;
  const int clients = std::stoi(argc > 3 && soak ? argv[3] : argc > 2 && !soak ? argv[2] : soak ? "8" : "32");
  const long total = soak ? std::stol(argc > 2 ? argv[2] : "20000") : clients * std::stol(argc > 3 ? argv[3] : "100");

  vw::service::ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  options.ratePerMinute = limited ? 60 : 0;
  options.threads = static_cast<size_t>(std::max(16, clients));
  vw::service::AssistantServer server(options);
  if (!server.bind()) {
    std::cerr << "could not listen on 127.0.0.1\n";
    return 2;
  }
  server.start();
  const auto reqs = mode == "review"                             ? reviewRequests()
                    : mode == "hostile"                          ? hostileRequests()
                    : mode == "chat" || mode == "chat-fresh" ? chatRequests(mode == "chat-fresh")
                    : mode == "chat-sketch"                      ? sketchChatRequests()
                                                             : requests(soak);

  // Warm up: every request once, so that the first-touch costs are not in the figures.
  if (!limited) {
    httplib::Client warm("127.0.0.1", server.port());
    for (int i = 0; i < 50; ++i) {
      for (const auto& r : reqs) (void)warm.Post(r.path, r.body, "application/json");
    }
  }
  // The figures are kept in memory taken (and touched) before the start size is read,
  // so that the resident size shows the service, not the client's bookkeeping.
  const auto perClient = static_cast<size_t>(total);  // any client may take any share
  std::vector<std::vector<double>> took(static_cast<size_t>(clients), std::vector<double>(perClient, 0.0));
  std::vector<std::vector<unsigned char>> which(static_cast<size_t>(clients), std::vector<unsigned char>(perClient, 0));
  const long rssStart = residentKiB();

  std::atomic<long> next{0};
  std::atomic<int> clientIndex{0};
  std::mutex mutex;
  std::map<std::string, std::vector<double>> latencies;
  std::map<int, long> statuses;
  long transportErrors = 0;
  const auto began = std::chrono::steady_clock::now();
  const auto deadline = began + std::chrono::duration<double>(MAX_SECONDS);

  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const auto me = static_cast<size_t>(clientIndex++);
      size_t count = 0;
      std::map<int, long> myStatuses;
      long myErrors = 0;
      for (long i; (i = next++) < total && std::chrono::steady_clock::now() < deadline;) {
        const Request& r = reqs[static_cast<size_t>(i) % reqs.size()];
        const auto t0 = std::chrono::steady_clock::now();
        const auto res = client.Post(r.path, r.body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!res) {
          ++myErrors;
          continue;
        }
        ++myStatuses[res->status];
        if (count < perClient) {
          took[me][count] = ms;
          which[me][count++] = static_cast<unsigned char>(static_cast<size_t>(i) % reqs.size());
        }
      }
      took[me].resize(count);
      which[me].resize(count);
      std::lock_guard lock(mutex);
      for (auto [status, n] : myStatuses) statuses[status] += n;
      transportErrors += myErrors;
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const long rssEnd = residentKiB();
  server.stop();
  for (size_t c = 0; c < took.size(); ++c) {
    for (size_t k = 0; k < took[c].size(); ++k) latencies[reqs[which[c][k]].name].push_back(took[c][k]);
  }

  long done = 0;
  const size_t parts = mode == "review" ? boardLearnerCircuit().components->size() : vw::bench::learnerCircuit().components->size();
  std::cout << mode << ": " << clients << " clients, learner circuit (" << parts << " parts" << (mode == "review" ? ", a board among them" : "")
            << ")\n";
  std::cout << "endpoint    count    p50 ms   p99 ms   max ms\n";
  for (const auto& [name, v] : latencies) {
    done += static_cast<long>(v.size());
    std::printf("%-10s %6zu  %8.2f %8.2f %8.2f\n", name.c_str(), v.size(), percentile(v, 0.5), percentile(v, 0.99),
                percentile(v, 1.0));
  }
  std::cout << "statuses:";
  for (auto [status, n] : statuses) std::cout << " " << status << "=" << n;
  std::cout << "  transport errors=" << transportErrors << "\n";
  std::printf("%ld requests in %.1f s (%.0f/s)\n", done, seconds, static_cast<double>(done) / seconds);
  std::cout << "resident size: start " << rssStart << " KiB, end " << rssEnd << " KiB\n";
  return transportErrors == 0 ? 0 : 1;
}
