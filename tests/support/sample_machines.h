// Simulated PCs for tests, benchmarks and fuzz targets: a sensible EEPROM
// image, adapters of both families and sizes placed on the bus, the other
// PCI functions a bench holds, the benches themselves, and an image file to
// program into them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine_config.h"

namespace vornax::test {

inline constexpr uint16_t kTestVendorId = 0x5A3C;  // every function of the benches
inline constexpr uint16_t kFamilyADeviceId = 0x2F11;
inline constexpr uint16_t kFamilyBDeviceId = 0x2F21;  // and every adapter ID above it

// MAC address 02:5A:3C:00:00:<n>, PWA number 123456-078, configuration word
// 0x4020, and the checksum word making all words sum to 0xBABA.
std::vector<uint16_t> sample_image(int words, uint8_t n);

// A function of the benches' vendor that is not an adapter.
sim::PciFunctionConfig plain_function(uint8_t bus, uint8_t device, uint8_t function, uint16_t device_id,
                                      uint32_t class_code = 0x0C0300, uint8_t header_type = 0x00);
sim::PciFunctionConfig host_bridge();  // at 00:00.0
sim::PciFunctionConfig pci_bridge(uint8_t bus, uint8_t device, uint8_t secondary, uint8_t subordinate);

// Adapter n (from 1) at bus 0, `device`, with a part of `words` words (64 or
// 256) holding the sample image; its registers in the n-th place of the
// memory and I/O windows, so no two adapters of a bench overlap.
sim::AdapterConfig sample_adapter(uint8_t device, uint16_t device_id, int words, uint8_t n);

// The adapter as a BIOS leaves it: I/O and memory decoding and bus mastering on.
sim::AdapterConfig enabled(sim::AdapterConfig adapter);

// A host bridge and the adapters.
sim::MachineConfig bench_of(std::vector<sim::AdapterConfig> adapters);
// Two family A adapters (256 and 64 words) and one family B adapter.
sim::MachineConfig sample_bench();
// A production bench: four family A adapters with 256 words, two with 64, two family B.
sim::MachineConfig eight_adapter_bench();

// An image file of `words` words counting up from `first`, eight a line, after
// a comment line when one is given.
std::string counting_image_text(int words, uint16_t first = 0x1000, const std::string& comment = "");

}  // namespace vornax::test
