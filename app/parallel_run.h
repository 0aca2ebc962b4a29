// The run's work on the selected adapters, in lanes of the wait scheduler
// (hw/wait_scheduler.h). Usually there is one lane: it works on the adapters
// one after another and reads each input file when its operation asks for it.
// A parallel run gives each adapter a lane of its own, whose operations pause
// at every wait of the protocol while the other lanes drive their lines, and
// everything anyone can see stays as in the run of one lane:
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
#include "eeprom/part_pacing.h"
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

class ParallelRun {
 public:
  using Work = Task<> (*)(RunContext&);

  // The adapters of `slots` (ascending), whose records are in `table`: with
  // `parallel`, one lane each, whose inputs are taken ahead (take_image,
  // take_address); otherwise one lane for them all.
  ParallelRun(Platform& p, const RunOptions& options, AdapterTable& table, const std::vector<int>& slots,
              bool parallel, const RunState& initial);

  size_t lanes() const { return lanes_.size(); }
  // Takes one input of the lane now; the lane's operation gets it later.
  void take_image(size_t lane);
  void take_address(size_t lane);

  // Runs `work` on every adapter to its end; then `state` holds what the run
  // one adapter after another leaves. `stagger`: the work programs parts, and
  // each lane starts once the lane before has its part programming.
  void work(Work work, bool stagger, RunState& state);

  // For the operations.
  ImageLoad next_image(size_t lane);
  AddressTake next_address(size_t lane);
  void pass(size_t lane, Handoff handoff) { lane_at(lane).passed[static_cast<size_t>(handoff)] = true; }
  bool earlier_lanes_past(size_t lane, Handoff handoff) const;
  bool finished(size_t lane) const { return lanes_.at(lane)->finished; }
  bool has_programmed(size_t lane) const { return lanes_.at(lane)->pacing.has_programmed(); }
  const RunState& lane_state(size_t lane) const { return lanes_.at(lane)->state; }
  WaitScheduler& scheduler() { return scheduler_; }

 private:
  struct Lane {
    Lane(Platform& machine, Console& console, WaitScheduler& scheduler, std::vector<int> slots,
         const RunState& initial)
        : platform{machine.ports, machine.memory, machine.timer, console, machine.calendar, machine.pci},
          slots(std::move(slots)),
          state(initial),
          pacing(scheduler) {}
    Platform platform;
    std::vector<int> slots;  // its adapters, worked on in this order
    RunState state;
    PartPacing pacing;       // of the part it works on
    std::deque<ImageLoad> images;
    std::deque<AddressTake> addresses;
    std::array<bool, static_cast<size_t>(Handoff::kCount)> passed{};
    bool finished = false;
  };
  Lane& lane_at(size_t lane) { return *lanes_.at(lane); }
  Task<> lane_work(size_t lane, Work work, bool stagger);

  const RunOptions& options_;
  AdapterTable& table_;
  const bool inputs_ahead_;
  std::string address_source_;  // where the next adapter takes its address (see take_address)
  SlotConsoles consoles_;
  WaitScheduler scheduler_;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

// What the operations ask of the run. An adapter takes its address once;
// every address step of it programs that one.
ImageLoad image_input(RunContext& run);
AddressTake address_input(RunContext& run);
struct EarlierLanesPast {
  const ParallelRun* parallel;
  size_t lane;
  Handoff handoff;
  bool holds() const { return parallel->earlier_lanes_past(lane, handoff); }
};
WaitScheduler::Until<EarlierLanesPast> earlier_adapters_past(RunContext& run, Handoff handoff);
// Before "-WW": the word the previous adapter's "-CB"/"-SB" left.
Task<> word_value_from_earlier_adapter(RunContext& run);

}  // namespace vornax
