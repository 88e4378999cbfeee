/*
 * The Linux cannot-start notice shows nothing, so the reason reaches only standard error.
 */
#include "app/cannot_start.h"

namespace quorvane {

void show_cannot_start(const std::string&) {}

}  // namespace quorvane
