/*
 * Polls the kernel's lock table in /proc/locks every 2 ms until enough requests are blocked on one
 * file. The file is identified by the device numbers and inode that stat reports, so any path
 * naming the same file matches.
 */
#include "support/lock_waiters.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace quorvane::testing {

namespace {

// The blocked requests that the kernel lists for the file: each is a line
// "N: -> FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END".
std::size_t blocked_requests(dev_t device, ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::size_t count = 0;
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access, pid, file;
    // Lines for held locks have no "->" field, so their second field differs from the arrow and
    // they are skipped; only blocked requests are counted.
    if (!(fields >> number >> arrow >> kind >> mode >> access >> pid >> file) || arrow != "->") continue;
    unsigned major = 0, minor = 0;
    unsigned long long listed_inode = 0;
    // The device numbers are hexadecimal: "08:02:1234" gives major 8, minor 2 and inode 1234.
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &listed_inode) != 3) continue;
    if (listed_inode == inode && major == ::major(device) && minor == ::minor(device)) ++count;
  }
  return count;
}

}  // namespace

bool wait_for_lock_waiters(const std::filesystem::path& path, std::size_t count, std::chrono::milliseconds limit) {
  struct stat file {};
  // A file that cannot be stat'ed counts as never reaching `count`.
  if (::stat(path.c_str(), &file) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // With `count` 0 the loop is never entered and the call returns true at once.
  while (blocked_requests(file.st_dev, file.st_ino) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quorvane::testing
