// The voltwick-assistant HTTP server: the six endpoints, the request limits and the worker pool.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "connection_guard.h"
#include "model_backend.h"
#include "rate_limiter.h"
#include "study_cache.h"

namespace httplib {
class Server;
}

namespace vw::service {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 3000;  // 0 takes any free port
  double ratePerMinute = 60;  // per client; 0 turns the limit off
  double burst = 60;
  // Requests carrying this as "Authorization: Bearer TOKEN" (the window that started the service)
  // are counted apart from every other local program; empty: no such requests.
  std::string sessionToken;
  // How many large requests are answered at once; the others wait their turn.
  int heavyAtOnce = 2;
  // Threads kept ready between connections; more are made as connections arrive, one for each.
  size_t threads = 16;
  ConnectionLimits limits;
  std::optional<ModelSettings> model;
};

// Counts of what the server did, for tests and the closing log line.
struct ServerCounters {
  std::atomic<long> requests{0};
  std::atomic<long> rateLimited{0};
  std::atomic<long> modelAnswers{0};
  std::atomic<long> modelFallbacks{0};
};

class AssistantServer {
 public:
  explicit AssistantServer(ServerOptions options);
  ~AssistantServer();
  AssistantServer(const AssistantServer&) = delete;
  AssistantServer& operator=(const AssistantServer&) = delete;

  // Binds the address; the error says why it could not (the port is taken, the
  // host is not an address of this machine, the model URL is unusable).
  Expected<int> bind();
  // Serves until stop(); call after bind().
  void run();
  // Serves on a thread of its own until stop() or destruction.
  void start();
  void stop();

  int port() const { return port_; }
  const ServerCounters& counters() const { return counters_; }

 private:
  void installRoutes();
  // Whether the request's Host names the address this server listens on.
  bool hostAllowed(const std::string& host) const;
  // The rate limiter's bucket for the request.
  std::string bucketOf(const std::string& remoteAddr, const std::string& authorization) const;

  class Listener;
  friend class Listener;
  ServerOptions options_;
  std::unique_ptr<Listener> server_;
  std::optional<ModelBackend> model_;
  RateLimiter limiter_;
  ConnectionTable connections_;
  ByteBudget bodies_;
  std::counting_semaphore<64> heavy_;
  std::vector<std::string> allowedHosts_;  // lower case, "host:port"
  bool anyHost_ = false;                   // listening on every address: any address literal
  StudyCache studies_;
  ServerCounters counters_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> runEnded_{false};
};

}  // namespace vw::service
