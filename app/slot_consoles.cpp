// Holding back and releasing the screen output of side-by-side adapters.
#include "app/slot_consoles.h"

namespace vornax {

SlotConsoles::SlotConsoles(Console& screen, size_t lanes) : screen_(screen) {
  for (size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<LaneConsole>(*this, i));
}

void SlotConsoles::LaneConsole::write(std::string_view text) {
  if (index_ == owner_.front_)
    owner_.screen_.write(text);
  else
    held.append(text);
}

// The front lane's turn is over once it has finished: show what the next lanes
// held, and let the first unfinished one print straight through.
void SlotConsoles::show_held_from_front() {
  while (front_ < lanes_.size()) {
    LaneConsole& lane = *lanes_[front_];
    if (!lane.held.empty()) screen_.write(std::exchange(lane.held, {}));
    if (!lane.finished) return;
    ++front_;
  }
}

void SlotConsoles::finish(size_t index) {
  lanes_.at(index)->finished = true;
  show_held_from_front();
}

void SlotConsoles::release_up_to(size_t last) {
  for (size_t i = front_; i <= last && i < lanes_.size(); ++i) {
    if (!lanes_[i]->held.empty()) screen_.write(std::exchange(lanes_[i]->held, {}));
  }
  front_ = lanes_.size();
}

}  // namespace vornax
