// Selection of the current adapter and the listing of the adapter table.
#include "pci/adapter_table.h"

#include "platform/console_print.h"

namespace vornax {

int select_adapter(AdapterTable& table, int slot, uint32_t selected_device_id) {
  table.current = slot;
  return static_cast<uint32_t>(table.current_adapter().device_id) == selected_device_id ? 1 : 0;
}

void list_adapters(Platform& p, AdapterTable& table, uint32_t selected_device_id) {
  for (int i = 0; i < table.adapter_count; ++i) {
    select_adapter(table, i, selected_device_id);
    con_printf(p, "%s", table.current_adapter().row_text);
  }
  con_printf(p, "\n\n");
}

}  // namespace vornax
