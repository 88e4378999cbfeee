#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop_role.h"
#include "app/exit_codes.h"
#include "app/windows/message_box.h"

namespace quorvane {
namespace {

// What the message box was asked to show, as the system would be asked.
struct ShownBox {
  HWND owner;
  std::wstring text;
  std::wstring title;
  UINT style;
};

bool session_shows_windows() {
  USEROBJECTFLAGS flags{};
  return ::GetUserObjectInformationW(::GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

// A user who double-clicks the program has no standard error: the box is all they see.
TEST(CannotStartBox, TheTextIsShownInAnErrorBoxTitledWithTheProgramsName) {
  if (!session_shows_windows()) GTEST_SKIP() << "this session shows no windows, so no box is shown";
  std::vector<ShownBox> shown;
  show_error_box("Quorvane failed to start: 无法连接 COM5", [&](HWND owner, const wchar_t* text, const wchar_t* title,
                                                                UINT style) {
    shown.push_back({owner, text, title, style});
    return IDOK;
  });
  ASSERT_EQ(shown.size(), 1U);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].text, L"Quorvane failed to start: \u65e0\u6cd5\u8fde\u63a5 COM5");
  EXPECT_EQ(shown[0].title, L"Quorvane");
  EXPECT_EQ(shown[0].style & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_OK | MB_ICONERROR));
}

// This build's desktop role cannot start: it says so on standard error, as the tests that run the
// program check, and to the user, with the same text and the same exit code.
TEST(CannotStartBox, TheDesktopRoleThatCannotStartTellsTheUser) {
  std::vector<std::string> notices;
  const int exit_code = run_desktop_role([&](const std::string& text) { notices.push_back(text); });
  EXPECT_EQ(exit_code, kCannotStartExitCode);
  EXPECT_EQ(notices, std::vector<std::string>{"Quorvane failed to start: this Windows build has no setup window"});
}

}  // namespace
}  // namespace quorvane
