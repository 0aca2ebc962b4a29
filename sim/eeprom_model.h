// A simulated Microwire serial EEPROM of 16-bit words with 6 or 8 address bits,
// driven only through its lines: select (CS), clock (SK) and data-in (DI) in,
// data-out (DO) out. Its programming cycles run on the virtual clock. It counts
// every protocol violation it sees so tests can assert there were none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/eeprom_config.h"
#include "sim/virtual_clock.h"

namespace vornax::sim {

enum class EepromState {
  kIdle,         // deselected, nothing running
  kStandby,      // selected, waiting for a start bit
  kOpcode,       // taking the two opcode bits
  kAddress,      // taking the address bits
  kData,         // taking the 16 data bits of WRITE or WRAL
  kReadOut,      // shifting words out on data-out
  kArmed,        // ERASE/WRITE/ERAL/WRAL taken: the cycle starts when select falls
  kCommandDone,  // EWEN, EWDS or a refused command taken: waiting for select to fall
  kProgramming,  // programming cycle running; shows busy (0) while selected
  kReady,        // cycle over while selected: shows ready (1) until select falls or a start bit
};

enum class EepromOp { kRead, kErase, kWrite, kEwen, kEwds, kEral, kWral };

// One complete command as the part took it off the data-in line.
struct EepromCommand {
  EepromOp op = EepromOp::kRead;
  std::string bits;  // every bit clocked in from the start bit on, e.g. "110001010"
  uint16_t address = 0;
  uint16_t data = 0;  // WRITE and WRAL only
};

enum class EepromViolation {
  kClockDeselectedWithData,  // rising clock with select low and data-in high
  kCommandWhileProgramming,  // clocking while a programming cycle runs
  kWriteWhileDisabled,       // ERASE/WRITE/ERAL/WRAL without a prior EWEN
  kCommandCutShort,          // select fell in the middle of a command
  kClockAfterCommand,        // further clocks after a finished non-read command
  kDataChangeWhileClockHigh, // data-in moved while selected with the clock high
  kClockTooFast,             // a clock half shorter than the part's minimum
  kCount
};

const char* to_string(EepromState state);
const char* to_string(EepromViolation violation);

class EepromModel {
 public:
  // The part's timing limits, as a data sheet of the class gives them at 5 V.
  // The model counts a clock half shorter than its minimum as a violation;
  // tests that watch the lines hold every access to the others.
  static constexpr uint64_t kMinClockHalfNs = 250;     // clock high or low while selected
  static constexpr uint64_t kMinSelectLowNs = 250;     // select low between two commands
  static constexpr uint64_t kMinSelectSetupNs = 50;    // select high before the clock first rises
  static constexpr uint64_t kMinDataSetupNs = 100;     // data-in steady before the clock rises
  static constexpr uint64_t kMinDataHoldNs = 100;      // data-in steady after the clock rose
  static constexpr uint64_t kMaxDataOutDelayNs = 250;  // data-out valid after the clock rose
  static constexpr uint64_t kMaxStatusDelayNs = 250;   // data-out shows busy or ready after select rose

  EepromModel(VirtualClock& clock, EepromConfig config);

  // Bus side: the register presents the three input lines after every write;
  // each edge goes to its handler.
  void set_lines(bool cs, bool sk, bool di);
  // The data-out line as the part drives it; when it does not drive, the
  // adapter's pull-up makes it read 1.
  bool data_out();
  // Virtual time of the last change of data_out().
  uint64_t data_out_changed_ns();
  // Finishes a programming cycle whose time has come (every entry point does this).
  void sync();

  // Contents.
  int word_count() const { return static_cast<int>(words_.size()); }
  int address_bits() const { return address_bits_; }
  // Contents as they stand now (a programming cycle whose time has come is finished first).
  uint16_t word(int address) {
    sync();
    return words_.at(static_cast<size_t>(address));
  }
  void set_word(int address, uint16_t value) { words_.at(static_cast<size_t>(address)) = value; }
  const std::vector<uint16_t>& words() {
    sync();
    return words_;
  }
  // Fired for every word a programming cycle completes on, with what it then holds.
  void set_on_cycle_complete(std::function<void(uint16_t address, uint16_t value)> callback) {
    on_cycle_complete_ = std::move(callback);
  }

  // Inspection for tests.
  EepromState state();
  bool write_enabled() const { return write_enabled_; }
  const std::vector<EepromCommand>& commands() const { return commands_; }
  void clear_commands() { commands_.clear(); }
  uint64_t cycles_started() const { return cycles_started_; }
  // Rising clock edges seen with select high, whether or not the part listens.
  uint64_t selected_clocks() const { return selected_clocks_; }
  uint64_t violations() const;
  uint64_t violations(EepromViolation kind) const { return violations_[static_cast<size_t>(kind)]; }
  std::string violation_summary() const;  // "none" or "kind=count, ..."

 private:
  void on_select_rise();
  void on_select_fall();
  void on_clock_rise();
  void on_clock_fall();
  void on_data_in_change();

  void take_bit(bool bit);
  void command_complete();
  void start_cycle();
  void finish_cycle();
  void present(bool drives, bool level, uint64_t at_ns);
  void violation(EepromViolation kind) { ++violations_[static_cast<size_t>(kind)]; }
  bool clock_half_too_short() const;

  VirtualClock& clock_;
  const int address_bits_;
  const uint64_t program_time_ns_;
  const EepromFaults faults_;
  std::vector<uint16_t> words_;
  std::function<void(uint16_t, uint16_t)> on_cycle_complete_;

  // Lines as last presented.
  bool cs_ = false, sk_ = false, di_ = false;
  uint64_t last_clock_edge_ns_ = UINT64_MAX;  // none yet

  EepromState state_ = EepromState::kIdle;
  bool write_enabled_ = false;  // EWEN/EWDS latch; disabled at power-up
  bool status_on_select_ = false;  // a cycle ended while deselected: show ready on the next select

  // The command being taken.
  EepromCommand current_;
  int opcode_ = 0;
  int bits_left_ = 0;

  // Read-out: the word being shifted and how many of its bits are out.
  uint16_t read_address_ = 0;
  int read_bit_ = 0;

  // Programming cycle.
  uint64_t cycle_end_ns_ = 0;
  EepromCommand pending_;

  // Data-out as the part drives it.
  bool drives_ = false;
  bool level_ = true;
  bool last_out_ = true;
  uint64_t out_changed_ns_ = 0;

  std::vector<EepromCommand> commands_;
  uint64_t cycles_started_ = 0;
  uint64_t selected_clocks_ = 0;
  std::array<uint64_t, static_cast<size_t>(EepromViolation::kCount)> violations_{};
};

}  // namespace vornax::sim
