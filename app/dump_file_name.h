// The name of an adapter's dump file: the last eight hexadecimal digits of its
// MAC address with the extension ".EEP".
#pragma once

#include <string>

#include "pci/adapter_table.h"

namespace vornax {

std::string dump_file_name(const AdapterRecord& adapter);

}  // namespace vornax
