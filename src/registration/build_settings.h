#pragma once

#include <string_view>

namespace quorvane {

// The extension identities fixed when the program was built, as one text separated by ",".
[[nodiscard]] std::string_view built_extension_id_list();

}  // namespace quorvane
