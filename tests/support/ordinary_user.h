#pragma once

#include <functional>
#include <string>

namespace quorvane::testing {

// Runs `body` in a forked child that has given up root (user and group 65534), since root passes
// permission checks and ignores a terminal's exclusive flag, and returns the text it returned.
// A child that cannot drop root, or dies, gives "the child could not drop root".
std::string as_ordinary_user(const std::function<std::string()>& body);

// Runs `body` in a forked child as user and group `uid` with no supplementary groups, and returns
// the text it returned, or "the child could not become user N". Only root can switch users: a
// test that needs two users skips when switching_users_refusal() says why.
std::string as_user(unsigned uid, const std::function<std::string()>& body);
// Two users the tests can be besides root: a seller and another user of the same computer.
inline constexpr unsigned kSellerUid = 65534;
inline constexpr unsigned kOtherUid = 65533;

// Why this process cannot act as other users, or nothing when it can.
const char* switching_users_refusal();

}  // namespace quorvane::testing
