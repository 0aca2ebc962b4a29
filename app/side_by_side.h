// Working on the selected adapters side by side. Each adapter's operations run
// in a lane of their own, pausing at every wait of the protocol while the
// other lanes drive their lines, and everything anyone can see stays as in the
// run one adapter after another:
// - each lane prints to a console of its own, shown in slot order;
// - the input files (image, address file with its log) are taken for every
//   lane first, in slot order and in the order of the operations, before any
//   part is programmed: the same reads and log writes, in the same order (one
//   address per adapter, however many of its operations program one);
// - where one adapter's work hands something to the next one's (the word a
//   "-CB" or "-SB" leaves for a later "-WW", a dump file that may bear the
//   same name), the later lane waits until every earlier lane has passed;
// - the run's state afterwards is what the last adapter left.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/run_context.h"
#include "app/slot_consoles.h"
#include "common/task.h"
#include "files/image_file.h"
#include "files/mac_assign.h"
#include "hw/wait_scheduler.h"

namespace vornax {

// What one adapter's work hands on to the next adapter's.
enum class Handoff {
  kWordValue,  // the word "-CB"/"-SB" left, which a later "-WW" writes
  kDumpFile,   // the dump file, created in slot order
  kCount
};

class SideBySide {
 public:
  using Work = Task<> (*)(RunContext&);

  // One lane for each of `slots` (ascending), whose records are in `table`.
  SideBySide(Platform& p, const RunOptions& options, AdapterTable& table, const std::vector<int>& slots,
             const RunState& initial);

  size_t lanes() const { return lanes_.size(); }
  // Takes one input of the lane now; the lane's operation gets it later.
  void take_image(size_t lane);
  void take_address(size_t lane);

  // Runs `work` in every lane to its end; then `state` holds what the run one
  // adapter after another would have left. `stagger`: the work programs
  // parts, and each lane starts once the lane before has its part programming.
  void run(Work work, bool stagger, RunState& state);

  // For the operations.
  ImageLoad next_image(size_t lane);
  AddressTake next_address(size_t lane);
  void pass(size_t lane, Handoff handoff) { lane_at(lane).passed[static_cast<size_t>(handoff)] = true; }
  bool earlier_lanes_past(size_t lane, Handoff handoff) const;
  // A lane that has ended has handed everything on.
  void finish(size_t lane) {
    lane_at(lane).finished = true;
    lane_at(lane).passed.fill(true);
  }
  bool finished(size_t lane) const;
  const RunState& lane_state(size_t lane) const { return lanes_.at(lane)->state; }
  WaitScheduler* scheduler() { return &scheduler_; }

 private:
  struct Lane {
    Lane(Platform& machine, Console& console, AdapterRecord& record, const RunState& initial)
        : platform{machine.ports, machine.memory, machine.timer, console, machine.calendar, machine.pci},
          record(record),
          state(initial) {}
    Platform platform;
    AdapterRecord& record;
    RunState state;
    std::deque<ImageLoad> images;
    std::deque<AddressTake> addresses;
    std::array<bool, static_cast<size_t>(Handoff::kCount)> passed{};
    bool finished = false;
  };
  Lane& lane_at(size_t lane) { return *lanes_.at(lane); }

  const RunOptions& options_;
  std::string address_source_;  // where the next lane takes its address (see take_address)
  SlotConsoles consoles_;
  WaitScheduler scheduler_;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

// What the operations ask of the run, whichever way it works: with no lanes,
// inputs are read when asked for and nothing waits for another adapter. An
// adapter takes its address once; every address step of it programs that one.
ImageLoad image_input(RunContext& run);
AddressTake address_input(RunContext& run);
struct EarlierLanesPast {
  const SideBySide* side;
  size_t lane;
  Handoff handoff;
  bool holds() const;
};
Until<EarlierLanesPast> earlier_adapters_past(RunContext& run, Handoff handoff);
// Before "-WW": the word the previous adapter's "-CB"/"-SB" left.
Task<> word_value_from_earlier_adapter(RunContext& run);

}  // namespace vornax
