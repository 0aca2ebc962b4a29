// Text files of the disk operating system: reading them into lines (written
// back, lines end with kDosLineEnd).
//
// On reading, LF ends a line and a CR directly before it belongs to the line
// end; a lone CR is an ordinary byte of the line. A Ctrl-Z byte ends the file
// wherever it stands. A last line without a line end is still a line. A long
// line is one line, never split.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornax {

inline constexpr char kCtrlZ = 0x1A;  // end-of-file mark of a text file
inline constexpr std::string_view kDosLineEnd = "\r\n";

// The file's text: everything before the first Ctrl-Z.
std::string_view dos_text_body(std::string_view raw);

// Splits a file's bytes into lines as they arrive, chunk by chunk, so a file
// can be read without holding it whole. A line split across chunks is kept
// until its line end comes; only that partial line is held. With a limit, a
// line longer than it is not held either: it comes out in pieces as they
// arrive, so no line, however long, takes more memory than the limit.
class DosLineSplitter {
 public:
  using LineSink = std::function<void(std::string_view line)>;  // line end removed
  // A piece of an over-long line, in order; `last` on the piece its line end
  // (or the end of the text) follows, which may be empty. Line end removed.
  using PieceSink = std::function<void(std::string_view piece, bool last)>;

  DosLineSplitter() = default;  // no limit
  // Lines of more than max_line bytes (the CR of a CR LF not counted) go to
  // on_long, never to a LineSink.
  DosLineSplitter(size_t max_line, PieceSink on_long) : max_line_(max_line), on_long_(std::move(on_long)) {}

  // False once a Ctrl-Z has ended the text: further bytes are ignored.
  bool feed(std::string_view bytes, const LineSink& on_line);
  // At the end of the file: the last line, when no line end followed it.
  void finish(const LineSink& on_line);

  // The bytes held for a line not yet ended (at most max_line + 1 with a limit).
  size_t held() const { return partial_.size(); }

 private:
  void line_part(std::string_view part, bool ends, const LineSink& on_line);
  void long_piece(std::string_view piece, bool last);

  size_t max_line_ = 0;
  PieceSink on_long_;
  std::string partial_;
  bool in_long_ = false;     // the current line is over-long and goes out in pieces
  bool pending_cr_ = false;  // a CR that ended a piece: the line end, or part of the line
  bool ended_ = false;
};

// The lines of a file's raw bytes, line ends removed.
std::vector<std::string> split_dos_lines(std::string_view raw);

}  // namespace vornax
