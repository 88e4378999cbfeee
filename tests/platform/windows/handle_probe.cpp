// A child for the process tests: it writes one byte into each handle that its arguments name (the
// handle's value in decimal), then "probed" on its standard output. A handle that it did not
// inherit takes nothing from it.
#include <windows.h>

#include <cstdint>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const auto value = static_cast<std::uintptr_t>(std::wcstoull(argv[i], nullptr, 10));
    DWORD written = 0;
    (void)::WriteFile(reinterpret_cast<HANDLE>(value), "x", 1, &written, nullptr);
  }
  DWORD written = 0;
  (void)::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "probed", 6, &written, nullptr);
  return 0;
}
