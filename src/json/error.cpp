/*
 * Formats an error for display, adding line and column when it has a position.
 */
#include "json/error.h"

#include <string>

namespace quorvane::json {

std::string Error::text() const {
  if (!position) return message;
  return message + " at line " + std::to_string(position->line) + " column " +
         std::to_string(position->column);
}

}  // namespace quorvane::json
