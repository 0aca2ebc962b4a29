// Reading and writing text files of the disk operating system.
#include "files/dos_text.h"

namespace vornax {

std::string_view dos_text_body(std::string_view raw) {
  const size_t end = raw.find(kCtrlZ);
  return end == std::string_view::npos ? raw : raw.substr(0, end);
}

std::vector<std::string> split_dos_lines(std::string_view raw) {
  std::string_view text = dos_text_body(raw);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {  // last line without a line end
      lines.emplace_back(text);
      break;
    }
    size_t length = lf;
    if (length > 0 && text[length - 1] == '\r') --length;  // CR LF ends the line
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(lf + 1);
  }
  return lines;
}

void append_dos_line(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kDosLineEnd);
}

}  // namespace vornax
