// The simulated BIOS area and its BIOS32 headers.
#include "sim/bios_area.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vornax::sim {
namespace {

constexpr std::array<uint8_t, 4> kSignature = {'_', '3', '2', '_'};
// Header layout: signature, entry point dword, revision, length in paragraphs, checksum.
constexpr uint32_t kEntryOffset = 4;
constexpr uint32_t kRevisionOffset = 8;
constexpr uint32_t kLengthOffset = 9;
constexpr uint32_t kChecksumOffset = 10;
constexpr uint8_t kRevision = 0;
constexpr uint8_t kLengthParagraphs = 1;
constexpr uint8_t kWrongBy = 1;

// A fixed linear congruential sequence stands in for ROM code and data.
constexpr uint32_t kLcgMultiplier = 1103515245;
constexpr uint32_t kLcgIncrement = 12345;
constexpr uint32_t kLcgSeed = 0x5A3C2F11;
constexpr unsigned kLcgByteShift = 16;

}  // namespace

BiosArea::BiosArea() : MemoryBlock(kFirst, kSize, 0x00, Access::kReadOnly) {
  auto rom = bytes();
  uint32_t state = kLcgSeed;
  for (auto& byte : rom) {
    state = state * kLcgMultiplier + kLcgIncrement;
    byte = static_cast<uint8_t>(state >> kLcgByteShift);
  }
  // Only the headers placed on purpose may carry the signature.
  for (size_t i = 0; i + kSignature.size() <= rom.size(); ++i)
    if (std::equal(kSignature.begin(), kSignature.end(), rom.begin() + static_cast<std::ptrdiff_t>(i)))
      rom[i] = 0x00;
}

void BiosArea::place_bios32_header(uint32_t address, bool checksum_ok) {
  if (address < kFirst || address > kLastHeader)
    throw std::invalid_argument("a BIOS32 header must start between 0xE0000 and 0xFFFF0");
  std::array<uint8_t, kHeaderBytes> header{};
  std::copy(kSignature.begin(), kSignature.end(), header.begin());
  for (unsigned i = 0; i < sizeof kEntryPoint; ++i)
    header[kEntryOffset + i] = static_cast<uint8_t>(kEntryPoint >> (8 * i));
  header[kRevisionOffset] = kRevision;
  header[kLengthOffset] = kLengthParagraphs;
  uint8_t sum = 0;
  for (uint8_t b : header) sum = static_cast<uint8_t>(sum + b);
  header[kChecksumOffset] = static_cast<uint8_t>(-sum + (checksum_ok ? 0 : kWrongBy));
  load(address, header);
}

}  // namespace vornax::sim
