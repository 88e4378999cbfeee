/*
 * Names the platform this build runs on as the fixed text "linux".
 */
#include "platform/platform_name.h"

namespace quorvane::platform {

std::string_view platform_name() { return "linux"; }

}  // namespace quorvane::platform
