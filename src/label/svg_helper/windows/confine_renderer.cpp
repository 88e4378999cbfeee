#include "label/svg_helper/confine_renderer.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <new>

#include "label/svg_helper/windows/library_budget.h"

namespace quorvane {

namespace {

// Ends the process at once with the exception's code, which its parent reports: no error dialog,
// and under Wine no debugger writing its report into the answer.
LONG WINAPI end_at_exception(EXCEPTION_POINTERS* info) {
  ::TerminateProcess(::GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool confine_renderer(std::uint64_t memory_budget) {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  ::SetUnhandledExceptionFilter(end_at_exception);
  // The document and the logo are bytes, not text.
  if (_setmode(0, _O_BINARY) == -1 || _setmode(1, _O_BINARY) == -1) return false;
  set_library_budget(memory_budget);
  // What this process allocates itself is bounded by the document's size and the canvas checks;
  // should the job's commit limit refuse it all the same, the budget has run out.
  std::set_new_handler([] { std::_Exit(kRendererOutOfMemory); });
  return true;
}

}  // namespace quorvane
