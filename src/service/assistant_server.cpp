// The voltwick-assistant HTTP server: the six endpoints, the request limits and the worker pool.
#include "assistant_server.h"

#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <httplib.h>

#include "assist/assistant_service.h"

namespace vw::service {

namespace {

double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sendJson(httplib::Response& res, const ServiceReply& reply) {
  res.status = reply.status;
  res.set_content(dumpJson(reply.body), "application/json");
}

std::string_view codeForStatus(int status) {
  switch (status) {
    case 400: return ERROR_INVALID_REQUEST;
    case 404: return ERROR_NOT_FOUND;
    case 405: return ERROR_METHOD_NOT_ALLOWED;
    case 413: return ERROR_TOO_LARGE;
    case 415: return ERROR_UNSUPPORTED_MEDIA_TYPE;
    case 429: return ERROR_RATE_LIMITED;
    default: return status >= 500 ? "internal_error" : "request_failed";
  }
}

// "application/json", alone or with "charset=utf-8".
bool isJsonContentType(const std::string& value) {
  const std::string v = asciiLower(value);
  const size_t semicolon = v.find(';');
  if (withoutBlanks(std::string_view(v).substr(0, semicolon)) != "application/json") return false;
  if (semicolon == std::string::npos) return true;
  std::string_view parameter = withoutBlanks(std::string_view(v).substr(semicolon + 1));
  if (parameter.empty()) return true;
  const size_t equals = parameter.find('=');
  if (equals == std::string_view::npos || withoutBlanks(parameter.substr(0, equals)) != "charset") return false;
  std::string_view charset = withoutBlanks(parameter.substr(equals + 1));
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') charset = charset.substr(1, charset.size() - 2);
  return charset == "utf-8" || charset == "utf8";
}

// Equal texts, compared in a time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool isAddressLiteral(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Holds one of the gate's places while it lives; no gate, no wait.
class WorkTurn {
 public:
  explicit WorkTurn(std::counting_semaphore<64>* gate) : gate_(gate) {
    if (gate_) gate_->acquire();
  }
  ~WorkTurn() {
    if (gate_) gate_->release();
  }
  WorkTurn(const WorkTurn&) = delete;
  WorkTurn& operator=(const WorkTurn&) = delete;

 private:
  std::counting_semaphore<64>* gate_;
};

// Request bodies from this size on count as large: they wait for a turn and give memory back after.
constexpr size_t HEAVY_BODY_BYTES = 256 * 1024;

}  // namespace

// The library's listening socket and routing, with connections served by the connection guard.
class AssistantServer::Listener : public httplib::Server {
 public:
  explicit Listener(AssistantServer& owner) : owner_(owner) {}
  // The library listens with a short backlog: many clients connecting at once
  // would wait a second for a retry. Listening again on the bound socket widens it.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    serve(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  void serve(int sock) {
    const ConnectionLimits& limits = owner_.options_.limits;
    ConnectionTable& table = owner_.connections_;
    ConnectionTable::Handle handle;
    const auto deadline = [&] { return std::chrono::steady_clock::now() + limits.write; };
    if (!table.admit(sock, clientKeyOf(peerAddressOf(sock)), handle)) {
      const std::string reply = closingJsonReply(503, dumpJson(serviceError(503, ERROR_BUSY).body));
      writeAll(sock, reply.data(), reply.size(), deadline());
      return;
    }
    RequestReader reader(sock, limits, owner_.bodies_);
    for (size_t served = 0; served < limits.requestsPerConnection; ++served) {
      IncomingRequest request;
      Refusal refusal;
      const ReadResult read = reader.next(request, refusal);
      if (read == ReadResult::Closed) break;
      table.setAnswering(handle, true);
      if (read == ReadResult::Refused) {
        const std::string reply = closingJsonReply(refusal.status, dumpJson(serviceError(refusal.status, refusal.code).body));
        if (writeAll(sock, reply.data(), reply.size(), deadline())) lingeringClose(sock);
        break;
      }
      bool closed = false, written = false, large = false;
      {
        PreparedStream stream(sock, std::move(request), limits);
        written = process_request(stream, served + 1 == limits.requestsPerConnection, closed, nullptr);
        large = stream.bodySize() >= HEAVY_BODY_BYTES;
      }
      // A large request leaves freed memory in the allocator's pools: hand it back to the system.
      reader.releaseBody();
      if (large) malloc_trim(0);
      table.setAnswering(handle, false);
      if (!written || closed) break;
    }
    table.remove(handle);
  }

