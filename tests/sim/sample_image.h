// A sensible EEPROM image for simulated adapters in tests: MAC address
// 02:5A:3C:00:00:<n>, PWA number 123456-078, configuration word 0x4020, and
// the checksum word making all words sum to 0xBABA.
#pragma once

#include <cstdint>
#include <vector>

namespace vornax::test {

inline std::vector<uint16_t> sample_image(int words, uint8_t n) {
  std::vector<uint16_t> w(static_cast<size_t>(words), 0);
  w[0] = 0x5A02;
  w[1] = 0x003C;
  w[2] = static_cast<uint16_t>(n << 8);
  w[8] = 0x1234;
  w[9] = 0x5678;
  w[10] = 0x4020;
  uint16_t sum = 0;
  for (int i = 0; i + 1 < words; ++i) sum = static_cast<uint16_t>(sum + w[static_cast<size_t>(i)]);
  w.back() = static_cast<uint16_t>(0xBABA - sum);
  return w;
}

}  // namespace vornax::test
