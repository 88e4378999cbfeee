#include "label/font_folders.h"

namespace quorvane {

// The system and per-user font folders of Windows come with the next part of the Windows build;
// until then no system folder is searched and the family is not found.
std::vector<std::filesystem::path> system_font_folders() { return {}; }

std::string sans_serif_family_name() { return "Arial"; }

}  // namespace quorvane
