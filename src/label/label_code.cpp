/*
 * A label code needs at least two characters, an ASCII capital first and ASCII digits after it.
 */
#include "label/label_code.h"

namespace quorvane {

bool is_valid_label_code(std::string_view code) {
  if (code.size() < 2 || code[0] < 'A' || code[0] > 'Z') return false;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace quorvane
