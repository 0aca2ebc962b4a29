// The lanes of a side-by-side run: their consoles, their inputs taken ahead,
// the hand-offs between them, and the run state they leave.
#include "app/side_by_side.h"

#include <stdexcept>

namespace vornax {
namespace {

// Whether the lane before has its part programming for the first time, or has ended.
struct LaneBeforeBusy {
  const SideBySide* side;
  const WaitScheduler* scheduler;
  size_t before;
  bool holds() const { return scheduler->lane_has_polled(before) || side->finished(before); }
};

// Lanes that start together stay in step: all drive their lines at once, then
// all wait for their parts at once. When the parts program, a lane therefore
// starts only once the lane before has its part programming, so one lane's
// lines are driven while another's part programs. A lane that has ended hands
// everything on, and its text may be shown.
Task<> run_lane(RunContext& run, SideBySide::Work work, bool stagger, SideBySide& side, SlotConsoles& consoles) {
  if (stagger && run.lane > 0)
    co_await Until<LaneBeforeBusy>{run.scheduler, LaneBeforeBusy{&side, run.scheduler, run.lane - 1}};
  co_await work(run);
  side.finish(run.lane);
  consoles.finish(run.lane);
}

}  // namespace

SideBySide::SideBySide(Platform& p, const RunOptions& options, AdapterTable& table, const std::vector<int>& slots,
                       const RunState& initial)
    : options_(options), address_source_(options.address_arg), consoles_(p.console, slots.size()), scheduler_(p.timer) {
  for (size_t i = 0; i < slots.size(); ++i) {
    RunState state = initial;
    state.adapter_index = static_cast<int16_t>(slots[i]);
    state.performed = false;
    lanes_.push_back(
        std::make_unique<Lane>(p, consoles_.lane(i), table.slots.at(static_cast<size_t>(slots[i])), state));
  }
}

void SideBySide::take_image(size_t lane) {
  lane_at(lane).images.push_back(load_image(options_.directory, options_.image_path));
}

void SideBySide::take_address(size_t lane) {
  lane_at(lane).addresses.push_back(vornax::take_address(lane_at(lane).platform, options_.directory,
                                                         address_source_, options_.mac_given != 0));
}

namespace {

// Inputs are taken for exactly the operations that will ask for them, in order.
template <typename Input>
Input first_taken(std::deque<Input>& taken) {
  if (taken.empty()) throw std::logic_error("SideBySide: an input was asked for that was not taken");
  Input input = std::move(taken.front());
  taken.pop_front();
  return input;
}

}  // namespace

ImageLoad SideBySide::next_image(size_t lane) { return first_taken(lane_at(lane).images); }

AddressTake SideBySide::next_address(size_t lane) { return first_taken(lane_at(lane).addresses); }

bool SideBySide::finished(size_t lane) const { return lanes_.at(lane)->finished; }

bool SideBySide::earlier_lanes_past(size_t lane, Handoff handoff) const {
  for (size_t i = 0; i < lane; ++i)
    if (!lanes_[i]->passed[static_cast<size_t>(handoff)]) return false;
  return true;
}

void SideBySide::run(Work work, bool stagger, RunState& state) {
  std::vector<RunContext> contexts;
  std::vector<Task<>> tasks;
  contexts.reserve(lanes_.size());
  for (size_t i = 0; i < lanes_.size(); ++i) {
    Lane& l = *lanes_[i];
    contexts.push_back(RunContext{l.platform, options_, l.record, l.state, this, i, &scheduler_});
  }
  for (RunContext& run : contexts) tasks.push_back(run_lane(run, work, stagger, *this, consoles_));
  try {
    scheduler_.run(tasks);
  } catch (...) {
    consoles_.release_up_to(lanes_.size() - 1);
    throw;
  }

  // The run one adapter after another carries one state through all of them:
  // the last adapter's word and result, and the last failure of any.
  for (const auto& l : lanes_) {
    state.adapter_index = l->state.adapter_index;
    state.word_read = l->state.word_read;
    state.word_value = l->state.word_value;
    if (l->state.performed) {
      state.result = l->state.result;
      state.performed = true;
    }
    if (l->state.failure != 0) {
      state.failure = l->state.failure;
      state.failed_slot = l->state.failed_slot;
    }
  }
}

ImageLoad image_input(RunContext& run) {
  return run.side != nullptr ? run.side->next_image(run.lane)
                             : load_image(run.options.directory, run.options.image_path);
}

AddressTake address_input(RunContext& run) {
  if (!run.address_taken) {
    run.address_taken = run.side != nullptr
                            ? run.side->next_address(run.lane)
                            : take_address(run.platform, run.options.directory, run.state.address_source,
                                           run.options.mac_given != 0);
  }
  return *run.address_taken;
}

bool EarlierLanesPast::holds() const { return side == nullptr || side->earlier_lanes_past(lane, handoff); }

Until<EarlierLanesPast> earlier_adapters_past(RunContext& run, Handoff handoff) {
  return Until<EarlierLanesPast>{run.scheduler, EarlierLanesPast{run.side, run.lane, handoff}};
}

// Only "-CB" and "-SB" change the word; without them every adapter starts from
// the word given with "-WW", and nothing need wait.
Task<> word_value_from_earlier_adapter(RunContext& run) {
  if (run.side == nullptr || run.lane == 0 || !(run.options.clear_bits || run.options.set_bits)) co_return;
  co_await earlier_adapters_past(run, Handoff::kWordValue);
  run.state.word_value = run.side->lane_state(run.lane - 1).word_value;
}

}  // namespace vornax
