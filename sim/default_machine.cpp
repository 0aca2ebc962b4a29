// The built-in bench and the EEPROM images its adapters leave the factory with.
#include "sim/default_machine.h"

namespace vornax::sim {
namespace {

// PCI class codes (base class, subclass, programming interface).
constexpr uint32_t kClassHostBridge = 0x060000;
constexpr uint32_t kClassPciBridge = 0x060400;
constexpr uint32_t kClassEthernet = 0x020000;

// Command register bits.
constexpr uint16_t kCommandIo = 0x0001;
constexpr uint16_t kCommandMemory = 0x0002;
constexpr uint16_t kCommandBusMaster = 0x0004;

// Status register: capabilities the BIOS finds on these parts.
constexpr uint16_t kStatusFastBackToBack = 0x0080;
constexpr uint16_t kStatusMediumDevsel = 0x0200;
constexpr uint16_t kStatus66MHz = 0x0020;
constexpr uint16_t kStatusCapabilities = 0x0010;

// The bench chipset's device IDs and its unsupported Ethernet controller.
constexpr uint16_t kHostBridgeId = 0x0001;
constexpr uint16_t kPciBridgeId = 0x0002;
constexpr uint16_t kOtherNicId = 0x0E01;

// The adapters' maker and the two families' device IDs.
constexpr uint16_t kAdapterVendor = 0x5A3C;
constexpr uint16_t kFamilyADevice = 0x2F11;
constexpr uint16_t kFamilyBDevice = 0x2F21;

// BAR values as the BIOS assigned them: bit 0 set marks an I/O BAR.
constexpr uint32_t kIoBar = 0x00000001;

// The EEPROM image as the factory writes it: the MAC address in words 0-2,
// then these; the last word makes the sum of all words 0xBABA.
constexpr uint16_t kImageRevisionWord = 3;
constexpr uint16_t kImageRevision = 0x0103;
constexpr uint16_t kSubsystemIdWord = 0x0B;
constexpr uint16_t kSubsystemVendorWord = 0x0C;
constexpr uint16_t kDeviceIdWord = 0x0D;
constexpr uint16_t kVendorIdWord = 0x0E;
constexpr uint16_t kPwaWord = 8;  // words 8 and 9
constexpr uint16_t kConfigWord = 0x0A;
constexpr uint16_t kConfigBootRomDisabled = 0x0800;
constexpr uint16_t kConfigWolEnabled = 0x0020;
constexpr uint16_t kConfigOtherBits = 0x4200;  // link LED mode and auto-negotiation: left as found
constexpr uint16_t kChecksumSum = 0xBABA;
constexpr int kSmallEeprom = 64;
constexpr int kLargeEeprom = 256;
constexpr int kSmallAddressBits = 6;
constexpr int kLargeAddressBits = 8;

// The MAC address is 02:5A:3C:00:00:nn: locally administered (first byte 02).
constexpr uint8_t kMacBytes[5] = {0x02, 0x5A, 0x3C, 0x00, 0x00};

PciFunctionConfig chipset_function(uint8_t bus, uint8_t device, uint16_t device_id, uint32_t class_code) {
  PciFunctionConfig f;
  f.bus = bus;
  f.device = device;
  f.vendor_id = kBenchChipsetVendor;
  f.device_id = device_id;
  f.class_code = class_code;
  f.revision = 0x02;
  return f;
}

AdapterConfig adapter(uint8_t bus, uint8_t device, uint16_t device_id, AdapterFamily family,
                      std::array<uint32_t, 6> bars, int words, uint8_t mac_last_byte) {
  AdapterConfig a;
  a.pci.bus = bus;
  a.pci.device = device;
  a.pci.function = 0;
  a.pci.device_id = device_id;
  a.pci.class_code = kClassEthernet;
  a.pci.command = 0x0000;  // the BIOS left it disabled; discovery turns it on
  a.pci.bars = bars;
  a.family = family;
  a.eeprom.address_bits = words == kLargeEeprom ? kLargeAddressBits : kSmallAddressBits;
  a.eeprom.words = bench_eeprom_image(words, device_id, mac_last_byte);
  return a;
}

}  // namespace

uint16_t eeprom_image_checksum(const std::vector<uint16_t>& words) {
  uint16_t sum = 0;
  for (size_t i = 0; i + 1 < words.size(); ++i) sum = static_cast<uint16_t>(sum + words[i]);
  return static_cast<uint16_t>(kChecksumSum - sum);
}

std::vector<uint16_t> bench_eeprom_image(int words, uint16_t device_id, uint8_t mac_last_byte) {
  std::vector<uint16_t> w(static_cast<size_t>(words), 0x0000);
  // MAC word k: address byte 2k in the low byte, byte 2k + 1 in the high byte.
  const uint8_t mac[6] = {kMacBytes[0], kMacBytes[1], kMacBytes[2], kMacBytes[3], kMacBytes[4], mac_last_byte};
  for (size_t k = 0; k < 3; ++k) w[k] = static_cast<uint16_t>(mac[2 * k] | mac[2 * k + 1] << 8);
  w[kImageRevisionWord] = kImageRevision;
  // PWA number 7310nn-003 (family A) or 7320nn-001 (family B): word 8 is the
  // first four digits, word 9 the board number and the revision.
  const bool family_b = device_id == kFamilyBDevice;
  w[kPwaWord] = family_b ? 0x7320 : 0x7310;
  w[kPwaWord + 1] = static_cast<uint16_t>((0x40 + mac_last_byte) << 8 | (family_b ? 0x01 : 0x03));
  // Boot ROM disabled, as production leaves it; family B boards ship with
  // wake-on-LAN on.
  w[kConfigWord] = static_cast<uint16_t>(kConfigOtherBits | kConfigBootRomDisabled | (family_b ? kConfigWolEnabled : 0));
  w[kSubsystemIdWord] = mac_last_byte;
  w[kSubsystemVendorWord] = kAdapterVendor;
  w[kDeviceIdWord] = device_id;
  w[kVendorIdWord] = kAdapterVendor;
  w.back() = eeprom_image_checksum(w);
  return w;
}

MachineConfig default_machine() {
  MachineConfig m;
  m.bios32_headers = {Bios32HeaderConfig{}};
  m.mechanism = PciMechanism::kOne;

  PciFunctionConfig host = chipset_function(0, 0, kHostBridgeId, kClassHostBridge);
  host.command = kCommandMemory | kCommandBusMaster;
  host.status = kStatusMediumDevsel | kStatusCapabilities;

  PciFunctionConfig other_nic = chipset_function(0, 4, kOtherNicId, kClassEthernet);
  other_nic.revision = 0x10;
  other_nic.status = kStatusMediumDevsel | kStatusFastBackToBack;
  other_nic.bars = {0x0000E200 | kIoBar, 0xFEBD0000, 0, 0, 0, 0};

  PciFunctionConfig bridge = chipset_function(0, 6, kPciBridgeId, kClassPciBridge);
  bridge.header_type = kHeaderTypeBridge;
  bridge.command = kCommandIo | kCommandMemory | kCommandBusMaster;
  bridge.status = kStatusMediumDevsel | kStatus66MHz | kStatusCapabilities;
  bridge.secondary_bus = 1;
  bridge.subordinate_bus = 1;

  m.functions = {host, other_nic, bridge};
  m.adapters = {
      adapter(0, 3, kFamilyADevice, AdapterFamily::A, {0xFEBF0000, 0x0000E000 | kIoBar, 0, 0, 0, 0}, kLargeEeprom, 0x01),
      adapter(0, 5, kFamilyADevice, AdapterFamily::A, {0xFEBE0000, 0x0000E100 | kIoBar, 0, 0, 0, 0}, kSmallEeprom, 0x02),
      adapter(1, 0, kFamilyBDevice, AdapterFamily::B, {0xFEAFF000, 0, 0, 0, 0, 0}, kSmallEeprom, 0x03),
  };
  return m;
}

}  // namespace vornax::sim
