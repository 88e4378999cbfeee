#include "host_session.h"

#include <gtest/gtest.h>

#include "app/desktop_start.h"

namespace quorvane::testing {

HostSession::HostSession(std::filesystem::path program) : program_(std::move(program)) {
  environment_ = {
      {"HOME", home_.home().string()},
      {"XDG_DATA_HOME", ""},
      {"XDG_CONFIG_HOME", ""},
      {"CUPS_SERVER", (home_.home() / "no-print-server.sock").string()},
      {"CUPS_SERVERROOT", home_.home().string()},
      // A setup window that a request starts must fail quickly instead of opening on a display.
      {"DISPLAY", ""},
      {"WAYLAND_DISPLAY", ""},
  };
}

std::filesystem::path HostSession::data_dir() const { return program_data_dir(home_); }

std::filesystem::path HostSession::registration_manifest() const {
  // The manifest follows LOCALAPPDATA, which the home sets, also where the data folder cannot.
  return home_.local_app_data() / "Quorvane" / "com.quorvane.host.json";
}

ProgramRun HostSession::serve_raw(const std::string& input, const std::vector<std::string>& arguments) {
  return run_program_with_input(program_, arguments, input, environment_);
}

ProgramRun HostSession::serve(const std::vector<std::string>& bodies, const std::vector<std::string>& arguments) {
  std::string input;
  for (const auto& body : bodies) input += native_frame(body);
  return serve_raw(input, arguments);
}

std::vector<std::string> HostSession::replies(const std::vector<std::string>& bodies) {
  const auto run = serve(bodies);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  return split_frames(run.standard_output);
}

}  // namespace quorvane::testing
