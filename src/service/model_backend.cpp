// An optional language model behind the service: an OpenAI-compatible chat-completions endpoint.
#include "model_backend.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "model/json_text.h"

namespace vw::service {

namespace {
constexpr std::string_view COMPLETIONS_PATH = "/chat/completions";
constexpr int MAX_TOKENS = 700;
// A reply longer than this is no answer of the length asked for: it is cut off and not used.
constexpr size_t MODEL_REPLY_MAX_BYTES = 1024 * 1024;
}  // namespace

Expected<ModelBackend> ModelBackend::create(const ModelSettings& settings) {
  const std::string& url = settings.url;
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return Error{"the model URL needs http:// or https://"};
  const std::string s = url.substr(0, scheme);
  if (s != "http" && s != "https") return Error{"the model URL needs http:// or https://"};
  const size_t pathAt = url.find('/', scheme + 3);
  const std::string authority = url.substr(scheme + 3, pathAt == std::string::npos ? std::string::npos : pathAt - scheme - 3);
  if (authority.empty() || authority.find('@') != std::string::npos) {
    return Error{"the model URL needs a host (and no user name or password in it)"};
  }
  ModelBackend backend;
  backend.settings_ = settings;
  backend.origin_ = s + "://" + authority;
  std::string path = pathAt == std::string::npos ? "" : url.substr(pathAt);
  // A query (an API key, a version) stays at the end, after the path made here; a fragment is not sent.
  path = path.substr(0, path.find('#'));
  const size_t queryAt = path.find('?');
  const std::string query = queryAt == std::string::npos ? "" : path.substr(queryAt);
  path = path.substr(0, queryAt);
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.size() >= COMPLETIONS_PATH.size() && path.compare(path.size() - COMPLETIONS_PATH.size(), COMPLETIONS_PATH.size(), COMPLETIONS_PATH) == 0) {
    backend.path_ = path;
  } else if (path.empty()) {
    backend.path_ = "/v1" + std::string(COMPLETIONS_PATH);
  } else {
    backend.path_ = path + std::string(COMPLETIONS_PATH);
  }
  backend.path_ += query;
  return backend;
}

Expected<std::string> ModelBackend::complete(const std::string& instructions, const std::string& context,
                                             const std::string* imageDataUrl) const {
  Json user;
  if (imageDataUrl) {
    user = Json::array({Json{{"type", "text"}, {"text", context}},
                        Json{{"type", "image_url"}, {"image_url", Json{{"url", *imageDataUrl}}}}});
  } else {
    user = context;
  }
  const Json body = {
      {"model", settings_.model.empty() ? "default" : settings_.model},
      {"messages", Json::array({Json{{"role", "system"}, {"content", instructions}}, Json{{"role", "user"}, {"content", user}}})},
      {"temperature", 0.3},
      {"max_tokens", MAX_TOKENS},
      {"stream", false},
  };

  httplib::Client client(origin_);
  // The whole exchange has one deadline, however the model sends its reply (a byte at a time
  // included): past it, the connection is cut from the side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.timeoutMs);
  const auto timeout = std::chrono::milliseconds(settings_.timeoutMs);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  client.set_keep_alive(false);

  httplib::Request request;
  request.method = "POST";
  request.path = path_;
  request.set_header("Content-Type", "application/json");
  request.body = dumpJson(body);
  std::string replyBody;
  bool tooLong = false;
  request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
    if (replyBody.size() + size > MODEL_REPLY_MAX_BYTES) {
      tooLong = true;
      return false;
    }
    replyBody.append(data, size);
    return std::chrono::steady_clock::now() < deadline;
  };

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false, cut = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_until(lock, deadline, [&] { return done; })) return;
    cut = true;
    // Again until the call ends: a stop that comes while the connection is still being made finds
    // no socket to cut yet.
    do {
      client.stop();
    } while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }));
  });
  auto result = client.send(request);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  watchdog.join();

  if (tooLong) return Error{"the model's reply is longer than " + std::to_string(MODEL_REPLY_MAX_BYTES) + " bytes"};
  if (cut || std::chrono::steady_clock::now() >= deadline) return Error{"the model did not answer in time"};
  if (!result) return Error{"the model did not answer (" + httplib::to_string(result.error()) + ")"};
  if (result->status < 200 || result->status > 299) return Error{"the model answered " + std::to_string(result->status)};
  result->body = std::move(replyBody);
  auto reply = parseJson(result->body);
  if (!reply) return Error{"the model's reply is not JSON"};
  const Json* content = nullptr;
  if (reply->is_object() && reply->contains("choices") && (*reply)["choices"].is_array() && !(*reply)["choices"].empty()) {
    const Json& choice = (*reply)["choices"][0];
    if (choice.is_object() && choice.contains("message") && choice["message"].is_object() &&
        choice["message"].contains("content")) {
      content = &choice["message"]["content"];
    }
  }
  if (!content || !content->is_string()) return Error{"the model's reply has no message content"};
  return content->get<std::string>();
}

}  // namespace vw::service
