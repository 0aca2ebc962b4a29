// The captured machine's file, and --capture from the reading to the note.
#include "programs/vornax/capture_file.h"

#include <cerrno>
#include <cstring>

#include "files/output_file.h"
#include "platform/console_print.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax/machine_capture.h"

namespace vornax {
namespace {

// Each phrase completes "cannot ... the machine file" in cannot_write(), hence the trailing "of"
// for the directory steps. Any step without a case reads as "create".
const char* step_text(OutputStep step) {
  switch (step) {
    case OutputStep::kWrite: return "write";
    case OutputStep::kFlush: return "flush";
    case OutputStep::kClose: return "close";
    case OutputStep::kOpenDirectory: return "open the directory of";
    case OutputStep::kFlushDirectory: return "flush the directory of";
    default: return "create";
  }
}

// Returns the exit code as well as printing, so each failing step can leave in one statement.
// EEXIST gets its own advice because free space would not cure it.
int cannot_write(Console& console, const std::string& path, const OutputFailure& failure) {
  const char* fix = failure.error == EEXIST ? "a capture is written to a new file: name another, or remove the old one"
                                            : "name a file in a writable directory with free space";
  con_note(console, "vornax: cannot %s the machine file %s: %s (%s).\n", step_text(failure.step), path.c_str(),
           std::strerror(failure.error), fix);
  return kExitCannotCapture;
}

}  // namespace

// The same text is checked and then written. The machine read back is discarded; only whether
// reading throws matters, and that is settled before a file is created.
int write_capture_file(const std::string& path, const sim::MachineConfig& machine, Console& console) {
  const std::string text = sim::machine_to_json_text(machine);
  try {
    // What vornax-sim would refuse is better said now, while the PC is at hand.
    sim::machine_from_json_text(text);
  } catch (const sim::MachineFileError& e) {
    con_note(console, "vornax: the captured machine is not one vornax-sim can load (%s); nothing written to %s.\n",
             e.what(), path.c_str());
    return kExitCannotCapture;
  }
  OutputFile file = OutputFile::creating(path, Flush::kToDisk);
  if (!file.ok()) return cannot_write(console, path, file.failure());
  if (const OutputFailure f = file.append(text); f.error != 0) return cannot_write(console, path, f);
  // Success is reported only after the commit, which can still fail once all the text has been
  // appended.
  if (const OutputFailure f = file.commit(); f.error != 0) return cannot_write(console, path, f);
  return 0;
}

// A non-zero capture code is passed on without a further note, since capture_machine() has already
// printed one, and no file is created.
int capture_to_file(Platform& p, uint32_t override_id, const std::string& path, const InterfaceOf& interface_of) {
  MachineCapture capture = capture_machine(p, override_id);
  if (capture.code != 0) return capture.code;
  // Calling an empty std::function throws, and the default argument is empty; the interface names
  // then stay as captured.
  if (interface_of)
    for (sim::AdapterConfig& a : capture.machine.adapters)
      a.interface = interface_of(a.pci.bus, a.pci.device, a.pci.function);
  if (const int code = write_capture_file(path, capture.machine, p.console); code != 0) return code;
  // Adapters are not counted again among the functions, because capture_machine() puts each
  // function in one list or the other.
  const size_t adapters = capture.machine.adapters.size();
  con_note(p, "vornax: captured %zu adapter%s and %zu other PCI function%s into %s (vornax-sim --machine=%s runs on "
              "them).\n",
           adapters, adapters == 1 ? "" : "s", capture.machine.functions.size(),
           capture.machine.functions.size() == 1 ? "" : "s", path.c_str(), path.c_str());
  return 0;
}

}  // namespace vornax
