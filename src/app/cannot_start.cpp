/*
 * Builds the cannot-start line by putting the cause after a fixed prefix.
 */
#include "app/cannot_start.h"

namespace quorvane {

std::string cannot_start_text(std::string_view cause) {
  return "Quorvane failed to start: " + std::string(cause);
}

}  // namespace quorvane
