// Sources of new identifiers for components, wires, projects and circuits.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace vw {

class IdSource {
 public:
  virtual ~IdSource() = default;
  virtual std::string newId() = 0;
};

// Random version 4 UUIDs in their text form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
class RandomIdSource final : public IdSource {
 public:
  RandomIdSource();
  std::string newId() override;

 private:
  std::mt19937_64 engine_;
};

// Formats 128 random bits as a version 4 UUID, setting the version and variant bits.
std::string formatUuidV4(std::uint64_t high, std::uint64_t low);

}  // namespace vw
