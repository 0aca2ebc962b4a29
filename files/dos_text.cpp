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
    const bool ends = lf != std::string_view::npos;
    line_part(bytes.substr(0, ends ? lf : bytes.size()), ends, on_line);
    bytes.remove_prefix(ends ? lf + 1 : bytes.size());
  }
  return !ended_;
}

// The next bytes of the current line; `ends`: its LF follows them.
void DosLineSplitter::line_part(std::string_view part, bool ends, const LineSink& on_line) {
  if (in_long_) {
    long_piece(part, ends);
    return;
  }
  const size_t length = partial_.size() + part.size();
  const bool cr_end = ends && (part.empty() ? !partial_.empty() && partial_.back() == '\r' : part.back() == '\r');
  // Without its LF yet, a last CR may still turn out to be the line end.
  const bool over_long = max_line_ > 0 && length > max_line_ + ((ends && cr_end) || !ends ? 1 : 0);
  if (over_long) {
    in_long_ = true;
    const std::string held = std::move(partial_);
    partial_.clear();
    long_piece(held, false);
    long_piece(part, ends);
    return;
  }
  if (!ends) {
    partial_.append(part);
    return;
  }
  std::string_view line = part;
  if (!partial_.empty()) {
    partial_.append(part);
    line = partial_;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF ends the line
  on_line(line);
  partial_.clear();
}

void DosLineSplitter::long_piece(std::string_view piece, bool last) {
  if (pending_cr_) {
    pending_cr_ = false;
    if (!(last && piece.empty())) on_long_("\r", false);  // not the line end after all
  }
  if (!piece.empty() && piece.back() == '\r') {
    piece.remove_suffix(1);  // the line end when the LF follows; else held until that is known
    pending_cr_ = !last;
  }
  if (!piece.empty() || last) on_long_(piece, last);
  if (last) in_long_ = false;
}

void DosLineSplitter::finish(const LineSink& on_line) {
  if (in_long_) {
    // A lone CR at the end is part of the line.
    if (pending_cr_) on_long_("\r", false);
    pending_cr_ = false;
    on_long_({}, true);
    in_long_ = false;
    return;
  }
  // A lone CR at its end is part of the line.
  if (max_line_ > 0 && partial_.size() > max_line_) {
    on_long_(partial_, true);
  } else if (!partial_.empty()) {
    on_line(partial_);
  }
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
