// The persistent per-user key-value store: text values under text keys.
#pragma once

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
  virtual Expected<bool> write(std::string_view key, std::string_view value) = 0;
  virtual Expected<bool> remove(std::string_view key) = 0;

  // The text under the key, or nothing when it is absent or cannot be read.
  std::optional<std::string> get(std::string_view key) {
    auto value = read(key);
    if (!value) return std::nullopt;
    return std::move(*value);
  }
};

}  // namespace vw
