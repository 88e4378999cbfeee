/*
 * Copies the text to add the line feed, so both go out in one platform call.
 */
#include "app/standard_error.h"

#include <string>

#include "platform/standard_error.h"

namespace quorvane {

void write_error_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  platform::write_standard_error(line);
}

}  // namespace quorvane
