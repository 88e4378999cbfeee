/*
 * Gives the fixed name of this platform.
 */
#include "platform/platform_name.h"

namespace quorvane::platform {

std::string_view platform_name() { return "windows"; }

}  // namespace quorvane::platform
