#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quorvane::json {

// Where the reader stopped: line is 1 plus the line feeds before the point; column counts the
// bytes after the last line feed up to the point.
struct Position {
  std::size_t line = 1;
  std::size_t column = 0;

  bool operator==(const Position&) const = default;
};

// A reader failure: the message, and for faults found while reading text, where.
struct Error {
  std::string message;
  std::optional<Position> position;

  // The message, followed by " at line {} column {}" when there is a position.
  [[nodiscard]] std::string text() const;

  bool operator==(const Error&) const = default;
};

}  // namespace quorvane::json
