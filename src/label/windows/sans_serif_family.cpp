/*
 * Gives Arial as the sans-serif family name for Windows builds.
 */
#include "label/sans_serif_family.h"

namespace quorvane {

std::string sans_serif_family_name() { return "Arial"; }

}  // namespace quorvane
