// Saving the machine file so that it is never torn, through the durable
// replace of files/output_file.h: the new text goes to "<path>.tmp", is
// flushed to the disk and renamed over the old file; the directory is flushed
// too. A reader (or a run killed at any point) sees either the old text or
// the new, never a mix.
#pragma once

#include <stdexcept>
#include <string>

namespace vornax::sim {

// A file that could not be saved; what() says which and why, error() is the
// system's error number.
class SaveError : public std::runtime_error {
 public:
  SaveError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

// The temporary file used for `path` ("<path>.tmp"), created exclusively and
// never through a link. Only the holder of the machine file's lock writes it.
std::string temporary_name(const std::string& path);

// Throws SaveError.
void write_file_durably(const std::string& path, const std::string& text);

}  // namespace vornax::sim
