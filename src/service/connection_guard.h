// What stands between a socket and the HTTP library: framing with bounds and deadlines, a cap on
// open connections, and a thread per connection that never waits on a slow client for long.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include <httplib.h>

#include "assist/assistant_service.h"

namespace vw::service {

struct ConnectionLimits {
  size_t maxHeadBytes = 16 * 1024;  // request line, headers and a chunked body's trailers
  size_t maxHeaderCount = 64;
  size_t maxBodyBytes = SERVICE_MAX_BODY_BYTES;  // after removing the chunked framing
  std::chrono::milliseconds idle{5000};      // waiting for the first byte of a request
  std::chrono::milliseconds head{10000};     // from the first byte to the end of the headers
  std::chrono::milliseconds request{30000};  // from the first byte to the end of the body
  std::chrono::milliseconds write{10000};    // writing one reply
  size_t requestsPerConnection = 100;
  size_t maxConnections = 384;
  size_t maxConnectionsPerClient = 256;
  // Request bodies held at once, over all connections; a body that does not fit is refused (503).
  size_t maxBufferedBodyBytes = 96 * 1024 * 1024;
};

// Bytes shared out up to a total; safe from several threads.
class ByteBudget {
 public:
  explicit ByteBudget(size_t total) : total_(total) {}
  bool take(size_t bytes);
  void giveBack(size_t bytes) { used_.fetch_sub(bytes); }

 private:
  size_t total_;
  std::atomic<size_t> used_{0};
};

// Header texts: ASCII lower case, and without the blanks around them.
std::string asciiLower(std::string_view text);
std::string_view withoutBlanks(std::string_view text);

// The one key under which a client is counted: every loopback address (127.0.0.0/8, ::1, and
// their IPv4-mapped forms) is one client, since any local program can pick any of them.
std::string clientKeyOf(const std::string& address);

// The open connections. A new one over a cap closes the longest-waiting connection that is not
// being answered (of the same client when that client's cap is reached); when every connection is
// being answered, the new one is refused.
class ConnectionTable {
 public:
  explicit ConnectionTable(const ConnectionLimits& limits) : limits_(limits) {}

  struct Entry {
    int sock;
    std::string client;
    std::chrono::steady_clock::time_point since;  // when it began to wait
    bool answering = false;
    bool evicted = false;
  };
  using Handle = std::list<Entry>::iterator;

  // False when the connection may not be kept (the caps are reached and nothing can give way, or
  // the server is stopping).
  bool admit(int sock, const std::string& client, Handle& handle);
  void setAnswering(Handle handle, bool answering);
  void remove(Handle handle);
  // Wakes every connection so that it ends; later ones are refused.
  void closeAll();

 private:
  bool evictOne(const std::string* client);

  ConnectionLimits limits_;
  std::mutex mutex_;
  std::list<Entry> entries_;
  bool stopping_ = false;
};

// Threads made as connections arrive (up to a ceiling) and kept a while for the next ones.
class ConnectionPool final : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(size_t maxThreads, size_t keptThreads = 8) : max_(maxThreads), kept_(keptThreads) {}
  ~ConnectionPool() override { shutdown(); }
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  void work();

  size_t max_, kept_;
  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::deque<std::function<void()>> jobs_;
  size_t threads_ = 0, idle_ = 0;
  bool stopping_ = false;
};

// What a request's framing was refused for: a status and an error code.
struct Refusal {
  int status = 0;
  const char* code = "";
  explicit operator bool() const { return status != 0; }
};

// One request taken off the socket whole: the head handed on, without the framing headers, with
// a Content-Length of the decoded body.
struct IncomingRequest {
  std::string head;
  std::string body;
};

enum class ReadResult { Request, Closed, Refused };

// Reads requests off one connection within the limits; bytes past a request stay for the next.
class RequestReader {
 public:
  RequestReader(int sock, const ConnectionLimits& limits, ByteBudget& bodies) : sock_(sock), limits_(limits), bodies_(bodies) {}
  ~RequestReader() { releaseBody(); }
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;
  // Request: out is filled. Closed: the client left, went quiet or missed a deadline. Refused:
  // refusal says why (the connection must be closed after answering it).
  ReadResult next(IncomingRequest& out, Refusal& refusal);
  // Gives back the share of the body budget the last request took (once it has been answered).
  void releaseBody();

 private:
  bool holdBody(size_t bytes);
  enum class Got { Data, Closed, TimedOut };
  Got fill(std::chrono::steady_clock::time_point deadline);
  Refusal readChunked(std::string& body, std::chrono::steady_clock::time_point deadline, bool& lost);
  bool readLine(std::string& line, size_t limit, std::chrono::steady_clock::time_point deadline, bool& tooLong);

  int sock_;
  const ConnectionLimits& limits_;
  ByteBudget& bodies_;
  size_t held_ = 0;
  std::string buffer_;
  size_t consumed_ = 0;
};

// Writes all of data within the deadline; false when the client does not take it in time.
bool writeAll(int sock, const char* data, size_t size, std::chrono::steady_clock::time_point deadline);

// The address of the socket's other end, as text.
std::string peerAddressOf(int sock);

// Ends the sending side, and reads what the client still sends for a short while, so that a
// client still sending its request gets to read the reply refusing it.
void lingeringClose(int sock);

// A plain HTTP/1.1 reply with a JSON body, closing the connection.
std::string closingJsonReply(int status, const std::string& json);

// The stream the library reads one prepared request from and writes its reply through.
class PreparedStream final : public httplib::Stream {
 public:
  PreparedStream(int sock, IncomingRequest request, const ConnectionLimits& limits);
  bool is_readable() const override { return position_ < head_.size() + body_.size(); }
  bool is_writable() const override { return !writeFailed_; }
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }
  size_t bodySize() const { return bodySize_; }

 private:
  int sock_;
  std::string head_, body_;
  size_t position_ = 0, bodySize_ = 0;
  const ConnectionLimits& limits_;
  bool writing_ = false, writeFailed_ = false;
  std::chrono::steady_clock::time_point writeDeadline_;
};

}  // namespace vw::service
