// Following a machine file's symbolic links to the real file.
#include "programs/vornax-sim/machine_file/machine_file_path.h"

#include <filesystem>
#include <system_error>

namespace vornax::sim {
namespace {

// Resolves a path whose last component is a symbolic link, reading one link per pass until the
// name is no link.
constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

}  // namespace

std::string real_machine_file(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at = path;
  // The bound is inclusive: 40 links take 40 passes, and the 41st looks at the file they lead to.
  // If that is a link too, it ends in the throw below.
  for (int links = 0; links <= kMaxLinks; ++links) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(at, error);
    if (!fs::is_symlink(status)) {
      if (links > 0 && !fs::exists(status))
        throw MachinePathError(path + " is a symbolic link to " + at.string() +
                               ", which does not exist; create the machine file there (vornax-sim --machine=" +
                               at.string() + "), or remove the link");
      return at.string();
    }
    const fs::path target = fs::read_symlink(at, error);
    if (error) throw MachinePathError(path + ": cannot read the symbolic link " + at.string() + ": " + error.message());
    // A relative target counts from the link's own directory: /a/m.json pointing to ../b/x.json
    // becomes /a/../b/x.json.
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  throw MachinePathError(path + ": too many levels of symbolic links; give the machine file's real name");
}

}  // namespace vornax::sim
