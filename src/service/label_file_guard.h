#pragma once

#include <filesystem>

namespace quorvane {

// Owns a rendered label file for one print attempt and deletes it when the attempt ends,
// ignoring any failure of the deletion.
class LabelFileGuard {
 public:
  explicit LabelFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
  LabelFileGuard(const LabelFileGuard&) = delete;
  LabelFileGuard& operator=(const LabelFileGuard&) = delete;
  ~LabelFileGuard() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvane
