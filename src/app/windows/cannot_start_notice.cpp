/*
 * Shows the cannot-start reason in a Windows error box, but only when the process's window station
 * is visible.
 */
#include "app/cannot_start.h"
#include "app/windows/message_box.h"
#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// The box's title: the program's name.
constexpr std::string_view kBoxTitle = "Quorvane";

// UTF-16 code units copy one for one into wchar_t, which is 16 bits on Windows.
std::wstring wide(std::string_view text) {
  const std::u16string utf16 = utf16_from_utf8_lossy(text);
  return std::wstring(utf16.begin(), utf16.end());
}

// A station whose flags cannot be read counts as hidden, so no box appears.
bool window_station_visible() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  const HWINSTA station = ::GetProcessWindowStation();
  if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

// Converts both texts to UTF-16 and waits until the box is closed.
void show_error_box(std::string_view text, const MessageBoxCall& message_box) {
  if (!window_station_visible()) return;
  // The box has one button, so its answer says nothing.
  (void)message_box(nullptr, wide(text).c_str(), wide(kBoxTitle).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void show_cannot_start(const std::string& text) { show_error_box(text, ::MessageBoxW); }

}  // namespace quorvane
