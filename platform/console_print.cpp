// Formatted printing to the platform's console.
#include "platform/console_print.h"

#include <cstdarg>
#include <string>

#include "common/format_text.h"

namespace vornax {
namespace {

// Turns printf-style arguments into one finished string and hands it to a Console in a single
// call, through write for the utility's output and through note for our own notes. The text is
// complete before the console sees it.
void vprint(Console& console, const char* format, va_list args) {
  const std::string text = vformat_text(format, args);
  // HostConsole::write flushes even for empty text, so a format that yields nothing causes no
  // flush here.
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
  const std::string text = vformat_text(format, args);
  // The string holds its own characters, so the argument list can end before the text is used.
  va_end(args);
  if (!text.empty()) platform.console.note(text);
}

void con_note(Console& console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  if (!text.empty()) console.note(text);
}

}  // namespace vornax
