#pragma once

#include <filesystem>
#include <string>

#include "store/store_location.h"

namespace quorvane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with no value, unsets) one environment variable for the scope, restoring the old
// value at its end.
class EnvScope {
 public:
  EnvScope(std::string name, const char* value);
  ~EnvScope();
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// A user's home of the test's own: the store location and the variables that name the per-user
// folders (HOME with the XDG folders unset on Linux; LOCALAPPDATA and APPDATA on Windows) all
// point inside it, so that nothing of the program reaches the real user's data.
// Data folder: data_dir(), which store_location() opens.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& home() const { return dir_.path(); }
  // The local application data folder of this home.
  std::filesystem::path local_app_data() const;
  std::filesystem::path data_dir() const;
  StoreLocation store_location() const { return StoreLocation::under(local_app_data()); }

 private:
  TempDir dir_;
  EnvScope home_;
  EnvScope local_;
  EnvScope roaming_;
};

}  // namespace quorvane::testing
