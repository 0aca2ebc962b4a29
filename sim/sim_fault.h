// A fault of the simulated PC: what a real processor or machine would answer
// with an exception, a reset or a hang. The simulation stops loudly instead.
#pragma once

#include <stdexcept>
#include <string>

namespace vornax::sim {

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& what) : std::runtime_error("simulated PC fault: " + what) {}
};

}  // namespace vornax::sim
