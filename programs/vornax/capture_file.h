// Writing a captured machine as a vornax-sim machine file: the machine file's
// canonical text, checked to read back as the same machine, in a file
// created anew through the one output routine (never over an existing file,
// never through a link, flushed to the disk).
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "sim/machine_config.h"

namespace vornax {

// 0 when the file is written; kExitCannotCapture (74) when it is not, with a
// note on the console that says what failed, on what, and what to do.
int write_capture_file(const std::string& path, const sim::MachineConfig& machine, Console& console);

// The Linux interface name the host's kernel gave a function (bus, device,
// function), empty where it gave none.
using InterfaceOf = std::function<std::string(uint8_t bus, uint8_t device, uint8_t function)>;

// The whole of --capture=FILE on a machine: capture_machine, each adapter's
// interface name where interface_of knows one, then write_capture_file, and a
// note naming what was captured. Returns the exit code.
int capture_to_file(Platform& p, uint32_t override_id, const std::string& path, const InterfaceOf& interface_of = {});

}  // namespace vornax
