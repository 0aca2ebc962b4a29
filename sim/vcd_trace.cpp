// Writing the value change dump of the simulated adapters' EEPROM lines.
#include "sim/vcd_trace.h"

#include <algorithm>
#include <cerrno>

namespace vornax::sim {
namespace {

// Indexed by the numeric value of Wire, so the order here must follow that enum; a swap would
// mislabel the waves.
constexpr const char* kWireSuffix[VcdTrace::kWiresPerAdapter] = {"cs", "sk", "di", "do"};
// Also the starting point for comparison in change(): a first report of data-out high writes
// nothing, as the header already shows it.
constexpr bool kInitialLevel[VcdTrace::kWiresPerAdapter] = {false, false, false, true};

// VCD identifiers are strings of the printable characters '!' to '~'.
std::string identifier_code(size_t index) {
  constexpr char kFirst = '!';
  constexpr size_t kRange = '~' - '!' + 1;
  std::string code;
  // Base-94 digits, lowest first: index 93 gives "~", index 94 gives "!" then the next character.
  // The test comes last so that index 0 still yields one character.
  do {
    code.push_back(static_cast<char>(kFirst + index % kRange));
    index /= kRange;
  } while (index != 0);
  return code;
}

}  // namespace

VcdTrace::VcdTrace(VirtualClock& clock, const std::string& path)
    : clock_(clock), file_(std::fopen(path.c_str(), "w")) {}

VcdTrace::~VcdTrace() { close(); }

std::string VcdTrace::wire_name(uint8_t bus, uint8_t device, uint8_t function, Wire wire) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "b%02xd%02xf%x_", static_cast<unsigned>(bus),
                static_cast<unsigned>(device), static_cast<unsigned>(function));
  return std::string(prefix) + kWireSuffix[static_cast<int>(wire)];
}

VcdTrace::WireSet VcdTrace::add_adapter(uint8_t bus, uint8_t device, uint8_t function) {
  // Wires can only be declared in the header. The -1 may be passed on to change(), which ignores
  // negative sets.
  if (header_written_) return -1;
  const WireSet set = static_cast<WireSet>(names_.size() / kWiresPerAdapter);
  for (int w = 0; w < kWiresPerAdapter; ++w) {
    names_.push_back(wire_name(bus, device, function, static_cast<Wire>(w)));
    codes_.push_back(identifier_code(names_.size() - 1));
    levels_.push_back(kInitialLevel[w]);
  }
  return set;
}

void VcdTrace::check(int written) {
  // A failure that left errno at 0 becomes EIO, because error_ being nonzero is what stops further
  // writing.
  if (written < 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void VcdTrace::write_header() {
  // Set even if nothing can be written, so the header is tried once and late adapters are still
  // refused.
  header_written_ = true;
  if (!writable()) return;
  check(std::fputs("$version vornax-sim $end\n$timescale 1 ns $end\n$scope module eeprom $end\n", file_));
  for (size_t i = 0; i < names_.size(); ++i)
    check(std::fprintf(file_, "$var wire 1 %s %s $end\n", codes_[i].c_str(), names_[i].c_str()));
  check(std::fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", file_));
  for (size_t i = 0; i < names_.size(); ++i)
    check(std::fprintf(file_, "%c%s\n", levels_[i] ? '1' : '0', codes_[i].c_str()));
  check(std::fputs("$end\n", file_));
  last_time_ = 0;
  time_written_ = true;
}

void VcdTrace::change(WireSet set, Wire wire, bool level) { change(set, wire, level, clock_.now_ns()); }

void VcdTrace::change(WireSet set, Wire wire, bool level, uint64_t at_ns) {
  if (set < 0) return;
  // Four consecutive entries per adapter: set 1 with kDi is 1 * 4 + 2 = 6.
  const size_t index = static_cast<size_t>(set) * kWiresPerAdapter + static_cast<size_t>(wire);
  if (index >= names_.size()) return;
  if (!header_written_) write_header();
  if (levels_[index] == level) return;
  levels_[index] = level;
  if (!writable()) return;  // after a failed write the rest is lost anyway
  at_ns = std::max(at_ns, last_time_);
  // Changes at the same time share one timestamp line; those at time 0 fall under the header's #0.
  if (at_ns != last_time_ || !time_written_) {
    check(std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(at_ns)));
    last_time_ = at_ns;
    time_written_ = true;
  }
  check(std::fprintf(file_, "%c%s\n", level ? '1' : '0', codes_[index].c_str()));
}

bool VcdTrace::close() {
  if (!file_) return error_ == 0;
  if (!header_written_) write_header();
  // The extra 1 ns gives the last level a visible width: with the clock and last change both at
  // 500, the file ends at #501.
  const uint64_t end = std::max(clock_.now_ns(), last_time_ + 1);
  if (writable()) check(std::fprintf(file_, "#%llu\n", static_cast<unsigned long long>(end)));
  // The buffered tail is written here: a full disk often shows only now.
  if (std::fclose(file_) != 0) check(-1);
  // Makes a second close(), such as the destructor's, return early instead of closing the stream
  // twice.
  file_ = nullptr;
  return error_ == 0;
}

}  // namespace vornax::sim
