// The simulated Microwire serial EEPROM: a state machine fed by edges of its
// select, clock and data-in lines. Data-in is taken on the rising clock edge
// while selected; the next data-out bit is presented on the same edge.
#include "sim/eeprom_model.h"

#include <limits>
#include <stdexcept>

namespace vornax::sim {
namespace {

// Two-bit opcodes after the start bit.
constexpr int kOpcodeBits = 2;
constexpr int kOpExtended = 0b00;  // EWEN/EWDS/ERAL/WRAL, told apart by the top address bits
constexpr int kOpWrite = 0b01;
constexpr int kOpRead = 0b10;
constexpr int kOpErase = 0b11;

// Top two address bits of an extended command.
constexpr int kExtEwds = 0b00;
constexpr int kExtWral = 0b01;
constexpr int kExtEral = 0b10;
constexpr int kExtEwen = 0b11;

constexpr int kDataBits = 16;
constexpr uint16_t kErased = 0xFFFF;
constexpr int kMinAddressBits = 2;  // room for the two bits that tell EWEN, EWDS, ERAL and WRAL apart
constexpr int kMaxAddressBits = 12;

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Shifts the address so that its top two bits land in bits 0-1; the lower bits don't matter. With
// 6 address bits, 0b110000 >> 4 gives 0b11, EWEN; with 8 bits the shift is 6. The width must be at
// least 2, which the constructor enforces.
EepromOp extended_op(uint16_t address, int address_bits) {
  switch ((address >> (address_bits - 2)) & 0b11) {
    case kExtEwds: return EepromOp::kEwds;
    case kExtWral: return EepromOp::kWral;
    case kExtEral: return EepromOp::kEral;
    case kExtEwen:
    default: return EepromOp::kEwen;
  }
}

EepromOp op_for(int opcode, uint16_t address, int address_bits) {
  switch (opcode) {
    case kOpWrite: return EepromOp::kWrite;
    case kOpRead: return EepromOp::kRead;
    case kOpErase: return EepromOp::kErase;
    case kOpExtended:
    default: return extended_op(address, address_bits);
  }
}

// Decides in take_bit whether 16 data bits follow the address or the command is complete with its
// last address bit.
bool takes_data(EepromOp op) { return op == EepromOp::kWrite || op == EepromOp::kWral; }

}  // namespace

const char* to_string(EepromState state) {
  switch (state) {
    case EepromState::kIdle: return "idle";
    case EepromState::kStandby: return "standby";
    case EepromState::kOpcode: return "opcode";
    case EepromState::kAddress: return "address";
    case EepromState::kData: return "data";
    case EepromState::kReadOut: return "read-out";
    case EepromState::kArmed: return "armed";
    case EepromState::kCommandDone: return "command-done";
    case EepromState::kProgramming: return "programming";
    case EepromState::kReady: return "ready";
  }
  return "?";
}

const char* to_string(EepromViolation violation) {
  switch (violation) {
    case EepromViolation::kClockDeselectedWithData: return "clock-deselected-with-data";
    case EepromViolation::kCommandWhileProgramming: return "command-while-programming";
    case EepromViolation::kWriteWhileDisabled: return "write-while-disabled";
    case EepromViolation::kCommandCutShort: return "command-cut-short";
    case EepromViolation::kClockAfterCommand: return "clock-after-command";
    case EepromViolation::kDataChangeWhileClockHigh: return "data-change-while-clock-high";
    case EepromViolation::kClockTooFast: return "clock-too-fast";
    // The number of kinds, used to size the counter array, and not a kind itself, so it falls
    // through to "?".
    case EepromViolation::kCount: break;
  }
  return "?";
}

EepromModel::EepromModel(VirtualClock& clock, EepromConfig config)
    : clock_(clock),
      address_bits_(config.address_bits),
      program_time_ns_(config.program_time_ns),
      faults_(config.faults) {
  // Checked before anything shifts by the width: the word count below is 1 << address_bits_, and
  // extended_op shifts by address_bits_ - 2.
  if (address_bits_ < kMinAddressBits || address_bits_ > kMaxAddressBits)
    throw std::invalid_argument("EepromModel: address_bits out of range");
  words_ = std::move(config.words);
  // Pads a short image with erased words and cuts a long one: with 6 address bits, 256 configured
  // words become 64. Every address the part can take therefore has a word.
  words_.resize(size_t{1} << address_bits_, kErased);
  // Undriven, the line is pulled up to 1 unless it is stuck low. present() needs this starting
  // level to tell a real change from a repeat.
  last_out_ = !faults_.data_out_stuck_low;
  out_changed_ns_ = clock_.now_ns();
}

// ---- bus side ----

void EepromModel::set_lines(bool cs, bool sk, bool di) {
  // A cycle that is over by now must end before the edges are judged; otherwise select would show
  // busy, or a clock would count as sent during programming.
  sync();
  // Compares with the old sk_, so it must run before the lines are stored, and before the
  // absent-part return, so that clocks sent to a missing part count too.
  if (cs && sk && !sk_) ++selected_clocks_;
  if (faults_.absent) {  // nothing on the lines listens
    cs_ = cs, sk_ = sk, di_ = di;
    return;
  }
  // Data-in first: on a write that also raises the clock it is what the part samples.
  if (di != di_) {
    di_ = di;
    on_data_in_change();
  }
  // Select goes before the clock: when one write raises both, the rising clock already finds the
  // part in standby and can take a start bit. When one write drops both, the falling clock is seen
  // as deselected and its timing is not checked.
  if (cs != cs_) {
    cs_ = cs;
    cs ? on_select_rise() : on_select_fall();
  }
  if (sk != sk_) {
    sk_ = sk;
    sk ? on_clock_rise() : on_clock_fall();
  }
}

bool EepromModel::data_out() {
  sync();
  return last_out_;
}

uint64_t EepromModel::data_out_changed_ns() {
  sync();
  return out_changed_ns_;
}

EepromState EepromModel::state() {
  sync();
  return state_;
}

// Nothing runs in the background: time passing on the clock takes effect only when this is called.
// A cycle counts as over from the exact nanosecond cycle_end_ns_ on.
void EepromModel::sync() {
  if (state_ == EepromState::kProgramming && clock_.now_ns() >= cycle_end_ns_) finish_cycle();
}

// ---- edge handlers ----

void EepromModel::on_select_rise() {
  switch (state_) {
    case EepromState::kProgramming:
      present(true, false, clock_.now_ns());  // busy
      break;
    case EepromState::kIdle:
      if (status_on_select_) {
        // Ready is shown once per finished cycle; a later select goes to standby, with data-out
        // left undriven.
        status_on_select_ = false;
        state_ = EepromState::kReady;
        present(true, true, clock_.now_ns());
      } else {
        state_ = EepromState::kStandby;
      }
      break;
    default:  // select was low, so no other state can be current
      state_ = EepromState::kStandby;
      break;
  }
}

// Falling select is what launches an armed command. A command cut short is dropped before
// command_complete, so it changes no word and does not appear in commands_.
void EepromModel::on_select_fall() {
  switch (state_) {
    case EepromState::kOpcode:
    case EepromState::kAddress:
    case EepromState::kData:
      violation(EepromViolation::kCommandCutShort);
      state_ = EepromState::kIdle;
      break;
    case EepromState::kArmed:
      start_cycle();
      break;
    case EepromState::kProgramming:
      break;  // the cycle goes on; only the busy status stops showing
    default:
      state_ = EepromState::kIdle;
      break;
  }
  // Releasing the line makes it read 1 even while a cycle runs, so a high data-out means ready
  // only while select is high.
  present(false, true, clock_.now_ns());
}

void EepromModel::on_clock_rise() {
  if (!cs_) {
    if (di_) violation(EepromViolation::kClockDeselectedWithData);
    return;
  }
  if (clock_half_too_short()) violation(EepromViolation::kClockTooFast);
  // Edges with select low are not recorded, and select changes don't reset this time. The first
  // clock after a new select is thus measured from the last edge of the previous selection.
  last_clock_edge_ns_ = clock_.now_ns();

  switch (state_) {
    case EepromState::kReady:
    case EepromState::kStandby:
      // Leading zeros are ignored; the first 1 is the start bit, which also
      // ends a ready status shown on data-out.
      if (di_) {
        // Clears address and data as well, because take_bit shifts new bits into whatever they
        // hold.
        current_ = EepromCommand{};
        current_.bits.assign(1, '1');  // (not = "1": GCC 12 -O2 false -Wrestrict)
        opcode_ = 0;
        bits_left_ = kOpcodeBits;
        state_ = EepromState::kOpcode;
        present(false, true, clock_.now_ns());
      }
      break;
    case EepromState::kOpcode:
    case EepromState::kAddress:
    case EepromState::kData:
      take_bit(di_);
      break;
    case EepromState::kReadOut: {
      // read_bit_ counts the bits already out, highest first: 0 presents bit 15 and 15 presents
      // bit 0. The 17th clock finds 16 here and presents bit 15 of the next word with no zero in
      // between. After the last word the address wraps, 63 to 0 in a 64-word part.
      if (read_bit_ == kDataBits) {  // sequential read goes on with the next word
        read_address_ = static_cast<uint16_t>((read_address_ + 1) % words_.size());
        read_bit_ = 0;
      }
      const uint16_t w = words_[read_address_];
      present(true, ((w >> (kDataBits - 1 - read_bit_)) & 1u) != 0, clock_.now_ns());
      ++read_bit_;
      break;
    }
    case EepromState::kArmed:
    case EepromState::kCommandDone:
      violation(EepromViolation::kClockAfterCommand);
      break;
    case EepromState::kProgramming:
      // Counted once per rising edge, not per command; the bit is dropped and the cycle goes on
      // undisturbed.
      violation(EepromViolation::kCommandWhileProgramming);
      break;
    case EepromState::kIdle:
      break;
  }
}

void EepromModel::on_clock_fall() {
  if (!cs_) return;
  if (clock_half_too_short()) violation(EepromViolation::kClockTooFast);
  last_clock_edge_ns_ = clock_.now_ns();
}

// Runs before set_lines stores the new clock level, so moving data-in in the same write that
// lowers the clock counts as a change while it was high.
void EepromModel::on_data_in_change() {
  if (cs_ && sk_) violation(EepromViolation::kDataChangeWhileClockHigh);
}

// ---- command decoding ----

void EepromModel::take_bit(bool bit) {
  // Bits arrive highest first. With 6 address bits, 1 10 000101 is a start bit, then opcode 0b10
  // (READ), then address 5: nine clocks. A WRITE takes 16 more, 25 in all. bits_left_ counts down
  // within each field and is reloaded for the next one.
  current_.bits.push_back(bit ? '1' : '0');
  switch (state_) {
    case EepromState::kOpcode:
      opcode_ = (opcode_ << 1) | (bit ? 1 : 0);
      if (--bits_left_ == 0) {
        state_ = EepromState::kAddress;
        bits_left_ = address_bits_;
      }
      break;
    case EepromState::kAddress:
      current_.address = static_cast<uint16_t>((current_.address << 1) | (bit ? 1 : 0));
      if (--bits_left_ == 0) {
        current_.op = op_for(opcode_, current_.address, address_bits_);
        if (takes_data(current_.op)) {
          state_ = EepromState::kData;
          bits_left_ = kDataBits;
        } else {
          command_complete();
        }
      }
      break;
    case EepromState::kData:
      current_.data = static_cast<uint16_t>((current_.data << 1) | (bit ? 1 : 0));
      if (--bits_left_ == 0) command_complete();
      break;
    default:
      break;
  }
}

// Logs the command before judging it, so commands_ also holds those refused for want of EWEN. EWEN
// and EWDS act here, on the last address bit, without waiting for select to fall; the latch then
// holds until the opposite command.
void EepromModel::command_complete() {
  commands_.push_back(current_);
  switch (current_.op) {
    case EepromOp::kRead:
      // The leading zero goes out as the last address bit is taken.
      state_ = EepromState::kReadOut;
      read_address_ = current_.address;
      read_bit_ = 0;
      present(true, false, clock_.now_ns());
      return;
    case EepromOp::kEwen:
      if (!faults_.ignores_ewen) write_enabled_ = true;
      state_ = EepromState::kCommandDone;
      return;
    case EepromOp::kEwds:
      write_enabled_ = false;
      state_ = EepromState::kCommandDone;
      return;
    default:
      break;
  }
  // Only ERASE, WRITE, ERAL and WRAL get here. A refused one ends in kCommandDone instead of
  // kArmed, so the falling select starts no cycle.
  if (!write_enabled_) {
    violation(EepromViolation::kWriteWhileDisabled);
    state_ = EepromState::kCommandDone;
    return;
  }
  // Kept apart from current_, which the next start bit resets; finish_cycle takes the operation,
  // address and data from this copy.
  pending_ = current_;
  state_ = EepromState::kArmed;
}

// ---- programming cycle ----

void EepromModel::start_cycle() {
  ++cycles_started_;
  const uint64_t now = clock_.now_ns();
  // Tests the room left before adding, since a wrapped sum would be a time already past and end
  // the cycle at once. Started at 1,000 ns with the default 2,000,000 ns, the cycle ends at
  // 2,001,000 ns.
  cycle_end_ns_ = (faults_.never_ready || program_time_ns_ > kNever - now) ? kNever
                                                                            : now + program_time_ns_;
  state_ = EepromState::kProgramming;
}

void EepromModel::finish_cycle() {
  // The scheduled end, not the time of the call: if the model is next used much later, data-out is
  // still stamped with the moment the part became ready.
  const uint64_t at = cycle_end_ns_;
  const bool whole_array = pending_.op == EepromOp::kEral || pending_.op == EepromOp::kWral;
  const uint16_t value =
      (pending_.op == EepromOp::kWrite || pending_.op == EepromOp::kWral) ? pending_.data : kErased;
  const size_t first = whole_array ? 0 : pending_.address % words_.size();
  const size_t last = whole_array ? words_.size() - 1 : first;
  for (size_t a = first; a <= last; ++a) {
    if (!faults_.bits_never_program) words_[a] = value;
    // Runs for each word in rising address order, while state_ is still kProgramming. It reports
    // what is stored, which is the old value if the bits never program.
    if (on_cycle_complete_) on_cycle_complete_(static_cast<uint16_t>(a), words_[a]);
  }
  // If still selected, busy turns to ready on the line at once. Otherwise the line stays undriven
  // and the flag saves the status for the next select.
  if (cs_) {
    state_ = EepromState::kReady;
    present(true, true, at);
  } else {
    state_ = EepromState::kIdle;
    status_on_select_ = true;
  }
}

// ---- data-out ----

void EepromModel::present(bool drives, bool level, uint64_t at_ns) {
  drives_ = drives;
  level_ = level;
  bool line = drives_ ? level_ : true;  // undriven: the pull-up
  if (faults_.data_out_stuck_low) line = false;
  // Only a visible change moves the time stamp: going from ready to undriven leaves the line at 1
  // and keeps the old time, while going from busy to undriven is a change from 0 to 1.
  if (line != last_out_) {
    last_out_ = line;
    out_changed_ns_ = at_ns;
  }
}

// Before the first recorded edge there is nothing to measure from, so no violation is reported. A
// half of exactly 250 ns passes; 249 ns does not.
bool EepromModel::clock_half_too_short() const {
  return last_clock_edge_ns_ != kNever && clock_.now_ns() - last_clock_edge_ns_ < kMinClockHalfNs;
}

// ---- inspection ----

uint64_t EepromModel::violations() const {
  uint64_t total = 0;
  for (uint64_t n : violations_) total += n;
  return total;
}

// Lists the kinds that occurred in enum order, for example "command-cut-short=1,
// clock-too-fast=2"; the array index doubles as the enum value.
std::string EepromModel::violation_summary() const {
  std::string text;
  for (size_t i = 0; i < violations_.size(); ++i) {
    if (violations_[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += to_string(static_cast<EepromViolation>(i));
    text += '=';
    text += std::to_string(violations_[i]);
  }
  return text.empty() ? "none" : text;
}

}  // namespace vornax::sim
