// The per-adapter operations that work with files or the MAC address: image
// and address, dump, address only, image only.
#pragma once

#include "app/run_context.h"

namespace vornax {

Task<> command_image_and_address(RunContext& run);
Task<> command_dump(RunContext& run);
Task<> command_address_only(RunContext& run);
Task<> command_image_only(RunContext& run);

}  // namespace vornax
