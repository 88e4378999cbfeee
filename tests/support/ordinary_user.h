#pragma once

#include <functional>
#include <string>

namespace quorvane::testing {

// Runs `body` in a forked child that has given up root (user and group 65534), since root passes
// permission checks and ignores a terminal's exclusive flag, and returns the text it returned.
// A child that cannot drop root, or dies, gives "the child could not drop root".
std::string as_ordinary_user(const std::function<std::string()>& body);

}  // namespace quorvane::testing
