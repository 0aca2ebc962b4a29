// Replaying and appending the journal of completed programming cycles.
#include "programs/vornax-sim/machine_file/machine_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "programs/vornax-sim/machine_file/durable_write.h"
#include "programs/vornax-sim/machine_file/machine_file_fields.h"
#include "programs/vornax-sim/machine_file/plain_machine_files.h"

namespace vornax::sim {
namespace {

// Records completed EEPROM programming cycles in a text file beside the machine file and applies
// them on loading. Its first line names the machine text the cycles build on, by length and hash;
// each later line is one cycle in hex. replay_journal checks the complete lines, applies them to a
// copy of the configuration and adopts the copy only when the base matches. JournalWriter takes
// that result, then either continues the journal after its last complete line or removes it and
// creates a new one at the first append.
constexpr std::string_view kMagic = "vornax-machine-journal ";
constexpr std::string_view kBaseField = " base=";
constexpr uint64_t kFormat = 2;         // the text named by FNV-1a 64
constexpr uint64_t kStdHashFormat = 1;  // the text named by std::hash: read, never written
constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
constexpr uint64_t kFnvPrime = 0x100000001b3;
constexpr uint16_t kErased = 0xFFFF;  // what a word the file does not list holds
constexpr int kHex = 16;
constexpr size_t kReadChunk = 8192;

[[noreturn]] void damaged(const std::string& journal, uint64_t line, const std::string& problem) {
  throw MachineFileError(journal + " line " + std::to_string(line),
                         problem + " (remove " + journal + " to load the machine file as last saved, without "
                                   "the cycles it holds)");
}

// The journal's bytes; empty and false when there is none. Never through a
// link, and never from a FIFO or anything else that is no regular file.
bool read_journal(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A missing journal is the normal case after a save and the one open failure that does not
  // throw.
  if (fd < 0 && errno == ENOENT) return false;
  if (fd < 0) {
    const int error = errno;
    throw MachineFileError(path, error == ELOOP ? "is a symbolic link; a journal is never read through one"
                                                : std::string("cannot be read: ") + std::strerror(error));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw MachineFileError(path, "is " + file_kind_text(st.st_mode) + ", not a journal; remove it");
  }
  char buffer[kReadChunk];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw MachineFileError(path, std::string("cannot be read: ") + std::strerror(error));
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// One hex field and the separator after it.
bool take_hex(std::string_view& rest, uint64_t max, char separator, uint64_t& value) {
  // For an unsigned type from_chars accepts neither a sign nor a "0x" prefix, and it reports a
  // number beyond 64 bits as an error. Three calls on "1 3f ffff" yield 1, 0x3F and 0xFFFF.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, kHex);
  if (error != std::errc() || end == rest.data() || value > max) return false;
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  // A '\0' separator marks the last field: nothing may follow it on the line.
  if (separator == '\0') return rest.empty();
  if (rest.empty() || rest.front() != separator) return false;
  rest.remove_prefix(1);
  return true;
}

// One journal line after its checks, so adapter and address are known to exist in the
// configuration it was read against.
struct Cycle {
  size_t adapter;
  uint16_t address;
  uint16_t value;
};

// Every padded to the size of its part, so words a file leaves out compare as erased.
std::vector<std::vector<uint16_t>> padded_words(const MachineConfig& config) {
  std::vector<std::vector<uint16_t>> all;
  for (const AdapterConfig& a : config.adapters) {
    std::vector<uint16_t> words = a.eeprom.words;
    words.resize(size_t{1} << a.eeprom.address_bits, kErased);
    all.push_back(std::move(words));
  }
  return all;
}

// FNV-1a mixes each byte in before multiplying, and the wrap modulo 2^64 is part of the algorithm.
// The cast stops bytes above 0x7F from being sign-extended, which would give another hash where
// char is signed.
uint64_t fnv1a_64(std::string_view bytes) {
  uint64_t hash = kFnvOffsetBasis;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

// Decimal length, a colon, then the hash padded to 16 digits: 5 bytes with hash 0x1f give
// "5:000000000000001f". Bases are compared as text, so changing this layout would orphan existing
// journals.
std::string base_text(size_t bytes, uint64_t hash) {
  char text[48];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes, static_cast<unsigned long long>(hash));
  return text;
}

// How a format-1 journal named the text.
std::string std_hash_base(std::string_view machine_text) {
  return base_text(machine_text.size(), std::hash<std::string_view>{}(machine_text));
}

// The first line: "vornax-machine-journal <format> base=<base>".
struct Header {
  uint64_t format = 0;
  std::string base;
};

Header read_header(const std::string& journal, std::string_view line) {
  // substr shortens its count to what is there, so a line shorter than the magic simply compares
  // unequal.
  if (line.substr(0, kMagic.size()) != kMagic) damaged(journal, 1, "not a vornax-sim journal");
  line.remove_prefix(kMagic.size());
  Header header;
  // The format number is decimal, unlike the hex fields of the cycle lines.
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), header.format);
  line.remove_prefix(static_cast<size_t>(end - line.data()));
  if (error != std::errc() || line.substr(0, kBaseField.size()) != kBaseField)
    damaged(journal, 1, "not a vornax-sim journal");
  if (header.format != kFormat && header.format != kStdHashFormat)
    damaged(journal, 1, "journal format " + std::to_string(header.format) +
                            " is not known to this vornax-sim, which reads formats 1 and 2");
  header.base = std::string(line.substr(kBaseField.size()));
  return header;
}

void unlink_journal(const std::string& path) {
  // A journal that is already gone counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    throw SaveError("cannot remove the journal " + path + ": " + std::strerror(error), error);
  }
}

}  // namespace

