// The --stats lines of a run.
#include "programs/vornax-sim/run_stats.h"

#include <cinttypes>
#include <cstdio>

namespace vornax::sim {
namespace {

constexpr double kNsPerSecond = 1e9;

}  // namespace

std::string stats_text(const RunStats& s) {
  // A run too short for the host clock to see still gets a finite ratio.
  const uint64_t host_ns = s.host_ns == 0 ? 1 : s.host_ns;
  char text[320];
  std::snprintf(text, sizeof text,
                "modelled_seconds: %.6f\n"
                "host_seconds: %.6f\n"
                "modelled_over_host: %.1f\n"
                "programming_cycles: %" PRIu64 "\n"
                "register_accesses: %" PRIu64 "\n",
                static_cast<double>(s.modelled_ns) / kNsPerSecond, static_cast<double>(s.host_ns) / kNsPerSecond,
                static_cast<double>(s.modelled_ns) / static_cast<double>(host_ns), s.programming_cycles,
                s.register_accesses);
  return text;
}

}  // namespace vornax::sim
