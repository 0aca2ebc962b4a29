// The screen output of the lanes of a run, shown as if their adapters had been
// worked on one after another: each lane prints to its own console; the
// earliest lane not yet finished prints straight through, the others' text
// (and their notes for standard error, in their place) is held back and
// shown, in slot order, once every lane before them has finished.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vornax {

class SlotConsoles {
 public:
  SlotConsoles(Console& screen, size_t lanes);

  Console& lane(size_t index) { return *lanes_.at(index); }
  // Lane `index` has printed everything it will print.
  void finish(size_t index);
  // Shows what every lane up to `last` has printed so far, in order, and
  // stops holding anything back (a run that ends early).
  void release_up_to(size_t last);

 private:
  class LaneConsole : public Console {
   public:
    LaneConsole(SlotConsoles& owner, size_t index) : owner_(owner), index_(index) {}
    void write(std::string_view text) override { pass_or_hold(false, text); }
    void note(std::string_view text) override { pass_or_hold(true, text); }
    void clear_screen() override { owner_.screen_.clear_screen(); }
    bool key_available() override { return owner_.screen_.key_available(); }
    void read_key() override { owner_.screen_.read_key(); }

    struct Held {
      bool note;
      std::string text;
    };
    std::vector<Held> held;
    bool finished = false;

   private:
    void pass_or_hold(bool note, std::string_view text);
    SlotConsoles& owner_;
    size_t index_;
  };

  void show_held_from_front();
  void show(LaneConsole& lane);

  Console& screen_;
  std::vector<std::unique_ptr<LaneConsole>> lanes_;
  size_t front_ = 0;  // the lane that prints straight through
};

}  // namespace vornax
