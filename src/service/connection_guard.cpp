// What stands between a socket and the HTTP library: framing with bounds and deadlines, a cap on
// open connections, and a thread per connection that never waits on a slow client for long.
#include "connection_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <thread>

namespace vw::service {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left for one poll. The cast drops fractions, so with under 1 ms left the deadline
// counts as passed. The 60 s cap keeps the value within an int; for a deadline 90 s ahead, waitFor
// polls for 60 s, finds it not yet reached and polls again for the rest.
int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// True when the socket becomes ready for events before the deadline.
bool waitFor(int sock, short events, Clock::time_point deadline) {
  for (;;) {
    const int wait = msUntil(deadline);
    if (wait <= 0) return false;
    pollfd p{sock, events, 0};
    const int r = ::poll(&p, 1, wait);
    if (r > 0) return true;
    // A timeout or EINTR goes round again with the time left worked out anew, so signals do not
    // lengthen the wait. A hang-up or socket error also makes poll return more than 0; the recv or
    // send that follows then reports it.
    if (r < 0 && errno != EINTR) return false;
  }
}

const char* reasonOf(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
    port = ntohs(a.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof(text));
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 would be where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string clientKeyOf(const std::string& address) {
  std::string_view a = address;
  if (a.starts_with("::ffff:")) a.remove_prefix(7);
  if (a.starts_with("127.") || a == "::1") return "loopback";
  return std::string(a);
}

// ---- the connection table ----

bool ConnectionTable::admit(int sock, const std::string& client, Handle& handle) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  size_t total = 0, ofClient = 0;
  for (const auto& e : entries_) {
    // An evicted entry stays in the list until its own thread removes it. Its place is already
    // given away, so counting it would evict a second connection for the same room.
    if (e.evicted) continue;
    ++total;
    if (e.client == client) ++ofClient;
  }
  // The client's own cap is tested first, so a client that has reached it can only push out its
  // own connections, even when the total is reached too.
  if (ofClient >= limits_.maxConnectionsPerClient) {
    if (!evictOne(&client)) return false;
  } else if (total >= limits_.maxConnections) {
    if (!evictOne(nullptr)) return false;
  }
  entries_.push_back(Entry{sock, client, Clock::now()});
  // List iterators stay valid while other entries come and go, so the connection's thread can keep
  // the handle until it calls remove.
  handle = std::prev(entries_.end());
  return true;
}

// Call with mutex_ held, as admit does. A null client means the oldest waiting connection of any
// client may go.
bool ConnectionTable::evictOne(const std::string* client) {
  Entry* oldest = nullptr;
  for (auto& e : entries_) {
    if (e.evicted || e.answering || (client && e.client != *client)) continue;
    if (!oldest || e.since < oldest->since) oldest = &e;
  }
  if (!oldest) return false;
  // Its own thread sees the connection end, and closes and removes it.
  ::shutdown(oldest->sock, SHUT_RDWR);
  oldest->evicted = true;
  return true;
}

void ConnectionTable::setAnswering(Handle handle, bool answering) {
  std::lock_guard lock(mutex_);
  handle->answering = answering;
  // Restarted at both changes: once a reply is done, the connection's wait counts from that moment
  // and not from when it was admitted, so a busy client is not taken for the longest-waiting one.
  handle->since = Clock::now();
}

void ConnectionTable::remove(Handle handle) {
  std::lock_guard lock(mutex_);
  entries_.erase(handle);
}

void ConnectionTable::closeAll() {
  std::lock_guard lock(mutex_);
  // Set under the same lock as the shutdowns: a connection is either in the list already and woken
  // here, or finds stopping_ set in admit.
  stopping_ = true;
  for (auto& e : entries_) ::shutdown(e.sock, SHUT_RDWR);
}

// ---- the thread pool ----

void ConnectionPool::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(fn));
  // Idle threads are weighed against the whole queue, since a notified thread counts as idle until
  // it wakes. With one idle thread and two quick jobs, the first gives 1 >= 1 and wakes it; the
  // second gives 1 >= 2, false, and makes a new thread. At the ceiling the job stays queued until
  // a thread is done.
  if (idle_ >= jobs_.size()) {
    wake_.notify_one();
  } else if (threads_ < max_) {
    // Counted before the thread runs, so that shutdown also waits for one that has not reached
    // work() yet. The threads are detached, and this count stands in for joining them.
    ++threads_;
    std::thread([this] { work(); }).detach();
  }
}

void ConnectionPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // Jobs are looked at before stopping_, so what was queued before a shutdown is still run.
    if (!jobs_.empty()) {
      auto fn = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      fn();
      // Whatever the job captured is destroyed here, while the lock is not held, so its
      // destructors cannot hold up the pool or block on mutex_.
      fn = nullptr;
      lock.lock();
      continue;
    }
    // Reached with no job after 30 s or on stopping. With 10 threads and 8 kept, two leave; the
    // test and the decrement happen under one lock, so idle threads leaving together do not go
    // below the kept number.
    if (stopping_ || threads_ > kept_) break;
  }
  --threads_;
  ended_.notify_all();
}

void ConnectionPool::shutdown() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return threads_ == 0; });
}

// ---- reading requests ----

bool ByteBudget::take(size_t bytes) {
  size_t used = used_.load();
  do {
    // Comparing with what is left avoids the overflow that used + bytes could have. With 96 MiB in
    // total and 90 in use, a request for 10 exceeds the 6 left. When another thread changes used_
    // first, the exchange reloads used and the test runs again.
    if (bytes > total_ - std::min(used, total_)) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}

bool RequestReader::holdBody(size_t bytes) {
  if (!bodies_.take(bytes)) return false;
  // Added up, because a chunked body takes its share chunk by chunk; releaseBody gives the sum
  // back in one go and zeroes it, so calling it again changes nothing.
  held_ += bytes;
  return true;
}

void RequestReader::releaseBody() {
  bodies_.giveBack(held_);
  held_ = 0;
}

RequestReader::Got RequestReader::fill(Clock::time_point deadline) {
  if (!waitFor(sock_, POLLIN, deadline)) return Got::TimedOut;
  constexpr size_t PIECE = 64 * 1024;
  const size_t had = buffer_.size();
  // Growing the buffer may move it: views into buffer_ do not outlive a call to fill.
  buffer_.resize(had + PIECE);
  ssize_t got;
  do {
    got = ::recv(sock_, buffer_.data() + had, PIECE, 0);
  } while (got < 0 && errno == EINTR);
  // An error (-1) counts as 0 bytes, which restores the buffer to what it held before.
  buffer_.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
  return got > 0 ? Got::Data : Got::Closed;
}

bool RequestReader::readLine(std::string& line, size_t limit, Clock::time_point deadline, bool& tooLong) {
  tooLong = false;
  size_t from = consumed_;
  for (;;) {
    const size_t end = buffer_.find("\r\n", from);
    if (end != std::string::npos) {
      if (end - consumed_ > limit) {
        tooLong = true;
        return false;
      }
      line.assign(buffer_, consumed_, end - consumed_);
      consumed_ = end + 2;
      return true;
    }
    if (buffer_.size() - consumed_ > limit) {
      tooLong = true;
      return false;
    }
    // Searching resumes one byte back, because the last byte may be a CR whose LF comes with the
    // next piece.
    from = std::max(consumed_, buffer_.size() == 0 ? 0 : buffer_.size() - 1);
    if (fill(deadline) != Got::Data) return false;
  }
}

// Three outcomes: lost is set when the client left or missed the deadline, a non-zero status
// refuses the request, and an empty Refusal with lost false means the body is complete.
Refusal RequestReader::readChunked(std::string& body, Clock::time_point deadline, bool& lost) {
  lost = false;
  std::string line;
  bool tooLong = false;
  for (;;) {
    if (!readLine(line, 1024, deadline, tooLong)) {
      if (tooLong) return {400, ERROR_INVALID_REQUEST};
      lost = true;
      return {};
    }
    const std::string_view sizeText = withoutBlanks(std::string_view(line).substr(0, line.find(';')));
    size_t size = 0;
    const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
    // The whole text must be hexadecimal digits. "1a;x=y" was cut to "1a" and gives 26; "0x1a"
    // stops at the x and is refused, as is a number too large for size_t.
    if (sizeText.empty() || ec != std::errc() || end != sizeText.data() + sizeText.size()) return {400, ERROR_INVALID_REQUEST};
    // body never exceeds the limit, as each chunk passes this test before it is appended, so the
    // subtraction cannot wrap.
    if (size > limits_.maxBodyBytes - body.size()) return {413, ERROR_TOO_LARGE};
    if (size == 0) break;
    if (!holdBody(size)) return {503, ERROR_BUSY};
    while (buffer_.size() - consumed_ < size + 2) {
      if (fill(deadline) != Got::Data) {
        lost = true;
        return {};
      }
    }
    body.append(buffer_, consumed_, size);
    if (buffer_.compare(consumed_ + size, 2, "\r\n") != 0) return {400, ERROR_INVALID_REQUEST};
    consumed_ += size + 2;
    // Consumed bytes are dropped only in large steps: erasing after each chunk would shift the
    // rest of the buffer for every tiny one, and never erasing would keep the body twice.
    if (consumed_ > 256 * 1024) {
      buffer_.erase(0, consumed_);
      consumed_ = 0;
    }
  }
  // Trailers, held to the header limits; they are read and dropped.
  size_t count = 0, bytes = 0;
  for (;;) {
    if (!readLine(line, limits_.maxHeadBytes, deadline, tooLong)) {
      if (tooLong) return {431, ERROR_HEADERS_TOO_LARGE};
      lost = true;
      return {};
    }
    if (line.empty()) return {};
    bytes += line.size() + 2;
    if (++count > limits_.maxHeaderCount || bytes > limits_.maxHeadBytes) return {431, ERROR_HEADERS_TOO_LARGE};
  }
}

ReadResult RequestReader::next(IncomingRequest& out, Refusal& refusal) {
  // Given back before waiting, so an idle connection holds no share of the budget.
  releaseBody();
  if (consumed_ > 0) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  // Bytes already received with the previous request start this one at once, without the idle
  // wait.
  if (buffer_.empty() && fill(Clock::now() + limits_.idle) != Got::Data) return ReadResult::Closed;
  const auto firstByte = Clock::now();
  const auto headDeadline = firstByte + limits_.head;
  const auto requestDeadline = firstByte + limits_.request;
  const auto refuse = [&](int status, const char* code) {
    refusal = {status, code};
    return ReadResult::Refused;
  };

  size_t headEnd = std::string::npos, scanned = 0;
  for (;;) {
    headEnd = buffer_.find("\r\n\r\n", scanned);
    if (headEnd != std::string::npos) break;
    if (buffer_.size() > limits_.maxHeadBytes) return refuse(431, ERROR_HEADERS_TOO_LARGE);
    // Up to three bytes of the blank line's "\r\n\r\n" may already be here: with 100 bytes ending
    // in "\r\n\r", the search resumes at 97 and finds it once the LF arrives.
    scanned = buffer_.size() < 3 ? 0 : buffer_.size() - 3;
    if (fill(headDeadline) != Got::Data) return ReadResult::Closed;
  }
  // One fill can bring 64 KiB, so an oversized head may arrive complete and get past the test in
  // the loop.
  if (headEnd + 4 > limits_.maxHeadBytes) return refuse(431, ERROR_HEADERS_TOO_LARGE);
  const std::string_view head(buffer_.data(), headEnd);
  // Only CRLF ends a line: a lone CR or LF, or a NUL, would be read differently by different readers.
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '\0' || (c == '\n' && (i == 0 || head[i - 1] != '\r')) || (c == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n'))) {
      return refuse(400, ERROR_INVALID_REQUEST);
    }
  }

  std::string kept;
  size_t lineStart = head.find("\r\n");
  kept.append(head.substr(0, lineStart == std::string_view::npos ? head.size() : lineStart));
  kept.append("\r\n");
  size_t headerCount = 0, lengthCount = 0, transferCount = 0;
  std::string length, transfer, encoding, expect;
  while (lineStart != std::string_view::npos) {
    lineStart += 2;
    const size_t lineEnd = head.find("\r\n", lineStart);
    const std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
    lineStart = lineEnd;
    if (++headerCount > limits_.maxHeaderCount) return refuse(431, ERROR_HEADERS_TOO_LARGE);
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return refuse(400, ERROR_INVALID_REQUEST);
    const std::string_view name = line.substr(0, colon);
    // This also refuses "Host : x" and a folded line, which starts with a blank.
    if (name.find_first_of(" \t") != std::string_view::npos) return refuse(400, ERROR_INVALID_REQUEST);
    const std::string key = asciiLower(name);
    const std::string_view value = withoutBlanks(line.substr(colon + 1));
    if (key == "content-length") {
      ++lengthCount;
      length = value;
    } else if (key == "transfer-encoding") {
      ++transferCount;
      transfer = asciiLower(value);
    } else if (key == "content-encoding") {
      // Repeated headers are joined, so two "identity" values become "identity,identity" and are
      // refused with 415 below.
      if (!encoding.empty()) encoding += ",";
      encoding += asciiLower(value);
    } else if (key == "expect") {
      expect = asciiLower(value);
    } else {
      kept.append(line);
      kept.append("\r\n");
    }
  }

  // One framing, stated once: two lengths, two transfer codings, or both, could be read two ways.
  if (lengthCount > 1 || transferCount > 1 || (lengthCount && transferCount)) return refuse(400, ERROR_INVALID_REQUEST);
  // Bodies are read as sent: a compressed body would have to be inflated without knowing its size.
  if (!encoding.empty() && encoding != "identity") return refuse(415, ERROR_UNSUPPORTED_ENCODING);
  if (transferCount && transfer != "chunked") return refuse(415, ERROR_UNSUPPORTED_ENCODING);
  size_t declared = 0;
  if (lengthCount) {
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
    if (length.empty() || ec != std::errc() || end != length.data() + length.size()) return refuse(400, ERROR_INVALID_REQUEST);
    if (declared > limits_.maxBodyBytes) return refuse(413, ERROR_TOO_LARGE);
    // Room for the body is taken before it is read: many clients sending large bodies at once
    // wait for no memory that is not there.
    if (!holdBody(declared)) return refuse(503, ERROR_BUSY);
  }
  consumed_ = headEnd + 4;
  // Sent only after the checks above, so a client holding back its body learns of a refusal before
  // sending it.
  if (expect == "100-continue" && (transferCount || declared > 0)) {
    constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
    if (!writeAll(sock_, CONTINUE.data(), CONTINUE.size(), Clock::now() + limits_.write)) return ReadResult::Closed;
  }

  std::string body;
  if (transferCount) {
    bool lost = false;
    const Refusal r = readChunked(body, requestDeadline, lost);
    if (lost) return ReadResult::Closed;
    if (r) return refuse(r.status, r.code);
  } else if (declared > 0) {
    while (buffer_.size() - consumed_ < declared) {
      if (fill(requestDeadline) != Got::Data) return ReadResult::Closed;
    }
    buffer_.erase(0, consumed_);
    consumed_ = 0;
    // When nothing follows the body, the buffer itself becomes the body without a copy; otherwise
    // the bytes past it stay for the next request.
    if (buffer_.size() == declared) {
      body = std::move(buffer_);
      buffer_.clear();
    } else {
      body.assign(buffer_, 0, declared);
      consumed_ = declared;
    }
  }
  kept.append("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  out.head = std::move(kept);
  out.body = std::move(body);
  return ReadResult::Request;
}

// ---- writing ----

bool writeAll(int sock, const char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!waitFor(sock, POLLOUT, deadline)) return false;
    const ssize_t sent = ::send(sock, data, size, MSG_NOSIGNAL);
    if (sent < 0) {
      // Retrying goes back through waitFor, so the deadline still holds.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

void lingeringClose(int sock) {
  ::shutdown(sock, SHUT_WR);
  // What the client still sends is read and dropped for a moment, so that closing does not reset
  // the connection before the client has read the reply.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  char sink[16 * 1024];
  size_t drained = 0;
  // Ends after 2 s or 16 MiB, whichever comes first; closing the descriptor is left to the caller.
  while (drained < 16 * 1024 * 1024 && waitFor(sock, POLLIN, deadline)) {
    const ssize_t got = ::recv(sock, sink, sizeof(sink), 0);
    if (got <= 0) break;
    drained += static_cast<size_t>(got);
  }
}

std::string closingJsonReply(int status, const std::string& json) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
         "\r\nConnection: close\r\n\r\n" + json;
}

PreparedStream::PreparedStream(int sock, IncomingRequest request, const ConnectionLimits& limits)
    : sock_(sock), head_(std::move(request.head)), body_(std::move(request.body)), bodySize_(body_.size()), limits_(limits) {}

ssize_t PreparedStream::read(char* ptr, size_t size) {
  size_t copied = 0;
  if (position_ < head_.size()) {
    copied = std::min(size, head_.size() - position_);
    std::copy_n(head_.data() + position_, copied, ptr);
  } else if (position_ - head_.size() < body_.size()) {
    const size_t at = position_ - head_.size();
    copied = std::min(size, body_.size() - at);
    std::copy_n(body_.data() + at, copied, ptr);
  }
  position_ += copied;
  // The library keeps its own copy of the body: this one goes as soon as it is read.
  if (copied > 0 && position_ == head_.size() + body_.size() && !body_.empty()) {
    // With body_ emptied, the end of the data is the end of the head, so is_readable() still
    // answers false.
    position_ = head_.size();
    std::string().swap(body_);
  }
  return static_cast<ssize_t>(copied);
}

ssize_t PreparedStream::write(const char* ptr, size_t size) {
  if (writeFailed_) return -1;
  if (!writing_) {
    writing_ = true;
    // The deadline runs from the first write and covers the whole reply, so a client taking a few
    // bytes at a time cannot extend it.
    writeDeadline_ = Clock::now() + limits_.write;
  }
  if (!writeAll(sock_, ptr, size, writeDeadline_)) {
    writeFailed_ = true;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

std::string peerAddressOf(int sock) {
  std::string ip;
  int port = 0;
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  // If the other end is already gone, the address comes back empty.
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
  return ip;
}

void PreparedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

void PreparedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

}  // namespace vw::service