  AssistantServer& owner_;
};

AssistantServer::AssistantServer(ServerOptions options)
    : options_(std::move(options)),
      server_(std::make_unique<Listener>(*this)),
      limiter_(options_.ratePerMinute, options_.burst),
      connections_(options_.limits),
      bodies_(options_.limits.maxBufferedBodyBytes),
      heavy_(std::clamp(options_.heavyAtOnce, 1, 64)) {}

AssistantServer::~AssistantServer() { stop(); }

Expected<int> AssistantServer::bind() {
  if (options_.model) {
    auto backend = ModelBackend::create(*options_.model);
    if (!backend) return Error{backend.error()};
    model_ = std::move(*backend);
  }
  // A thread for each connection the guard may keep, and a few more for those it turns away.
  const size_t kept = std::max<size_t>(1, options_.threads);
  const size_t most = options_.limits.maxConnections + 64;
  server_->new_task_queue = [kept, most] { return new ConnectionPool(most, kept); };
  server_->set_payload_max_length(options_.limits.maxBodyBytes);
  server_->set_read_timeout(std::chrono::seconds(5));
  server_->set_write_timeout(std::chrono::seconds(5));
  server_->set_keep_alive_max_count(options_.limits.requestsPerConnection);
  server_->set_keep_alive_timeout(std::max<time_t>(1, options_.limits.idle.count() / 1000));
  server_->set_tcp_nodelay(true);
  // Reusing an address lets the service restart at once; sharing a port with
  // another listener (the library's default) would hide a second copy.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  installRoutes();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
    if (port_ <= 0) return Error{"cannot listen on " + options_.host + ": no free port or not an address of this machine"};
  } else {
    if (!server_->bind_to_port(options_.host, options_.port)) {
      return Error{"cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                   ": the port is taken or the address is not one of this machine's"};
    }
    port_ = options_.port;
  }
  server_->widenBacklog();

  // The names this server answers to: what a page on another site cannot claim (DNS rebinding).
  const std::string port = ":" + std::to_string(port_);
  const std::string host = asciiLower(options_.host);
  const bool v6 = host.find(':') != std::string::npos;
  if (host == "0.0.0.0" || host == "::" || host.empty()) {
    anyHost_ = true;
    allowedHosts_ = {"localhost" + port};
  } else {
    allowedHosts_ = {(v6 ? "[" + host + "]" : host) + port};
    if (host.rfind("127.", 0) == 0 || host == "::1") allowedHosts_.push_back("localhost" + port);
    if (host == "localhost") allowedHosts_.insert(allowedHosts_.end(), {"127.0.0.1" + port, "[::1]" + port});
  }
  if (port_ == 80) {
    for (size_t i = 0, n = allowedHosts_.size(); i < n; ++i) allowedHosts_.push_back(allowedHosts_[i].substr(0, allowedHosts_[i].size() - 3));
  }
  return port_;
}

bool AssistantServer::hostAllowed(const std::string& value) const {
  const std::string host = asciiLower(std::string(withoutBlanks(value)));
  if (std::find(allowedHosts_.begin(), allowedHosts_.end(), host) != allowedHosts_.end()) return true;
  if (!anyHost_) return false;
  const std::string port = ":" + std::to_string(port_);
  if (host.size() > port.size() && host.ends_with(port)) return isAddressLiteral(std::string_view(host).substr(0, host.size() - port.size()));
  return port_ == 80 && isAddressLiteral(host);
}

std::string AssistantServer::bucketOf(const std::string& remoteAddr, const std::string& authorization) const {
  constexpr std::string_view BEARER = "Bearer ";
  if (!options_.sessionToken.empty() && authorization.starts_with(BEARER) &&
      sameSecret(std::string_view(authorization).substr(BEARER.size()), options_.sessionToken)) {
    return "session";
  }
  return clientKeyOf(remoteAddr);
}

void AssistantServer::run() { server_->listen_after_bind(); }

void AssistantServer::start() {
  thread_ = std::thread([this] {
    run();
    runEnded_ = true;
  });
  // The library ignores a stop that comes before its loop runs, so wait for the loop.
  while (!server_->is_running() && !runEnded_) std::this_thread::yield();
}

