// The name of an adapter's dump file: the last eight hexadecimal digits of its
// MAC address with the extension ".EEP".
#pragma once

#include <string>

#include "pci/adapter_table.h"

namespace vornax {

std::string dump_file_name(const AdapterRecord& adapter);
// Whether a file of this name could be a dump file: what a dump creates
// during a run would then be what a later operation of the run reads.
bool may_be_dump_file(const std::string& path);

}  // namespace vornax
