/*
 * Creates pipes and null-device handles for a child process's standard streams, arranged so that
 * the child inherits only its own end. It also drains a pipe until every writer has closed it.
 */
#include "platform/windows/child_pipe.h"

namespace quorvane::platform {

std::expected<Pipe, DWORD> child_pipe(ChildEnd child_end, DWORD size) {
  // CreatePipe makes both ends inheritable, so the parent's end is cleared again just below.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, size)) return std::unexpected(::GetLastError());
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  // With ChildEnd::Write, the child writes and we keep the read end, which must not be inherited,
  // or the pipe would never see its last writer go.
  HANDLE own_end = child_end == ChildEnd::Read ? pipe.write.get() : pipe.read.get();
  // On failure, both ends close through their UniqueHandle owners.
  if (!::SetHandleInformation(own_end, HANDLE_FLAG_INHERIT, 0)) return std::unexpected(::GetLastError());
  return pipe;
}

std::expected<UniqueHandle, DWORD> inheritable_null_device(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle device(
      ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!device.valid()) return std::unexpected(::GetLastError());
  return device;
}

std::string read_to_end(HANDLE pipe) {
  std::string out;
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
  return out;
}

}  // namespace quorvane::platform