void AssistantServer::stop() {
  connections_.closeAll();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void AssistantServer::installRoutes() {
  // What every request must show before it is read further: it is addressed to this server by
  // its own name, comes from no web page, and is JSON.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const auto refuse = [&](int status, std::string_view code) {
      sendJson(res, serviceError(status, code));
      return httplib::Server::HandlerResponse::Handled;
    };
    if (req.get_header_value_count("Host") != 1 || !hostAllowed(req.get_header_value("Host"))) {
      return refuse(403, ERROR_HOST_NOT_ALLOWED);
    }
    if (req.has_header("Origin")) return refuse(403, ERROR_ORIGIN_NOT_ALLOWED);
    if (serviceEndpointOf(req.path) && req.method != "POST") {
      res.set_header("Allow", "POST");
      return refuse(405, ERROR_METHOD_NOT_ALLOWED);
    }
    if (req.method == "POST" && (req.get_header_value_count("Content-Type") != 1 || !isJsonContentType(req.get_header_value("Content-Type")))) {
      return refuse(415, ERROR_UNSUPPORTED_MEDIA_TYPE);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  for (const ServiceEndpoint endpoint : SERVICE_ENDPOINTS) {
    server_->Post(std::string(servicePath(endpoint)), [this, endpoint](const httplib::Request& req, httplib::Response& res) {
      ++counters_.requests;
      if (!limiter_.allow(bucketOf(req.remote_addr, req.get_header_value("Authorization")), monotonicMs())) {
        ++counters_.rateLimited;
        res.set_header("Retry-After", "5");
        sendJson(res, serviceError(429, ERROR_RATE_LIMITED));
        return;
      }
      AnswerSettings settings;
      settings.forModel = model_.has_value();
      settings.study = [this](const std::string& summary) { return studies_.study(summary); };
      // Large requests take turns, so that a burst of them cannot hold all their memory at once.
      const bool heavy = req.body.size() >= HEAVY_BODY_BYTES;
      RuleAnswer answer;
      {
        const WorkTurn turn(heavy ? &heavy_ : nullptr);
        answer = answerServiceRequest(endpoint, req.body, settings);
      }
      if (model_ && !answer.modelInstructions.empty()) {
        if (endpoint == ServiceEndpoint::ReconstructCircuit) {
          if (model_->acceptsImages()) {
            auto content = model_->complete(answer.modelInstructions, "Rebuild the circuit on this photo.", &answer.imageDataUrl);
            if (!content) {
              ++counters_.modelFallbacks;
              answer.reply = serviceError(503, ERROR_AI_UNAVAILABLE);
            } else if (auto record = usableModelReconstruction(*content)) {
              ++counters_.modelAnswers;
              answer.reply = ServiceReply{200, std::move(*record)};
            } else {
              ++counters_.modelFallbacks;
              answer.reply = serviceError(502, ERROR_AI_INVALID_RESPONSE);
            }
          }
        } else if (answer.answered) {
          auto content = model_->complete(answer.modelInstructions, answer.modelContext);
          bool used = false;
          if (content) {
            const std::string member(replyMember(endpoint));
            if (endpoint == ServiceEndpoint::GenerateChallenge) {
              if (auto challenge = usableModelChallenge(*content)) {
                answer.reply.body[member] = toJson(*challenge);
                used = true;
              }
            } else if (auto text = usableModelText(*content)) {
              answer.reply.body[member] = *text;
              used = true;
            }
          }
          // Any failure of the model leaves the rule-based answer in place.
          ++(used ? counters_.modelAnswers : counters_.modelFallbacks);
        }
      }
      sendJson(res, answer.reply);
    });
  }
  server_->Get(std::string(SERVICE_CAPABILITIES_PATH), [this](const httplib::Request&, httplib::Response& res) {
    sendJson(res, serviceCapabilities(model_ && model_->acceptsImages()));
  });
  // Errors the library answers itself (an unknown path, a body over the limit) get an `error` member too.
  server_->set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        sendJson(res, serviceError(res.status, codeForStatus(res.status)));
        return httplib::Server::HandlerResponse::Handled;
      }));
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    sendJson(res, serviceError(500, "internal_error"));
  });
}

}  // namespace vw::service
