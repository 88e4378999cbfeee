/*
 * TempDir draws a random name under the system's temporary folder on construction and removes that
 * folder and its contents on destruction.
 */
#include "support/temp_dir.h"

#include <random>
#include <string>
#include <stdexcept>
#include <system_error>

namespace quorvane::testing {

TempDir::TempDir() {
  std::random_device random;
  // create_directory returns false when the name is taken, so a clash just draws again; after 100
  // failures the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("quorvane-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added first so that remove_all can enter a folder a test made
  // unreadable; errors are swallowed because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvane::testing
