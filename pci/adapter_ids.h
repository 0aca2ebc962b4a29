// The adapters the utility works on without an override: the vendor's ID and
// the device IDs of both families (family A decodes its EEPROM control
// register in an I/O window, family B in a memory window).
#pragma once

#include <array>
#include <cstdint>

namespace vornax {

inline constexpr uint16_t kVendorId = 0x5A3C;
inline constexpr std::array<uint16_t, 3> kFamilyADeviceIds = {0x2F11, 0x2F12, 0x2F13};
inline constexpr std::array<uint16_t, 2> kFamilyBDeviceIds = {0x2F21, 0x2F22};
// The device ID a run works on unless -DEVICE= names another.
inline constexpr uint16_t kDefaultDeviceId = kFamilyADeviceIds[0];

template <std::size_t N>
constexpr bool is_one_of(uint16_t device_id, const std::array<uint16_t, N>& ids) {
  for (uint16_t id : ids)
    if (id == device_id) return true;
  return false;
}

// Whether a device ID is one of either family's.
constexpr bool is_supported_device_id(uint16_t device_id) {
  return is_one_of(device_id, kFamilyADeviceIds) || is_one_of(device_id, kFamilyBDeviceIds);
}

}  // namespace vornax
