// The PCI configuration header as discovery and the capture read it: register
// offsets (dwords unless said), the command register's enables and the values
// that mean "no function here".
#pragma once

#include <cstdint>

#include "platform/pc_hardware.h"

namespace vornax {

inline constexpr uint16_t kCfgId = 0x00;                          // vendor ID, device ID in bits 16-31
inline constexpr uint16_t kCfgCommandStatus = kPciCommandOffset;  // command, status in bits 16-31
inline constexpr uint16_t kCfgClassRevision = 0x08;               // revision, class code in bits 8-31
inline constexpr uint16_t kCfgHeaderDword = 0x0C;                 // header type in bits 16-23
inline constexpr uint16_t kCfgHeaderType = 0x0E;                  // the header type's own byte
inline constexpr uint16_t kCfgBar0 = 0x10;
inline constexpr uint16_t kCfgBar1 = 0x14;
inline constexpr uint16_t kCfgBusNumbers = 0x18;  // bridges: primary, secondary, subordinate bus

inline constexpr uint32_t kCmdIoSpace = 0x0001;
inline constexpr uint32_t kCmdMemorySpace = 0x0002;
inline constexpr uint32_t kCmdBusMaster = 0x0004;

inline constexpr uint8_t kHeaderMultiFunction = 0x80;  // in the header type: more functions follow
inline constexpr uint32_t kEmptyFunction = 0xFFFFFFFF;  // what a read of no function returns
inline constexpr int kFunctionsPerDevice = 8;

}  // namespace vornax