void remove_journal(const std::string& machine_file) { unlink_journal(journal_name(machine_file)); }

std::string journal_name(const std::string& machine_file) { return machine_file + ".journal"; }

std::string journal_base(std::string_view machine_text) {
  return base_text(machine_text.size(), fnv1a_64(machine_text));
}

// Extends a short list to the full part before storing: writing word 5 of an EEPROM that lists 2
// words leaves words 2 to 4 at 0xFFFF. An address past the end of the list makes at() throw.
void store_word(EepromConfig& eeprom, uint16_t address, uint16_t value) {
  const size_t size = size_t{1} << eeprom.address_bits;
  if (eeprom.words.size() < size) eeprom.words.resize(size, kErased);
  eeprom.words.at(address) = value;
}

// config changes only at the very end, once the base has matched; each early return and each throw
// leaves it as it was passed in.
JournalReplay replay_journal(const std::string& machine_file, const std::string& machine_text, MachineConfig& config) {
  const std::string path = journal_name(machine_file);
  JournalReplay replay;
  std::string text;
  replay.present = read_journal(path, text);
  if (!replay.present) return replay;

  // Complete lines only: a crash may have torn the last one.
  std::vector<Cycle> cycles;
  size_t at = 0;
  uint64_t line = 0;
  Header header;
  // Each pass needs a newline, so bytes after the last one are never parsed and at ends up just
  // past the last complete line.
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string_view rest(text.data() + at, end - at);
    if (++line == 1) {
      header = read_header(path, rest);
      continue;
    }
    uint64_t adapter = 0, address = 0, value = 0;
    if (!take_hex(rest, UINT64_MAX, ' ', adapter) || !take_hex(rest, UINT16_MAX, ' ', address) ||
        !take_hex(rest, UINT16_MAX, '\0', value))
      damaged(path, line, "not a programming cycle (adapter, address and word in hex)");
    if (adapter >= config.adapters.size())
      damaged(path, line, "adapter " + std::to_string(adapter) + " is not in the machine");
    if (address >= (uint64_t{1} << config.adapters[adapter].eeprom.address_bits))
      damaged(path, line, "word " + std::to_string(address) + " is beyond adapter " + std::to_string(adapter) +
                              "'s EEPROM");
    cycles.push_back({static_cast<size_t>(adapter), static_cast<uint16_t>(address), static_cast<uint16_t>(value)});
  }
  // The length JournalWriter::open() later cuts the file to before it appends.
  replay.complete_bytes = at;
  if (line == 0) {
    // Torn in its first line: it never held a cycle.
    replay.complete_bytes = 0;
    return replay;
  }

  MachineConfig replayed = config;
  // Applied in file order, so when a word was programmed twice the later cycle wins.
  for (const Cycle& c : cycles) store_word(replayed.adapters[c.adapter].eeprom, c.address, c.value);
  const bool std_hash = header.format == kStdHashFormat;
  replay.continues_text = header.base == (std_hash ? std_hash_base(machine_text) : journal_base(machine_text));
  if (!replay.continues_text) {
    // The base differs, but replaying changes no word, so the file already holds these cycles.
    // Padding both sides keeps a list that omits trailing 0xFFFF words from looking different.
    // continues_text stays false, which makes JournalWriter remove the journal.
    if (padded_words(replayed) == padded_words(config)) return replay;  // already saved: stale
    const std::string cause = std_hash ? " was changed since, or the older vornax-sim that wrote the journal was "
                                         "built with another C++ library"
                                       : " was changed since";
    throw MachineFileError(path, "holds " + std::to_string(cycles.size()) + " programming cycles of a run that was "
                                 "killed, but " + machine_file + cause + "; remove " + path +
                                 " to keep the file as it is now, or put back the file that run started from");
  }
  config = std::move(replayed);
  replay.cycles = cycles.size();
  return replay;
}

