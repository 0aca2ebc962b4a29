// Result codes of the operations, which end the run as its exit code. They sit
// below every subsystem, so the files and the front end share them without
// either reaching up into the other.
#pragma once

#include <cstdint>

namespace vornax {

inline constexpr int16_t kResultOk = 0;
inline constexpr int16_t kResultInvalidAdapter = 2;
inline constexpr int16_t kResultBadParameter = 3;
inline constexpr int16_t kResultWriteFailed = 6;
inline constexpr int16_t kResultFileError = 8;
inline constexpr int16_t kResultNoAdapter = 10;

}  // namespace vornax
