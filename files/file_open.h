// Opening input files (the image file and the address file) for reading only.
//
// Names are matched the way the disk operating system matches them, ignoring
// letter case, because the command line upper-cases some file names: each part
// of the path is taken by its exact name, or else by the one name in its
// directory that equals it ignoring case. No such name, or two or more, and the
// file cannot be opened.
#pragma once

#include <optional>
#include <string>

namespace vornax {

// The name under which the file lies on disk; nullopt when there is none.
std::optional<std::string> resolve_input_name(const std::string& name);

// Read the whole file. False when it cannot be opened or read (a directory
// cannot be read as a file); content is then left empty.
bool read_input_file(const std::string& name, std::string& content);

}  // namespace vornax
