// /proc/iomem lists resources one a line, nested by two spaces of indentation:
//   fe000000-fe0fffff : 0000:03:00.0
//     fe000000-fe0fffff : somedriver
#include "platform/linux/iomem_claims.h"

#include <cstdlib>
#include <sstream>

namespace vornax {

// Finds the most deeply nested range that holds an address, in one pass over the listing that
// keeps the deepest match so far. No match, or a file that cannot be read, gives an empty name.
std::string iomem_claimant_in(const std::string& iomem, uint64_t address) {
  std::istringstream lines(iomem);
  std::string line;
  std::string claimant;
  std::size_t claimant_depth = 0;
  while (std::getline(lines, line)) {
    std::size_t depth = line.find_first_not_of(' ');
    std::size_t dash = line.find('-', depth);
    std::size_t colon = line.find(" : ", dash);
    // The searches above may start from npos, which just finds nothing, so one test here covers
    // them all.
    if (depth == std::string::npos || dash == std::string::npos || colon == std::string::npos) continue;
    uint64_t first = std::strtoull(line.c_str() + depth, nullptr, 16);
    uint64_t last = std::strtoull(line.c_str() + dash + 1, nullptr, 16);
    if (last == 0 || address < first || address > last) continue;  // unprivileged readers see zeros
    // At equal depth the first match stays. In the listing above, the device line is taken first,
    // then replaced by somedriver.
    if (claimant.empty() || depth > claimant_depth) {
      claimant = line.substr(colon + 3);
      claimant_depth = depth;
    }
  }
  return claimant;
}

std::string iomem_claimant(LinuxSystem& sys, uint64_t address) {
  FileText iomem = sys.read_small_file(kIomemPath);
  return iomem.ok ? iomem_claimant_in(iomem.text, address) : "";
}

}  // namespace vornax
