// Protocol violations seen by a simulated device: a count for tests to assert
// on, and the first few descriptions to say what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornax::sim {

class ViolationLog {
 public:
  static constexpr size_t kKeptMessages = 32;

  void record(std::string what) {
    ++count_;
    if (messages_.size() < kKeptMessages) messages_.push_back(std::move(what));
  }
  uint64_t count() const { return count_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  uint64_t count_ = 0;
  std::vector<std::string> messages_;
};

}  // namespace vornax::sim
