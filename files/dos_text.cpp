// Reading and writing text files of the disk operating system.
#include "files/dos_text.h"

namespace vornax {

std::string_view dos_text_body(std::string_view raw) {
  const size_t end = raw.find(kCtrlZ);
  return end == std::string_view::npos ? raw : raw.substr(0, end);
}

bool DosLineSplitter::feed(std::string_view bytes, const LineSink& on_line) {
  if (ended_) return false;
  if (const size_t end = bytes.find(kCtrlZ); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
    ended_ = true;
  }
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      partial_.append(bytes);
      break;
    }
    std::string_view line = bytes.substr(0, lf);
    if (!partial_.empty()) {
      partial_.append(line);
      line = partial_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF ends the line
    on_line(line);
    partial_.clear();
    bytes.remove_prefix(lf + 1);
  }
  return !ended_;
}

void DosLineSplitter::finish(const LineSink& on_line) {
  if (!partial_.empty()) on_line(partial_);  // a lone CR at its end is part of the line
  partial_.clear();
}

std::vector<std::string> split_dos_lines(std::string_view raw) {
  std::vector<std::string> lines;
  const auto keep = [&lines](std::string_view line) { lines.emplace_back(line); };
  DosLineSplitter splitter;
  splitter.feed(raw, keep);
  splitter.finish(keep);
  return lines;
}

}  // namespace vornax
