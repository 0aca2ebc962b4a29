// The sample image, adapters and benches of tests/support/sample_machines.h.
#include "tests/support/sample_machines.h"

#include <cstdio>
#include <utility>

#include "sim/pci_config_space.h"

namespace vornax::test {
namespace {

// Builds simulated PCs from the bottom up: an EEPROM image goes into an adapter, adapters go into
// a bench behind a host bridge, and the ready-made benches only choose the mix. The results are
// plain values with no shared state, so a test may alter its copy freely. An adapter's number n
// sets its MAC address and both register windows, so it must be unique within a bench.
constexpr uint16_t kChecksumTarget = 0xBABA;  // all words of a valid image sum to this
constexpr size_t kPwaWord = 8;
constexpr size_t kConfigWord = 10;
constexpr uint32_t kFirstMemoryBar = 0xFEB00000;  // adapter n's registers at n x 4 KiB above
constexpr uint32_t kFirstIoBar = 0xE001;          // adapter n's ports at n x 64 above
constexpr uint16_t kStatusMediumDevselFastBackToBack = 0x0290;

}  // namespace

std::vector<uint16_t> sample_image(int words, uint8_t n) {
  std::vector<uint16_t> w(static_cast<size_t>(words), 0);
  w[0] = 0x5A02;
  w[1] = 0x003C;
  w[2] = static_cast<uint16_t>(n << 8);
  w[kPwaWord] = 0x1234;
  w[kPwaWord + 1] = 0x5678;
  w[kConfigWord] = 0x4020;
  uint16_t sum = 0;
  // The sum stops before the last word, which then makes up the difference modulo 0x10000. For n =
  // 1 the other words sum to 0x040A, so the checksum is 0xBABA - 0x040A = 0xB6B0.
  for (size_t i = 0; i + 1 < w.size(); ++i) sum = static_cast<uint16_t>(sum + w[i]);
  w.back() = static_cast<uint16_t>(kChecksumTarget - sum);
  return w;
}

sim::PciFunctionConfig plain_function(uint8_t bus, uint8_t device, uint8_t function, uint16_t device_id,
                                      uint32_t class_code, uint8_t header_type) {
  sim::PciFunctionConfig f;
  f.bus = bus;
  f.device = device;
  f.function = function;
  f.vendor_id = kTestVendorId;
  f.device_id = device_id;
  f.class_code = class_code;
  f.header_type = header_type;
  f.status = kStatusMediumDevselFastBackToBack;
  return f;
}

sim::PciFunctionConfig host_bridge() { return plain_function(0, 0, 0, 0x0A00, 0x060000); }

sim::PciFunctionConfig pci_bridge(uint8_t bus, uint8_t device, uint8_t secondary, uint8_t subordinate) {
  sim::PciFunctionConfig f = plain_function(bus, device, 0, 0x0B01, 0x060400, 0x01);
  f.secondary_bus = secondary;
  f.subordinate_bus = subordinate;
  return f;
}

sim::AdapterConfig sample_adapter(uint8_t device, uint16_t device_id, int words, uint8_t n) {
  sim::AdapterConfig a;
  a.pci.device = device;
  a.pci.device_id = device_id;
  // For n = 2 these are 0xFEB02000 and 0xE081, where bit 0 marks an I/O BAR. Ports stay within 16
  // bits up to n = 127.
  a.pci.bars = {kFirstMemoryBar + (uint32_t{n} << 12), kFirstIoBar + (uint32_t{n} << 6), 0, 0, 0, 0};
  a.family = device_id >= kFamilyBDeviceId ? sim::AdapterFamily::B : sim::AdapterFamily::A;
  // 8 address bits reach 256 words and 6 reach 64; a count other than 256 gets 6.
  a.eeprom.address_bits = words == 256 ? 8 : 6;
  a.eeprom.words = sample_image(words, n);
  return a;
}

sim::AdapterConfig enabled(sim::AdapterConfig adapter) {
  using Space = sim::PciConfigSpace;
  adapter.pci.command = Space::kCommandIoSpace | Space::kCommandMemorySpace | Space::kCommandBusMaster;
  return adapter;
}

sim::MachineConfig bench_of(std::vector<sim::AdapterConfig> adapters) {
  sim::MachineConfig c;
  c.functions = {host_bridge()};
  c.adapters = std::move(adapters);
  return c;
}

sim::MachineConfig sample_bench() {
  return bench_of({sample_adapter(3, kFamilyADeviceId, 256, 1), sample_adapter(4, kFamilyADeviceId, 64, 2),
                   sample_adapter(5, kFamilyBDeviceId, 64, 3)});
}

sim::MachineConfig eight_adapter_bench() {
  std::vector<sim::AdapterConfig> a;
  // d is both device number and n, starting at 1 because the host bridge holds device 0.
  for (uint8_t d = 1; d <= 8; ++d)
    a.push_back(sample_adapter(d, d > 6 ? kFamilyBDeviceId : kFamilyADeviceId, d <= 4 ? 256 : 64, d));
  return bench_of(std::move(a));
}

std::string counting_image_text(int words, uint16_t first, const std::string& comment) {
  constexpr int kWordsPerLine = 8;
  std::string text = comment.empty() ? "" : "; " + comment + "\r\n";
  char word[16];
  for (int k = 0; k < words; ++k) {
    // The mask wraps the count: from 0xFFFE the words run FFFE, FFFF, 0000.
    std::snprintf(word, sizeof word, "%04X", (first + k) & 0xFFFF);
    text += word;
    // The eighth word ends its line; a count that is no multiple of 8 leaves the text ending in a
    // space.
    text += k % kWordsPerLine == kWordsPerLine - 1 ? "\r\n" : " ";
  }
  return text;
}

}  // namespace vornax::test
