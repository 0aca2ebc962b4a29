// Reading the address file and the older log in pieces, line by line.
#include "files/log_passes.h"

#include <functional>
#include <memory>
#include <string>

#include "files/dos_text.h"

namespace vornax {
namespace {

// Feeds the whole file, chunk by chunk, to a splitter that gives lines to
// on_line and over-long lines' pieces to on_long; after each chunk, and at
// the end, `after_chunk` may write out what was made. False when the file
// cannot be read to its end or `after_chunk` says stop.
bool each_line(InputFile& file, const DosLineSplitter::LineSink& on_line, const DosLineSplitter::PieceSink& on_long,
               const std::function<bool(bool at_end)>& after_chunk) {
  auto buffer = std::make_unique<char[]>(kLogChunkBytes);
  DosLineSplitter splitter(kLongestAddressLine, on_long);
  for (;;) {
    const ssize_t n = read_input_chunk(file, buffer.get(), kLogChunkBytes);
    if (n < 0) return false;
    const bool more = n > 0 && splitter.feed(std::string_view(buffer.get(), static_cast<size_t>(n)), on_line);
    if (!more) splitter.finish(on_line);
    if (!after_chunk(!more)) return true;
    if (!more) return true;
  }
}

// Writes the log text made so far once it fills a chunk, and at the end.
bool flush_log(std::string& log, bool at_end, TempLog& temp, LogStepFailure& written) {
  if (log.size() < kLogChunkBytes && !at_end) return true;
  written = temp.append(log);
  log.clear();
  return written.error == 0;
}

}  // namespace

bool note_used_addresses(InputFile& file, UsedAddresses& used) {
  const bool read = each_line(
      file, [&used](std::string_view line) { used.note_line(line); }, [](std::string_view, bool) {},
      [](bool) { return true; });
  used.seal();
  return read && rewind_input(file);
}

bool stream_log(InputFile& input, TempLog& temp, AddressLogBuilder& builder, LogStepFailure& written) {
  std::string log;
  return each_line(
      input, [&](std::string_view line) { builder.add(line, log); },
      [&](std::string_view piece, bool last) { builder.add_long_piece(piece, last, log); },
      [&](bool at_end) { return flush_log(log, at_end, temp, written); });
}

bool append_older_records(InputFile& older, const UsedAddresses& held, const std::optional<MacBytes>& taken,
                          TempLog& temp, LogStepFailure& written) {
  std::string log;
  const auto keep = [&](std::string_view line) {
    const auto address = used_record(line);
    if (!address || held.contains(*address) || address == taken) return;
    log.append(line);
    log.append(kDosLineEnd);
  };
  return each_line(
      older, keep, [](std::string_view, bool) {}, [&](bool at_end) { return flush_log(log, at_end, temp, written); });
}

}  // namespace vornax
