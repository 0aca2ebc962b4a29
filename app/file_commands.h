// The per-adapter operations that work with files or the MAC address: image
// and address, dump, address only, image only.
#pragma once

#include "app/run_context.h"

namespace vornax {

void command_image_and_address(RunContext& run);
void command_dump(RunContext& run);
void command_address_only(RunContext& run);
void command_image_only(RunContext& run);

}  // namespace vornax
