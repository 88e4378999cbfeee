#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/known_folders.h"

namespace quorvane::testing {
namespace {

std::filesystem::path local_app_data() {
  const auto folder = platform::local_app_data_folder();
  if (!folder) throw std::runtime_error("no local application data folder");
  return *folder;
}

void remove_program_folders() {
  std::error_code ignored;
  std::filesystem::remove_all(local_app_data() / "Quorvane", ignored);
}

}  // namespace

EnvScope::EnvScope(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  // An empty value removes the variable.
  _putenv_s(name_.c_str(), value != nullptr ? value : "");
}

EnvScope::~EnvScope() { _putenv_s(name_.c_str(), had_value_ ? old_value_.c_str() : ""); }

TempHome::TempHome()
    : home_("HOME", dir_.path().string().c_str()),
      data_home_("XDG_DATA_HOME", nullptr),
      config_home_("XDG_CONFIG_HOME", nullptr) {
  remove_program_folders();
}

TempHome::~TempHome() { remove_program_folders(); }

std::filesystem::path TempHome::data_dir() const {
  return local_app_data() / "Quorvane" / "Quorvane" / "data";
}

}  // namespace quorvane::testing
