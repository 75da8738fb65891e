// The voltwick-assistant HTTP server: the six endpoints, the request limits and the worker pool.
#include "assistant_server.h"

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
    case 405: return "method_not_allowed";
    case 413: return ERROR_TOO_LARGE;
    case 429: return ERROR_RATE_LIMITED;
    default: return status >= 500 ? "internal_error" : "request_failed";
  }
}

}  // namespace

// The library listens with a short backlog: many clients connecting at once
// would wait a second for a retry. Listening again on the bound socket widens it.
class AssistantServer::Listener : public httplib::Server {
 public:
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

AssistantServer::AssistantServer(ServerOptions options)
    : options_(std::move(options)),
      server_(std::make_unique<Listener>()),
      limiter_(options_.ratePerMinute, options_.burst) {}

AssistantServer::~AssistantServer() { stop(); }

Expected<int> AssistantServer::bind() {
  if (options_.model) {
    auto backend = ModelBackend::create(*options_.model);
    if (!backend) return Error{backend.error()};
    model_ = std::move(*backend);
  }
  const size_t threads = std::max<size_t>(1, options_.threads);
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_payload_max_length(SERVICE_MAX_BODY_BYTES);
  server_->set_read_timeout(std::chrono::seconds(10));
  server_->set_write_timeout(std::chrono::seconds(10));
  server_->set_keep_alive_max_count(100);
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
  return port_;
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
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

void AssistantServer::installRoutes() {
  for (const ServiceEndpoint endpoint : SERVICE_ENDPOINTS) {
    server_->Post(std::string(servicePath(endpoint)), [this, endpoint](const httplib::Request& req, httplib::Response& res) {
      ++counters_.requests;
      if (!limiter_.allow(req.remote_addr, monotonicMs())) {
        ++counters_.rateLimited;
        res.set_header("Retry-After", "5");
        sendJson(res, serviceError(429, ERROR_RATE_LIMITED));
        return;
      }
      AnswerSettings settings;
      settings.forModel = model_.has_value();
      settings.study = [this](const std::string& summary) { return studies_.study(summary); };
      RuleAnswer answer = answerServiceRequest(endpoint, req.body, settings);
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
