#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

// The line with which the program says that it cannot start: "Quorvane failed to start: " and
// the cause.
[[nodiscard]] std::string cannot_start_text(std::string_view cause);

// Shows a cannot-start text to a user who may have no standard error to read, as one who started
// the program by a double click; returns once the user has seen it.
using CannotStartNotice = std::function<void(const std::string& text)>;

// The system's notice: on Windows a message box titled with the program's name, where the
// process can show windows at all; on Linux none, since the desktop role that fails there has no
// display to show it on.
void show_cannot_start(const std::string& text);

}  // namespace quorvane
