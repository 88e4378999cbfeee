/*
 * Checks the application manifest embedded in both Windows executables by asking the system to
 * build an activation context from it, as the system does when it starts a program.
 * ManifestContext creates that context from the executable's process manifest resource and keeps
 * the error text if creation fails. Its queries read the run level, the compatibility entries that
 * name supported systems, and one windowsSettings value. The test expects each executable to run
 * as invoker without UI access, to name exactly one supported system, and to declare longPathAware
 * as true.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/os_error.h"

namespace quorvane {
namespace {

// Formats the GUID as 38 characters, 32 hex digits plus four dashes and two braces, which fits the
// 40-byte buffer with its terminator.
std::string guid_text(const GUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// The activation context that the system makes from an executable's application manifest when
// it starts the executable: what Windows reads of the manifest, and nothing it ignores.
class ManifestContext {
 public:
  explicit ManifestContext(const std::wstring& executable) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = executable.c_str();
    // CREATEPROCESS_MANIFEST_RESOURCE_ID is the resource the system reads when it creates the
    // process, so this is the manifest that applies at start.
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    context_ = ::CreateActCtxW(&request);
    if (context_ == INVALID_HANDLE_VALUE) failure_ = last_os_error_text();
  }
  ~ManifestContext() {
    if (context_ != INVALID_HANDLE_VALUE) ::ReleaseActCtx(context_);
  }
  ManifestContext(const ManifestContext&) = delete;
  ManifestContext& operator=(const ManifestContext&) = delete;

  // Empty when the executable has a manifest that the system accepts.
  const std::string& failure() const { return failure_; }

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION run_level() const {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    // A failed query is recorded without stopping the test, and the zeroed structure is returned.
    EXPECT_TRUE(::QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level, sizeof level,
                               nullptr))
        << last_os_error_text();
    return level;
  }

  // The Windows versions that the manifest names as supported.
  std::vector<std::string> supported_systems() const {
    std::vector<unsigned char> buffer(4096);
    SIZE_T written = 0;
    if (!::QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext, buffer.data(),
                        buffer.size(), &written)) {
      ADD_FAILURE() << last_os_error_text();
      return {};
    }
    DWORD count = 0;
    // The buffer begins with a DWORD count of the elements that follow.
    std::memcpy(&count, buffer.data(), sizeof count);
    // Since Windows 10 1903 each element also holds a MaxVersionTested, aligned to 8 bytes.
    const bool with_tested_version = written == 8 + count * 32;
    // With one entry, 40 bytes written (8 + 32) selects the newer layout, with entries starting at
    // byte 8. Otherwise entries are 20 bytes each, a 16-byte GUID and a 4-byte type, starting at
    // byte 4.
    const std::size_t first = with_tested_version ? 8 : 4;
    const std::size_t size = with_tested_version ? 32 : 20;
    std::vector<std::string> systems;
    // The bound stops the loop before reading past the bytes the system wrote, even if count
    // claims more.
    for (DWORD i = 0; i < count && first + (i + 1) * size <= written; ++i) {
      GUID id{};
      ACTCTX_COMPATIBILITY_ELEMENT_TYPE type{};
      std::memcpy(&id, buffer.data() + first + i * size, sizeof id);
      std::memcpy(&type, buffer.data() + first + i * size + sizeof id, sizeof type);
      // Only entries typed as operating systems are kept.
      if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) systems.push_back(guid_text(id));
    }
    return systems;
  }

  // The text of one setting under <windowsSettings>, or why there is none.
  std::wstring setting(const wchar_t* schema, const wchar_t* name) const {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    // The buffer holds 64 wide characters. A failure returns its error text with a prefix, so a
    // mismatch shows why the setting is missing.
    if (!::QueryActCtxSettingsW(0, context_, schema, name, value, 64, &written)) {
      const std::string error = last_os_error_text();
      return L"no setting: " + std::wstring(error.begin(), error.end());
    }
    return value;
  }

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  std::string failure_;
};

TEST(ApplicationManifest, EveryExecutableRunsAsItsUserOnWindows10And11WithLongPaths) {
  // Both built executables must carry the same manifest settings.
  for (const wchar_t* executable : {QUORVANE_PROGRAM_EXE, QUORVANE_SVG_PROGRAM_EXE}) {
    SCOPED_TRACE(std::string(executable, executable + std::wcslen(executable)));
    const ManifestContext manifest(executable);
    ASSERT_EQ(manifest.failure(), "");
    const auto level = manifest.run_level();
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0U);
    EXPECT_EQ(manifest.supported_systems(), std::vector<std::string>{"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"});
    EXPECT_EQ(manifest.setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware"),
              L"true");
  }
}

}  // namespace
}  // namespace quorvane
