// Restoring the terminal's default rendition on the way out, through the exit
// registry.
#include "platform/terminal_colours.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/exit_releases.h"

namespace vornax {
namespace {

// Select graphic rendition 0: the terminal's own colours and attributes.
constexpr std::string_view kDefaultRendition = "\x1b[0m";

// Only write(2) here: it is safe inside a signal handler.
void write_default_rendition(void*) {
  const int saved_errno = errno;
  ssize_t ignored = ::write(STDOUT_FILENO, kDefaultRendition.data(), kDefaultRendition.size());
  (void)ignored;
  errno = saved_errno;
}

}  // namespace

void restore_colours_on_every_way_out() {
  static bool joined = false;
  if (joined) return;
  joined = true;
  release_on_every_way_out(write_default_rendition, nullptr);
}

}  // namespace vornax
