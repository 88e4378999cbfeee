/*
 * Sets an environment variable for the life of a scope and puts back its old state afterwards.
 * TempHome stacks three such scopes: HOME points at a temporary folder, and the XDG data and
 * config variables are cleared, so the data paths it derives fall under that folder.
 */
#include "support/temp_dir.h"

#include <cstdlib>

namespace quorvane::testing {

EnvScope::EnvScope(std::string name, const char* value) : name_(std::move(name)) {
  // Records whether the variable existed, so the destructor unsets one that was absent instead of
  // setting it to an empty value.
  if (const char* old = std::getenv(name_.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  if (value != nullptr) {
    setenv(name_.c_str(), value, 1);
  } else {
    unsetenv(name_.c_str());
  }
}

EnvScope::~EnvScope() {
  if (had_value_) {
    setenv(name_.c_str(), old_value_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

TempHome::TempHome()
    : home_("HOME", dir_.path().c_str()),
      local_("XDG_DATA_HOME", nullptr),
      roaming_("XDG_CONFIG_HOME", nullptr) {}

TempHome::~TempHome() = default;

std::filesystem::path TempHome::local_app_data() const { return home() / ".local" / "share"; }

std::filesystem::path TempHome::data_dir() const {
  return local_app_data() / "Quorvane" / "Quorvane" / "data";
}

}  // namespace quorvane::testing
