#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/host_process.h"
#include "support/temp_dir.h"

namespace quorvane::testing {

inline const std::filesystem::path kExecutable = QUORVANE_EXECUTABLE;

// A home folder of its own for runs of the real executable: the data folder lands inside it
// (on Windows, in the user's folder that the test program has claimed), and the printer list
// meets no print server.
class HostSession {
 public:
  // `program`: the executable that serve() runs.
  explicit HostSession(std::filesystem::path program = kExecutable);

  [[nodiscard]] std::filesystem::path data_dir() const;
  // Where registration writes the host manifest.
  [[nodiscard]] std::filesystem::path registration_manifest() const;
  [[nodiscard]] std::map<std::string, std::string>& environment() { return environment_; }

  // Runs `quorvane --native-host` with the frames' bodies as its input.
  ProgramRun serve(const std::vector<std::string>& bodies, const std::vector<std::string>& arguments = {"--native-host"});
  ProgramRun serve_raw(const std::string& input, const std::vector<std::string>& arguments = {"--native-host"});
  // The reply bodies of one run; fails the test on partial frames or standard-error output.
  std::vector<std::string> replies(const std::vector<std::string>& bodies);

 private:
  std::filesystem::path program_;
  TempHome home_;
  std::map<std::string, std::string> environment_;
};

}  // namespace quorvane::testing
