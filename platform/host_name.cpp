// uname(2) of the machine the program runs on.
#include "platform/host_name.h"

#include <sys/utsname.h>

namespace vornax {

std::string host_node_name() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.nodename;
}

}  // namespace vornax
