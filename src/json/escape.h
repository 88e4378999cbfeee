#pragma once

#include <string>
#include <string_view>

namespace quorvane::json {

// Appends `text` as a JSON string, quotes included: '"' and '\' get a backslash; \b \t \n \f \r;
// the other bytes below 0x20 as \u00 and two lower-case hex digits; every other byte unchanged.
void append_quoted(std::string& out, std::string_view text);

}  // namespace quorvane::json
