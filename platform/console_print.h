// Formatted printing to the platform's console, with printf formats.
#pragma once

#include "platform/platform.h"

namespace vornax {

void con_printf(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));
void con_printf(Platform& platform, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One of our own notes (not the utility's output), through Console::note.
void con_note(Platform& platform, const char* format, ...) __attribute__((format(printf, 2, 3)));
void con_note(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vornax
