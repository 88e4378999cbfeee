#pragma once

#include <string>

namespace quorvane {

// The one failure type of the store. `detail` is the wrapped cause: SQLite's message, the
// operating system's text, or the JSON reader's or rule's message; DataDirUnavailable has none.
class StoreError {
 public:
  enum class Kind { DataDirUnavailable, Database, FileSystem, InvalidSettings };

  static StoreError data_dir_unavailable() { return StoreError(Kind::DataDirUnavailable, {}); }
  static StoreError database(std::string detail) {
    return StoreError(Kind::Database, std::move(detail));
  }
  static StoreError file_system(std::string detail) {
    return StoreError(Kind::FileSystem, std::move(detail));
  }
  static StoreError invalid_settings(std::string detail) {
    return StoreError(Kind::InvalidSettings, std::move(detail));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::string& detail() const { return detail_; }

  // The display text, such as "database error: database is locked".
  [[nodiscard]] std::string text() const;

  bool operator==(const StoreError&) const = default;

 private:
  StoreError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace quorvane
