// Text files of the disk operating system: reading them into lines and writing
// lines back with CR LF.
//
// On reading, LF ends a line and a CR directly before it belongs to the line
// end; a lone CR is an ordinary byte of the line. A Ctrl-Z byte ends the file
// wherever it stands. A last line without a line end is still a line. Lines
// have no length limit: a long line is one line, never split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornax {

inline constexpr char kCtrlZ = 0x1A;  // end-of-file mark of a text file
inline constexpr std::string_view kDosLineEnd = "\r\n";

// The file's text: everything before the first Ctrl-Z.
std::string_view dos_text_body(std::string_view raw);

// The lines of a file's raw bytes, line ends removed.
std::vector<std::string> split_dos_lines(std::string_view raw);

// Append one line and its CR LF.
void append_dos_line(std::string& out, std::string_view line);

}  // namespace vornax
