// The three banner lines printed at the start of every run.
#pragma once

namespace vornax {

inline constexpr const char* kVersionText = "[VORNAX ver 3.15]";
inline constexpr const char* kTitleText = "Quenrix PCI NIC EEPROM Utility";
inline constexpr const char* kNoticeText = "Copyright (c) 2026 The VORNAX developers";

}  // namespace vornax
