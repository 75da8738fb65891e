// A token bucket per client: each client may send a burst, then as many requests as the rate refills.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vw::service {

class RateLimiter {
 public:
  // perMinute 0 turns the limit off; burst is the bucket's size (at least 1).
  RateLimiter(double perMinute, double burst);

  // Takes a token from the client's bucket at time nowMs (a monotonic clock);
  // false when the bucket is empty. Safe to call from several threads.
  bool allow(const std::string& client, double nowMs);

  bool enabled() const { return perMs_ > 0; }

 private:
  struct Bucket {
    double tokens = 0;
    double lastMs = 0;
  };
  // Buckets that have refilled completely are dropped when the table grows past this.
  static constexpr size_t PRUNE_AT = 4096;

  double perMs_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace vw::service
