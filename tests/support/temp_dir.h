#pragma once

#include <filesystem>
#include <string>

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

// A temporary HOME with the XDG folders unset, so that every per-user path of the program lands
// inside it. Data folder: home()/.local/share/Quorvane/Quorvane/data. Windows gives no way to move
// a process's known folders, so there the program's folders under the real LocalAppData are
// emptied at both ends of the scope instead, and tests that use them run one at a time.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path data_dir() const;

 private:
  TempDir dir_;
  EnvScope home_;
  EnvScope data_home_;
  EnvScope config_home_;
};

}  // namespace quorvane::testing
