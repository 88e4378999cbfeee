/*
 * Runs a program named in UTF-8, hidden and with no time bound, and turns every failure code into
 * text.
 */
#include "platform/process_runner.h"

#include "base/os_error.h"
#include "base/windows/wide_text.h"
#include "platform/windows/child_process.h"
#include "platform/windows/system_folder.h"

namespace quorvane::platform {

std::expected<ProcessOutput, std::string> run_process(const std::string& program,
                                                      const std::vector<std::string>& arguments) {
  const auto wide_program = wide_from_utf8(program);
  if (!wide_program) return std::unexpected(os_error_text(ERROR_NO_UNICODE_TRANSLATION));
  std::filesystem::path path(*wide_program);
  // A bare name is taken from the system folder and never searched for elsewhere. A name with any
  // directory part, relative or not, is used as given.
  if (!path.has_parent_path()) {
    auto in_system_folder = system_folder_path(*wide_program);
    if (!in_system_folder) return std::unexpected(os_error_text(static_cast<int>(in_system_folder.error())));
    path = std::move(*in_system_folder);
  }
  auto output = run_hidden_process(path, arguments);
  if (!output) return std::unexpected(os_error_text(static_cast<int>(output.error())));
  return std::move(*output);
}

}  // namespace quorvane::platform
