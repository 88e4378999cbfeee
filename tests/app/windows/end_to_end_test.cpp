#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/host_session.h"
#include "json/value.h"
#include "support/chrome_host_key.h"
#include "support/file_text.h"
#include "support/host_process.h"
#include "support/powershell_answers.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::PrinterQueryKind;
using platform::ProcessOutput;

std::string save_setup(std::string_view printer) {
  return std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":")") +
         std::string(printer) +
         R"(","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,)"
         R"("scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})";
}

const std::string kGetSetup = R"({"type":"get_setup","version":1})";

// The setup view's reply with the printers the shell reported and the settings saved above.
std::string setup_reply(std::string_view printer) {
  return std::string(R"({"ok":true,"setup":{"printers":[)") +
         R"({"displayName":"Office","isDefault":false,"name":"Office"},)"
         R"({"displayName":"Label","isDefault":true,"name":"Label"},)"
         R"~({"displayName":"Standard Serial over Bluetooth link (COM5) (P21 Bluetooth · experimental)",)~"
         R"("isDefault":false,"name":"p21:COM5"}],"recentJobs":[],"settings":{"dpi":203,)"
         R"("logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,)"
         R"("paused":false,"prefixes":["F"],"printerName":")" +
         std::string(printer) + R"(","scalePercent":100.0}},"status":"ready"})";
}

// A copy of quorvane.exe in a folder of its own with the shell double beside it, as an
// installed program finds the system's shell. Its per-user data and its browser registration
// are the prefix's own, cleared at both ends.
class InstalledProgram : public ::testing::Test {
 protected:
  InstalledProgram() {
    fs::copy_file(kExecutable, program_);
    fs::copy_file(QUORVANE_POWERSHELL_DOUBLE, bin_.path() / "powershell.exe");
    delete_chrome_host_key();
    answers_.answer(PrinterQueryKind::SystemPrinters,
                    {0, R"([{"Name":"Office","Default":false},{"Name":"Label","Default":true}])", ""});
    answers_.answer(PrinterQueryKind::PairedSerialPorts,
                    {0, R"~([{"name":"Standard Serial over Bluetooth link (COM5)","address":"COM5"}])~",
                     ""});
  }
  ~InstalledProgram() override { delete_chrome_host_key(); }

  TempDir bin_;
  fs::path program_ = bin_.path() / "quorvane.exe";
  PowerShellAnswers answers_;
  HostSession session_{program_};
};

TEST_F(InstalledProgram, RegistersItselfThenServesTheBrowserOverPipes) {
  const ProgramRun registered = session_.serve({}, {"--register-host"});
  ASSERT_EQ(registered.exit_code, 0) << registered.standard_error;
  EXPECT_EQ(registered.standard_error, "");
  const auto value = chrome_host_key_value();
  ASSERT_TRUE(value) << "no key after registration";
  EXPECT_NE(value->find(session_.registration_manifest().string()), std::string::npos) << *value;
  auto manifest = json::parse_value(read_file_text(session_.registration_manifest()));
  ASSERT_TRUE(manifest) << manifest.error().text();
  const json::Value* path = manifest->find("path");
  ASSERT_TRUE(path != nullptr && path->is_string());
  EXPECT_TRUE(fs::equivalent(path->as_string(), program_)) << path->as_string();

  // Every setup view asks the shell afresh: once for the printers, once for the paired ports.
  EXPECT_EQ(session_.replies({save_setup("Label"), kGetSetup}),
            (std::vector<std::string>{setup_reply("Label"), setup_reply("Label")}));
  EXPECT_EQ(answers_.take_calls(), "printers\nports\nprinters\nports\n");

  // A printer query that fails fails the setup view with its text, and asks nothing more.
  answers_.answer(PrinterQueryKind::SystemPrinters, {1, "", "Get-CimInstance : Access denied\r\n"});
  const auto failed = session_.replies({kGetSetup});
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0],
            R"({"ok":false,"status":"failed","code":"SETUP_FAILED",)"
            R"("message":"unable to enumerate printers: Get-CimInstance : Access denied"})");
  EXPECT_EQ(answers_.take_calls(), "printers\n");
}

}  // namespace
}  // namespace quorvane::testing
