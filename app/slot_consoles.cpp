// Holding back and releasing the screen output of the lanes of a parallel run.
#include "app/slot_consoles.h"

namespace vornax {

SlotConsoles::SlotConsoles(Console& screen, size_t lanes) : screen_(screen) {
  for (size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<LaneConsole>(*this, i));
}

void SlotConsoles::LaneConsole::pass_or_hold(bool is_note, std::string_view text) {
  if (index_ != owner_.front_) {
    if (!held.empty() && held.back().note == is_note)
      held.back().text.append(text);
    else
      held.push_back({is_note, std::string(text)});
    return;
  }
  if (is_note)
    owner_.screen_.note(text);
  else
    owner_.screen_.write(text);
}

void SlotConsoles::show(LaneConsole& lane) {
  for (const LaneConsole::Held& h : lane.held) {
    if (h.note)
      screen_.note(h.text);
    else
      screen_.write(h.text);
  }
  lane.held.clear();
}

// The front lane's turn is over once it has finished: show what the next lanes
// held, and let the first unfinished one print straight through.
void SlotConsoles::show_held_from_front() {
  while (front_ < lanes_.size()) {
    LaneConsole& lane = *lanes_[front_];
    show(lane);
    if (!lane.finished) return;
    ++front_;
  }
}

void SlotConsoles::finish(size_t index) {
  lanes_.at(index)->finished = true;
  show_held_from_front();
}

void SlotConsoles::release_up_to(size_t last) {
  for (size_t i = front_; i <= last && i < lanes_.size(); ++i) show(*lanes_[i]);
  front_ = lanes_.size();
}

}  // namespace vornax
