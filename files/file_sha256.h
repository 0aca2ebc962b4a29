// The SHA-256 of a file's bytes, as records name an image file.
#pragma once

#include <optional>
#include <string>

#include "files/work_dir.h"

namespace vornax {

// 64 lower-case hex digits; nothing when the file cannot be read.
std::optional<std::string> file_sha256(const WorkDir& dir, const std::string& path);

// Of bytes in memory.
std::string sha256_hex(const std::string& bytes);

}  // namespace vornax