// Decides whether to continue or start afresh but opens nothing; the file is opened by the first
// append. base must name the same machine text that replay was checked against.
JournalWriter::JournalWriter(std::string path, std::string base, const JournalReplay& replay)
    : path_(std::move(path)),
      base_(std::move(base)),
      continue_existing_(replay.present && replay.continues_text && replay.complete_bytes > 0),
      keep_bytes_(replay.complete_bytes) {
  // A stale journal, or one torn before its first line ended, goes now; the
  // first cycle starts a fresh one.
  if (replay.present && !continue_existing_) unlink_journal(path_);
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::open() {
  // Without O_CREAT, continuing fails if the journal has vanished since the replay; with O_EXCL,
  // starting fails if one has appeared. O_APPEND places each write at the current end, including
  // after the truncation below.
  const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | (continue_existing_ ? 0 : O_CREAT | O_EXCL);
  fd_ = ::open(path_.c_str(), flags, 0644);
  if (fd_ < 0) {
    const int error = errno;
    throw SaveError("cannot " + std::string(continue_existing_ ? "open" : "create") + " the journal " + path_ + ": " +
                        (error == ELOOP ? std::string("it is a symbolic link") : std::strerror(error)),
                    error);
  }
  // A torn last line would run into the next one.
  if (continue_existing_ && ::ftruncate(fd_, static_cast<off_t>(keep_bytes_)) != 0) {
    const int error = errno;
    throw SaveError("cannot cut the torn end off the journal " + path_ + ": " + std::strerror(error), error);
  }
  if (!continue_existing_) {
    std::string header(kMagic);
    header += std::to_string(kFormat);
    header += kBaseField;
    header += base_;
    header += '\n';
    if (::write(fd_, header.data(), header.size()) != static_cast<ssize_t>(header.size())) {
      const int error = errno;
      throw SaveError("cannot write the journal " + path_ + ": " + std::strerror(error), error);
    }
  }
}

void JournalWriter::append(size_t adapter, uint16_t address, uint16_t value) {
  if (fd_ < 0) open();
  char line[48];
  // Uses the order and separators that take_hex expects: adapter 0, word 0x3F and value 0xBEEF
  // become "0 3f beef". The whole line goes out in one write.
  const int length = std::snprintf(line, sizeof line, "%zx %x %x\n", adapter, address, value);
  ssize_t written = 0;
  do {
    written = ::write(fd_, line, static_cast<size_t>(length));
  } while (written < 0 && errno == EINTR);
  if (written != length) {
    // A short write (a full disk) leaves a torn line, which replay never counts.
    const int error = written < 0 ? errno : ENOSPC;
    throw SaveError("cannot write the journal " + path_ + ": " + std::strerror(error), error);
  }
}

void JournalWriter::remove() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting fd_ here and continue_existing_ below makes a later append create a new journal
  // instead of opening the one just removed.
  fd_ = -1;
  unlink_journal(path_);
  continue_existing_ = false;
}

}  // namespace vornax::sim
