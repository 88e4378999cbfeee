#pragma once

#include <string>
#include <string_view>

namespace quorvane::platform {

// Appends `text` as a JSON string the way the query scripts print one: quote, backslash and
// control characters escaped, everything else as its own bytes.
void append_query_json_string(std::string& out, std::string_view text);

}  // namespace quorvane::platform
