// Text files of the disk operating system: reading them into lines (written
// back, lines end with kDosLineEnd).
//
// On reading, LF ends a line and a CR directly before it belongs to the line
// end; a lone CR is an ordinary byte of the line. A Ctrl-Z byte ends the file
// wherever it stands. A last line without a line end is still a line. Lines
// have no length limit: a long line is one line, never split.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornax {

inline constexpr char kCtrlZ = 0x1A;  // end-of-file mark of a text file
inline constexpr std::string_view kDosLineEnd = "\r\n";

// The file's text: everything before the first Ctrl-Z.
std::string_view dos_text_body(std::string_view raw);

// Splits a file's bytes into lines as they arrive, chunk by chunk, so a file
// can be read without holding it whole. A line split across chunks is kept
// until its line end comes; only that partial line is held.
class DosLineSplitter {
 public:
  using LineSink = std::function<void(std::string_view line)>;  // line end removed

  // False once a Ctrl-Z has ended the text: further bytes are ignored.
  bool feed(std::string_view bytes, const LineSink& on_line);
  // At the end of the file: the last line, when no line end followed it.
  void finish(const LineSink& on_line);

 private:
  std::string partial_;
  bool ended_ = false;
};

// The lines of a file's raw bytes, line ends removed.
std::vector<std::string> split_dos_lines(std::string_view raw);

}  // namespace vornax
