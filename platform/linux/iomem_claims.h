// Who has claimed a physical address, as /proc/iomem tells (root sees the
// addresses; others see zeros and learn nothing).
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/linux_system.h"

namespace vornax {

inline constexpr const char* kIomemPath = "/proc/iomem";

// The innermost /proc/iomem entry holding `address` (usually the driver that
// claimed it), or "" when none does or the file is unreadable.
std::string iomem_claimant(LinuxSystem& sys, uint64_t address);

// The same, from the text of /proc/iomem.
std::string iomem_claimant_in(const std::string& iomem, uint64_t address);

}  // namespace vornax
