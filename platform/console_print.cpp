// Formatted printing to the platform's console.
#include "platform/console_print.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vornax {
namespace {

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(needed));
  return text;
}

void vprint(Console& console, const char* format, va_list args) {
  const std::string text = vformat(format, args);
  if (!text.empty()) console.write(text);
}

}  // namespace

void con_printf(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(console, format, args);
  va_end(args);
}

void con_printf(Platform& platform, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(platform.console, format, args);
  va_end(args);
}

void con_note(Platform& platform, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  if (!text.empty()) platform.console.note(text);
}

void con_note(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  if (!text.empty()) console.note(text);
}

}  // namespace vornax
