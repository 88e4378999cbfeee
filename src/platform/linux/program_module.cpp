/*
 * Loads shared-object modules found relative to the running executable and looks up functions in
 * them. load() tries the executable's own folder first, then the install folder relative to it,
 * and opens the first file that exists. The ProgramModule it returns owns the handle and closes it
 * on destruction or move-assignment. function() resolves one symbol in that handle.
 */
#include "platform/program_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/own_process.h"

#ifndef QUORVANE_MODULE_INSTALL_DIR
// Taken relative to the executable's folder: for /usr/bin/prog it yields /usr/bin/../lib/quorvane,
// which lexically_normal turns into /usr/lib/quorvane.
#define QUORVANE_MODULE_INSTALL_DIR "../lib/quorvane"
#endif

namespace quorvane::platform {
namespace {

// dlerror() returns null when no error is pending, hence the fallback text.
std::string last_dl_error() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

ProgramModule::ProgramModule(ProgramModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), file_(std::move(other.file_)) {}

// The handle held so far is closed before the other's is taken; a move onto itself changes
// nothing.
ProgramModule& ProgramModule::operator=(ProgramModule&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    file_ = std::move(other.file_);
  }
  return *this;
}

ProgramModule::~ProgramModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

std::expected<ProgramModule, std::string> ProgramModule::load(std::string_view name) {
  // For example "quorvane-print-server" becomes "quorvane-print-server.so".
  const std::string file_name = std::string(name) + ".so";
  auto program = own_executable_path();
  if (!program) {
    return std::unexpected("cannot find the module " + file_name + ": " + program.error());
  }
  // Beside the executable in the build folder; the module folder of an installed program.
  const std::filesystem::path program_dir = program->parent_path();
  const std::vector<std::filesystem::path> candidates = {
      program_dir / file_name,
      (program_dir / QUORVANE_MODULE_INSTALL_DIR / file_name).lexically_normal()};
  for (const auto& candidate : candidates) {
    std::error_code error;
    // A failed existence check leaves error set and counts as absence, so the search goes on to
    // the next candidate.
    if (!std::filesystem::exists(candidate, error)) continue;
    // RTLD_LOCAL keeps the module's symbols to itself, RTLD_NOW reports a missing library or
    // symbol here rather than at a later call.
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A file that exists but fails to open ends the search here; the later candidate is not tried.
    if (handle == nullptr) {
      return std::unexpected("cannot load the module " + file_name + ": " + last_dl_error());
    }
    return ProgramModule(handle, candidate.string());
  }
  // Both folders searched are named in the error.
  return std::unexpected("cannot find the module " + file_name + " in " +
                         candidates[0].parent_path().string() + " or " +
                         candidates[1].parent_path().string());
}

// dlerror() is cleared first so that the text read after a failed lookup belongs to this dlsym
// call.
std::expected<void*, std::string> ProgramModule::function(const char* symbol) const {
  ::dlerror();
  void* address = ::dlsym(handle_, symbol);
  if (address == nullptr) {
    return std::unexpected("the module " + file_ + " is broken: " + last_dl_error());
  }
  return address;
}

}  // namespace quorvane::platform
