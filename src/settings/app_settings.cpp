/*
 * Builds the one-letter prefixes by stepping a char from 'A' to 'G' inclusive, giving seven texts.
 */
#include "settings/app_settings.h"

#include <string_view>

namespace quorvane {

TextList default_prefixes() {
  TextList prefixes;
  for (char letter = 'A'; letter <= 'G'; ++letter) {
    prefixes.push_back(std::string_view(&letter, 1));
  }
  return prefixes;
}

}  // namespace quorvane
