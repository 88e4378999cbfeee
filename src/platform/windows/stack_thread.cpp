/*
 * Runs work on a new thread with a chosen stack reservation and blocks until that thread ends. The
 * thread gets a ThreadStart by address, names itself, then calls the work. Failing to create or
 * wait on the thread returns the system's error text.
 */
#include "platform/stack_thread.h"

#include <windows.h>

#include <string>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "base/windows/wide_text.h"

namespace quorvane::platform {
namespace {

struct ThreadStart {
  const char* name;
  const std::function<void()>* work;
};

// Thread names came with Windows 10 1607; older systems run the thread unnamed.
void name_this_thread(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  // Looked up at run time, so the program still loads where the function is absent.
  const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetThreadDescription")));
  const auto wide_name = wide_from_utf8(name);
  if (set_description != nullptr && wide_name) {
    (void)set_description(::GetCurrentThread(), wide_name->c_str());
  }
}

DWORD WINAPI thread_main(void* data) {
  const auto* start = static_cast<const ThreadStart*>(data);
  name_this_thread(start->name);
  (*start->work)();
  return 0;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const char* name,
                                                          const std::function<void()>& work) {
  // This lives in this frame, and the infinite wait below keeps it valid while the thread reads
  // it.
  ThreadStart start{name, &work};
  // The size reserves address space for the stack rather than committing it.
  HANDLE thread = ::CreateThread(nullptr, stack_size, thread_main, &start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return std::unexpected(last_os_error_text());
  const UniqueHandle owned(thread);
  if (::WaitForSingleObject(thread, INFINITE) == WAIT_FAILED) {
    return std::unexpected(last_os_error_text());
  }
  return {};
}

}  // namespace quorvane::platform
