// The HTTP transport of the tests: it holds every request until the test answers it.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assist/api_client.h"
#include "model/json_text.h"

namespace vw::test {

// A request waiting for its answer.
struct HeldRequest {
  HttpRequest request;
  std::function<void(Expected<HttpResponse>)> done;
};

// Answers the oldest request of the queue. Returns false when none waits.
inline bool answerOldest(std::deque<HeldRequest>& queue, Expected<HttpResponse> response) {
  if (queue.empty()) return false;
  HeldRequest oldest = std::move(queue.front());
  queue.pop_front();
  oldest.done(std::move(response));
  return true;
}

// Keeps every request and answers them only when told, oldest first, as the host's asynchronous HTTP
// client would. The waiting requests are in a queue of its own, or in one the test keeps (for a
// transport that a session owns).
class HeldTransport final : public HttpTransport {
 public:
  explicit HeldTransport(std::deque<HeldRequest>* queue = nullptr) : queue_(queue ? queue : &own_) {}

  void send(HttpRequest request, std::function<void(Expected<HttpResponse>)> done) override {
    if (ignoredMethod && request.method == *ignoredMethod) return;  // left unanswered and not held
    requests.push_back(request);
    queue_->push_back({std::move(request), std::move(done)});
  }
  // Answers the oldest request still waiting. Returns false when none waits.
  bool reply(int status, const std::string& body) { return answerOldest(*queue_, HttpResponse{status, body}); }
  bool failTransport(const std::string& message = "connection refused") { return answerOldest(*queue_, Error{message}); }
  size_t waiting() const { return queue_->size(); }
  // The JSON body of request i (counting every request sent), parsed.
  Json body(size_t i) const { return *parseJson(requests.at(i).body.value_or("null")); }

  // Requests of this method are neither held nor answered, as by a service too old to know them.
  std::optional<std::string> ignoredMethod;
  std::vector<HttpRequest> requests;  // every request held, in the order sent

 private:
  std::deque<HeldRequest> own_;
  std::deque<HeldRequest>* queue_;
};

}  // namespace vw::test
