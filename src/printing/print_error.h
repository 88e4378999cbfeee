#pragma once

#include <string>

namespace quorvane {

// The failure of printing or of listing printers. `detail` is the carried text, passed on
// unchanged; NotConfigured carries none.
class PrintError {
 public:
  enum class Kind { NotConfigured, Enumerate, Submission };

  static PrintError not_configured() { return PrintError(Kind::NotConfigured, {}); }
  static PrintError enumerate(std::string detail) {
    return PrintError(Kind::Enumerate, std::move(detail));
  }
  static PrintError submission(std::string detail) {
    return PrintError(Kind::Submission, std::move(detail));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::string& detail() const { return detail_; }

  // The display text, such as "print submission failed: P21 is busy; wait a moment and try again".
  [[nodiscard]] std::string text() const;

  bool operator==(const PrintError&) const = default;

 private:
  PrintError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace quorvane
