#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

namespace quorvane {

// MessageBoxW as the system has it: owner window, text, title and style.
using MessageBoxCall = std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)>;

// Shows `text` through `message_box` in an error box titled with the program's name, and returns
// when it is closed. A process whose window station is not shown on any screen (a service, a task
// run without a logged-on user) shows nothing: nobody could close the box.
void show_error_box(std::string_view text, const MessageBoxCall& message_box);

}  // namespace quorvane
