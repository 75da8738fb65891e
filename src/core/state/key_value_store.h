// The persistent per-user key-value store: text values under text keys.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/expected.h"

namespace vw {

// Reads and writes never throw; a failed write leaves the stored value as it was.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // The text under the key, nothing when the key is absent, or an error when the store cannot be read.
  virtual Expected<std::optional<std::string>> read(std::string_view key) = 0;
  virtual Expected<void> write(std::string_view key, std::string_view value) = 0;
  virtual Expected<void> remove(std::string_view key) = 0;

  // Runs body as one write transaction taken before its first read, so that
  // writers in other processes wait for it and none of their writes is lost
  // between body's reads and writes. Body's writes are kept only when body
  // and the commit succeed. A store that no other process shares just runs body.
  virtual Expected<void> writeTransaction(const std::function<Expected<void>()>& body) { return body(); }

  // A mark that changes when another connection has written to the store since
  // the mark was last taken; this connection's own writes leave it as it is.
  virtual std::uint64_t othersChangeMark() { return 0; }

  // The text under the key, or nothing when it is absent or cannot be read.
  std::optional<std::string> get(std::string_view key) {
    auto value = read(key);
    if (!value) return std::nullopt;
    return std::move(*value);
  }
};

}  // namespace vw
