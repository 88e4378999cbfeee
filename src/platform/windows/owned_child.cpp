/*
 * Starts a child suspended, moves it into a job that kills all its processes when the job's last
 * handle closes, and only then lets it run. An attribute list narrows inheritance to the three
 * standard handles. start() takes ownership of a job from kill_on_close_job(); kill() and end()
 * then act through that job and the process handle.
 */
#include "platform/windows/owned_child.h"

#include <utility>
#include <vector>

namespace quorvane::platform {
namespace {

constexpr DWORD kCreateNoWindow = 0x08000000;
// What a child that this side ends exits with.
constexpr UINT kKilled = 1;

// An attribute list that names the only handles a child inherits.
class InheritedHandles {
 public:
  explicit InheritedHandles(const ChildStandardHandles& standard)
      : handles_{standard.input, standard.output, standard.error} {}
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Room for one attribute. The first call fails by design and only reports the byte count needed,
  // which then sizes storage_.
  std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, DWORD> list() {
    SIZE_T size = 0;
    (void)::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return std::unexpected(::GetLastError());
    // Set before the update, so the destructor deletes the initialised list even when the update
    // fails.
    list_ = list;
    // The list is read when the process is created, so it must outlive that call only.
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return std::unexpected(::GetLastError());
    }
    return list;
  }

 private:
  // A member, because the attribute list points at this array rather than holding the handles
  // itself.
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::expected<UniqueHandle, DWORD> kill_on_close_job(JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits) {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return std::unexpected(::GetLastError());
  // Added to whatever the caller's limits set, so every job made here kills its processes when
  // closed.
  limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return std::unexpected(::GetLastError());
  }
  return job;
}

std::expected<OwnedChild, DWORD> OwnedChild::start(const std::wstring& program, std::wstring command_line,
                                                   const ChildStandardHandles& standard, UniqueHandle job) {
  // Must outlive CreateProcessW, which reads the list, so it lives for the whole call.
  InheritedHandles inherited(standard);
  auto attributes = inherited.list();
  if (!attributes) return std::unexpected(attributes.error());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = standard.input;
  startup.StartupInfo.hStdOutput = standard.output;
  startup.StartupInfo.hStdError = standard.error;
  startup.lpAttributeList = *attributes;

  PROCESS_INFORMATION created{};
  // Inheritance is switched on, but the attribute list narrows it to the standard handles.
  // EXTENDED_STARTUPINFO_PRESENT makes the system read the whole extended structure through its
  // base member.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | kCreateNoWindow | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &created)) {
    return std::unexpected(::GetLastError());
  }
  // Owned at once, so every failure path below closes both handles.
  UniqueHandle process(created.hProcess);
  UniqueHandle thread(created.hThread);
  // A process left outside the job would escape kill-on-close. It is killed and waited for before
  // the failure is returned.
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(process.get(), kKilled);
    ::WaitForSingleObject(process.get(), INFINITE);
    return std::unexpected(error);
  }
  // ResumeThread returns the previous suspend count, or -1 on failure; only failure stops here.
  if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(process.get(), kKilled);
    ::WaitForSingleObject(process.get(), INFINITE);
    return std::unexpected(error);
  }
  return OwnedChild(std::move(job), std::move(process));
}

// With no valid job handle, nothing is done.
void OwnedChild::kill() const {
  if (job_.valid()) ::TerminateJobObject(job_.get(), kKilled);
}

void OwnedChild::end() const {
  kill();
  // Returns once the child itself has exited. Anything it started was already ended through the
  // job.
  if (process_.valid()) ::WaitForSingleObject(process_.get(), INFINITE);
}

}  // namespace quorvane::platform
