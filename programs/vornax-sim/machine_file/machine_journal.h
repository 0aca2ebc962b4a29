// The journal of completed programming cycles beside a machine file
// ("<machine file>.journal"): one short text line per cycle, appended with a
// single write and no flush, so a run killed at any instant keeps every cycle
// that completed (the kernel holds what was written) at the cost of one system
// call. Loading the machine replays it; the end of the run folds it into the
// machine file with one flush and removes it.
//
//   vornax-machine-journal 2 base=<bytes>:<hash>    the machine file text it continues
//   <adapter> <address> <value>                     one cycle: adapter index, word address, word, in hex
//
// The hash is the 64-bit FNV-1a of the text's bytes, in 16 lower-case hex
// digits. Format 1 (older builds) named the text by std::hash, which each C++
// library defines its own way: such a journal is read, and carried on, only
// when this build's std::hash gives the name it holds. A last line without its
// line feed was torn by a crash and never counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/machine_config.h"

namespace vornax::sim {

std::string journal_name(const std::string& machine_file);

// What a machine file's text is, as the journal's first line names it ("<bytes>:<hash>").
std::string journal_base(std::string_view machine_text);

// What replay found.
struct JournalReplay {
  uint64_t cycles = 0;          // cycles applied to the configuration
  uint64_t complete_bytes = 0;  // the journal up to its last complete line
  bool present = false;         // a journal exists for the machine file
  bool continues_text = false;  // and it continues the text as loaded (else it is stale)
};

// Applies the journal of `machine_file`, if any, to `config` loaded from
// `machine_text`. A journal for another text whose cycles the machine already
// shows (left by a run killed after its final save) is stale and changes
// nothing. Throws MachineFileError, its path naming the journal and the line,
// for a damaged journal, one of a format this build does not know, a cycle the
// machine cannot have, or a journal for another text whose cycles the machine
// does not show.
JournalReplay replay_journal(const std::string& machine_file, const std::string& machine_text, MachineConfig& config);

// Removes the journal of `machine_file` if there is one. Throws SaveError.
void remove_journal(const std::string& machine_file);

// Puts one completed cycle's word into a configuration: a file may list fewer
// words than the part holds, the rest are erased.
void store_word(EepromConfig& eeprom, uint16_t address, uint16_t value);

// Appends cycles to the journal of a machine file. The file is opened (or
// created, never through a link) at the first cycle. Only the holder of the
// machine file's lock writes it.
class JournalWriter {
 public:
  // `base` is journal_base() of the text the cycles continue; `replay` is what
  // loading found (an existing journal is continued after its last complete line).
  JournalWriter(std::string path, std::string base, const JournalReplay& replay);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // One write(2) of one line. Throws SaveError.
  void append(size_t adapter, uint16_t address, uint16_t value);
  // Removes the journal once its cycles are in the machine file. Throws SaveError.
  void remove();

 private:
  void open();

  std::string path_;
  std::string base_;
  bool continue_existing_;
  uint64_t keep_bytes_;
  int fd_ = -1;
};

}  // namespace vornax::sim
