// Creating output files (the dump, the log's temporary file) by their exact
// name, never over an existing one, and writing them with every step checked.
// A file system that cannot sync (EINVAL) has nothing to flush: not an error.
#pragma once

#include <string>
#include <string_view>

namespace vornax {

struct NewFile {
  int fd = -1;    // open for writing when >= 0
  int error = 0;  // errno of the failed create; EEXIST: the name is taken
};

// Create the file exclusively (a file, directory or link of that name makes it fail with EEXIST).
NewFile create_new_file(const std::string& path);

// Write all of data. Returns 0 or the errno of the failure.
int write_all(int fd, std::string_view data);

// Write all of data, optionally flush it to the disk, and close. The
// descriptor is closed in every case. Returns 0 or the errno of the first failure.
int write_and_close(int fd, std::string_view data, bool flush_to_disk);

// Flush a directory's entries (a rename in it) to the disk. Returns 0 or the errno.
int flush_directory(const std::string& directory);

// The directory a path lies in ("." for a bare name) and its last part.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

}  // namespace vornax
