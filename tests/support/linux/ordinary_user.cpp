/*
 * Runs test code as another user in a forked child, because a process that gives up root cannot
 * take it back. The child's result travels back to the parent as text through a pipe. The parent
 * then reaps the child and substitutes a refusal text when the switch failed or the child ended
 * abnormally.
 */
#include "support/ordinary_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quorvane::testing {

namespace {

// Runs `body` in a forked child that first calls `become`; its text, or `refused` when `become`
// fails or the child dies.
std::string in_child(const std::function<bool()>& become, const std::function<std::string()>& body,
                     const std::string& refused) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe for the child";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(report[0]);
    // Exit status 2 marks a failed switch; the parent treats any nonzero or abnormal end the same
    // way.
    if (!become()) ::_exit(2);
    const std::string text = body();
    (void)!::write(report[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[256];
  // Reading stops at end of file, which comes once the child exits, because the parent has already
  // closed its own write end.
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Any text that a crashing child wrote before it died is discarded in favour of `refused`.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return refused;
  return text;
}

}  // namespace

std::string as_ordinary_user(const std::function<std::string()>& body) {
  // A child that is not root counts as ordinary already and runs `body` unchanged. A root child
  // sets its group before its user, because after setuid it could no longer change group.
  return in_child(
      [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, body,
      "the child could not drop root");
}

std::string as_user(unsigned uid, const std::function<std::string()>& body) {
  return in_child(
      [uid] {
        // Supplementary groups are cleared first, while the child still has the privilege to do
        // so.
        return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
      },
      body, "the child could not become user " + std::to_string(uid));
}

const char* switching_users_refusal() {
  // Null means that switching users is possible in this process.
  return ::geteuid() == 0 ? nullptr : "only root can act as a second user; run this test as root";
}

}  // namespace quorvane::testing
