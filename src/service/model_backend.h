// An optional language model behind the service: an OpenAI-compatible chat-completions endpoint.
#pragma once

#include <optional>
#include <string>

#include "model/expected.h"

namespace vw::service {

struct ModelSettings {
  std::string url;    // "http://127.0.0.1:8080", ".../v1" or ".../v1/chat/completions"
  std::string model;  // sent as "model"; empty sends "default"
  int timeoutMs = 20000;  // for the whole exchange, from connecting to the reply's last byte
  bool acceptsImages = false;
};

// Asks the model; every call opens its own connection, so calls may run on
// several threads at once. Failures are errors, never exceptions.
class ModelBackend {
 public:
  // The error names what is wrong with the URL.
  static Expected<ModelBackend> create(const ModelSettings& settings);

  // The content of the first choice's message. imageDataUrl, when given, goes
  // with the text as an image part. A reply past the time-out or over a size
  // limit is an error.
  Expected<std::string> complete(const std::string& instructions, const std::string& context,
                                 const std::string* imageDataUrl = nullptr) const;

  bool acceptsImages() const { return settings_.acceptsImages; }
  // The path asked, with the URL's query: "/v1/chat/completions?key=1".
  const std::string& path() const { return path_; }

 private:
  ModelBackend() = default;
  ModelSettings settings_;
  std::string origin_;  // scheme://host:port
  std::string path_;  // with the URL's query, if any
};

}  // namespace vw::service
