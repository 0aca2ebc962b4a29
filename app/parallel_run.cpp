// The lanes of a run: their consoles, their inputs (taken ahead in a parallel
// run), the hand-offs between them, and the run state they leave.
#include "app/parallel_run.h"

#include <stdexcept>

namespace vornax {
namespace {

// Whether the lane before has its part programming for the first time, or has ended.
struct LaneBeforeBusy {
  const ParallelRun* parallel;
  size_t before;
  bool holds() const { return parallel->has_programmed(before) || parallel->finished(before); }
};

// Inputs are taken for exactly the operations that will ask for them, in order.
template <typename Input>
Input first_taken(std::deque<Input>& taken) {
  if (taken.empty()) throw std::logic_error("ParallelRun: an input was asked for that was not taken");
  Input input = std::move(taken.front());
  taken.pop_front();
  return input;
}

std::vector<std::vector<int>> lane_slots(const std::vector<int>& slots, bool parallel) {
  if (!parallel) return {slots};
  std::vector<std::vector<int>> lanes;
  for (int slot : slots) lanes.push_back({slot});
  return lanes;
}

}  // namespace

ParallelRun::ParallelRun(Platform& p, const RunOptions& options, AdapterTable& table, const std::vector<int>& slots,
                         bool parallel, const RunState& initial)
    : options_(options),
      table_(table),
      inputs_ahead_(parallel),
      address_source_(options.address_arg),
      consoles_(p.console, parallel ? slots.size() : 1),
      scheduler_(p.timer) {
  RunState state = initial;
  state.performed = false;
  for (std::vector<int>& adapters : lane_slots(slots, parallel))
    lanes_.push_back(std::make_unique<Lane>(p, consoles_.lane(lanes_.size()), scheduler_, std::move(adapters), state));
}

void ParallelRun::take_image(size_t lane) {
  lane_at(lane).images.push_back(load_image(options_.directory, options_.image_path));
}

void ParallelRun::take_address(size_t lane) {
  lane_at(lane).addresses.push_back(vornax::take_address(lane_at(lane).platform, options_.directory, address_source_,
                                                         options_.mac_given != 0));
}

// A run of one lane reads each input when its operation asks, as a run one
// adapter after another always has: a dump of one adapter may be the input of
// the next.
ImageLoad ParallelRun::next_image(size_t lane) {
  if (!inputs_ahead_) return load_image(options_.directory, options_.image_path);
  return first_taken(lane_at(lane).images);
}

AddressTake ParallelRun::next_address(size_t lane) {
  if (!inputs_ahead_)
    return vornax::take_address(lane_at(lane).platform, options_.directory, address_source_, options_.mac_given != 0);
  return first_taken(lane_at(lane).addresses);
}

bool ParallelRun::earlier_lanes_past(size_t lane, Handoff handoff) const {
  for (size_t i = 0; i < lane; ++i)
    if (!lanes_[i]->passed[static_cast<size_t>(handoff)]) return false;
  return true;
}

// Lanes that start together stay in step: all drive their lines at once, then
// all wait for their parts at once. When the parts program, a lane therefore
// starts only once the lane before has its part programming, so one lane's
// lines are driven while another's part programs. A lane that has ended hands
// everything on, and its text may be shown.
Task<> ParallelRun::lane_work(size_t index, Work work, bool stagger) {
  Lane& lane = lane_at(index);
  if (stagger && index > 0) co_await scheduler_.until(LaneBeforeBusy{this, index - 1});
  for (int slot : lane.slots) {
    lane.state.adapter_index = static_cast<int16_t>(slot);
    lane.pacing = PartPacing(scheduler_);
    RunContext run{lane.platform, options_, table_.slots.at(static_cast<size_t>(slot)), lane.state, *this, index,
                   lane.pacing};
    co_await work(run);
  }
  lane.finished = true;
  lane.passed.fill(true);
  consoles_.finish(index);
}

void ParallelRun::work(Work work, bool stagger, RunState& state) {
  std::vector<Task<>> tasks;
  for (size_t i = 0; i < lanes_.size(); ++i) tasks.push_back(lane_work(i, work, stagger));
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
    state.verify_differs = state.verify_differs || l->state.verify_differs;
    state.verify_sum_wrong = state.verify_sum_wrong || l->state.verify_sum_wrong;
    if (l->state.failure != 0) {
      state.failure = l->state.failure;
      state.failed_slot = l->state.failed_slot;
    }
  }
}

ImageLoad image_input(RunContext& run) { return run.parallel.next_image(run.lane); }

AddressTake address_input(RunContext& run) {
  if (!run.address_taken) run.address_taken = run.parallel.next_address(run.lane);
  return *run.address_taken;
}

WaitScheduler::Until<EarlierLanesPast> earlier_adapters_past(RunContext& run, Handoff handoff) {
  return run.parallel.scheduler().until(EarlierLanesPast{&run.parallel, run.lane, handoff});
}

// Only "-CB" and "-SB" change the word; without them every adapter starts from
// the word given with "-WW", and nothing need wait. In a lane of several
// adapters, the lane's state carries it on.
Task<> word_value_from_earlier_adapter(RunContext& run) {
  if (run.lane == 0 || !(run.options.clear_bits || run.options.set_bits)) co_return;
  co_await earlier_adapters_past(run, Handoff::kWordValue);
  run.state.word_value = run.parallel.lane_state(run.lane - 1).word_value;
}

}  // namespace vornax
