// Formatted printing to the platform's console, with printf formats.
#pragma once

#include "platform/platform.h"

namespace vornax {

void con_printf(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void con_printf(Platform& platform, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vornax
