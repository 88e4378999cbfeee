#include "support/temp_dir.h"

#include <cstdlib>

namespace quorvane::testing {

EnvScope::EnvScope(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  // An empty value removes the variable.
  _putenv_s(name_.c_str(), value != nullptr ? value : "");
}

EnvScope::~EnvScope() { _putenv_s(name_.c_str(), had_value_ ? old_value_.c_str() : ""); }

// The known folders of a Windows process cannot be moved; the store takes its location as a
// value, and the variables cover what reads them (the host manifest).
TempHome::TempHome()
    : home_("HOME", dir_.path().string().c_str()),
      local_("LOCALAPPDATA", (dir_.path() / "AppData" / "Local").string().c_str()),
      roaming_("APPDATA", (dir_.path() / "AppData" / "Roaming").string().c_str()) {}

TempHome::~TempHome() = default;

std::filesystem::path TempHome::local_app_data() const { return home() / "AppData" / "Local"; }

std::filesystem::path TempHome::data_dir() const {
  return local_app_data() / "Quorvane" / "Quorvane" / "data";
}

}  // namespace quorvane::testing
