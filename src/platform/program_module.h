#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::platform {

// A library of the program's own that only some roles need, loaded at run time from beside the
// executable (or from the installed module folder). Unloading it does not unmap it: the system
// libraries it brings in cannot be unloaded safely, and a second load is then only a lookup.
class ProgramModule {
 public:
  ProgramModule(ProgramModule&& other) noexcept;
  ProgramModule& operator=(ProgramModule&& other) noexcept;
  ProgramModule(const ProgramModule&) = delete;
  ProgramModule& operator=(const ProgramModule&) = delete;
  ~ProgramModule();

  // Loads the module `name` ("quorvane-desktop"; the platform adds its file extension). Fails
  // with a text that names the module and why it cannot be used.
  [[nodiscard]] static std::expected<ProgramModule, std::string> load(std::string_view name);

  // The address of the exported function `symbol`, or the failure text.
  [[nodiscard]] std::expected<void*, std::string> function(const char* symbol) const;

  // `function` as a pointer of the caller's type.
  template <class Function>
  [[nodiscard]] std::expected<Function*, std::string> entry(const char* symbol) const {
    auto address = function(symbol);
    if (!address) return std::unexpected(address.error());
    return reinterpret_cast<Function*>(*address);
  }

 private:
  ProgramModule(void* handle, std::string file) : handle_(handle), file_(std::move(file)) {}
  void* handle_ = nullptr;
  std::string file_;
};

}  // namespace quorvane::platform
