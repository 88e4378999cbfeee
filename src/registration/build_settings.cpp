/*
 * Hands out the extension identity list fixed by a build macro.
 */
#include "registration/build_settings.h"

namespace quorvane {

std::string_view built_extension_id_list() { return QUORVANE_ALLOWED_EXTENSION_IDS; }

}  // namespace quorvane
