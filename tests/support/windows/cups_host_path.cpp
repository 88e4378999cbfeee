#include <windows.h>

#include "support/cups_capture.h"

namespace quorvane::testing {

// Wine names every Unix path with a drive letter (Z: is the root) and tells the name through a
// function of its own; elsewhere the path is taken as it is.
std::filesystem::path host_path(const std::string& path) {
  using DosName = WCHAR*(CDECL*)(LPCSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto dos_name = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (dos_name == nullptr) return path;
  WCHAR* name = dos_name(path.c_str());
  if (name == nullptr) return path;
  std::filesystem::path result(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

}  // namespace quorvane::testing
