// Random version 4 UUIDs for new records.
#include "state/id_source.h"

namespace vw {

// Turns 128 bits from a 64-bit Mersenne Twister, seeded once per object from eight random_device
// words, into UUID text.
RandomIdSource::RandomIdSource() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  engine_.seed(seed);
}

std::string RandomIdSource::newId() {
  const std::uint64_t high = engine_();
  const std::uint64_t low = engine_();
  return formatUuidV4(high, low);
}

std::string formatUuidV4(std::uint64_t high, std::uint64_t low) {
  high = (high & ~0xF000ull) | 0x4000ull;                            // version 4
  // Sets the top two bits of low to 10, so the fourth group starts with 8, 9, a or b.
  low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);              // variant 10xx
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  // Nibble 0 is the lowest: put(high, 7, 4) writes nibbles 7 down to 4, bits 31 to 16.
  auto put = [&](std::uint64_t bits, int fromNibble, int count) {
    for (int i = fromNibble; i > fromNibble - count; --i) out.push_back(HEX[(bits >> (4 * i)) & 0xF]);
  };
  put(high, 15, 8);
  out.push_back('-');
  put(high, 7, 4);
  out.push_back('-');
  put(high, 3, 4);
  out.push_back('-');
  put(low, 15, 4);
  out.push_back('-');
  put(low, 11, 12);
  return out;
}

}  // namespace vw
