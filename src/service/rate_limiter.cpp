// A token bucket per client: each client may send a burst, then as many requests as the rate refills.
#include "rate_limiter.h"

#include <algorithm>

namespace vw::service {

RateLimiter::RateLimiter(double perMinute, double burst)
    : perMs_(perMinute > 0 ? perMinute / 60000.0 : 0), burst_(std::max(1.0, burst)) {}

bool RateLimiter::allow(const std::string& client, double nowMs) {
  if (!enabled()) return true;
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= PRUNE_AT) {
    std::erase_if(buckets_, [&](const auto& entry) {
      return entry.second.tokens + (nowMs - entry.second.lastMs) * perMs_ >= burst_;
    });
  }
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, nowMs});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, nowMs - b.lastMs) * perMs_);
    b.lastMs = std::max(b.lastMs, nowMs);
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

}  // namespace vw::service
