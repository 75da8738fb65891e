// An optional language model behind the service: an OpenAI-compatible chat-completions endpoint.
#include "model_backend.h"

#include <chrono>

#include <httplib.h>

#include "model/json_text.h"

namespace vw::service {

namespace {
constexpr std::string_view COMPLETIONS_PATH = "/chat/completions";
constexpr int MAX_TOKENS = 700;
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
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.size() >= COMPLETIONS_PATH.size() && path.compare(path.size() - COMPLETIONS_PATH.size(), COMPLETIONS_PATH.size(), COMPLETIONS_PATH) == 0) {
    backend.path_ = path;
  } else if (path.empty()) {
    backend.path_ = "/v1" + std::string(COMPLETIONS_PATH);
  } else {
    backend.path_ = path + std::string(COMPLETIONS_PATH);
  }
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
  const auto timeout = std::chrono::milliseconds(settings_.timeoutMs);
  client.set_connection_timeout(timeout);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  client.set_keep_alive(false);
  auto result = client.Post(path_, dumpJson(body), "application/json");
  if (!result) return Error{"the model did not answer (" + httplib::to_string(result.error()) + ")"};
  if (result->status < 200 || result->status > 299) return Error{"the model answered " + std::to_string(result->status)};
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
