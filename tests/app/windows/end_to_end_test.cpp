#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/host_session.h"
#include "json/value.h"
#include "label/label_file.h"
#include "label/render_label.h"
#include "printing/p21_job.h"
#include "printing/p21_reply_cases.h"
#include "printing/p21_status.h"
#include "printing/windows/p21_simulator_process.h"
#include "support/chrome_host_key.h"
#include "support/cups_capture.h"
#include "support/current_folder.h"
#include "support/file_text.h"
#include "support/host_process.h"
#include "support/powershell_answers.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;
using platform::PrinterQueryKind;
using platform::ProcessOutput;

// `logo`: the logoData member's JSON value.
std::string save_setup(std::string_view printer, std::string_view size = R"("paperWidthIn":2,"paperHeightIn":1)",
                       std::string_view logo = "null") {
  return std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":")") +
         std::string(printer) + R"(",)" + std::string(size) +
         R"(,"dpi":203,"offsetXMm":0,"offsetYMm":0,)"
         R"("scalePercent":100,"logoData":)" + std::string(logo) + R"(,"paused":false,"prefixes":["F"]}})";
}

// The one label size the P21 takes, 40 x 14 mm.
constexpr std::string_view kP21Size = R"("paperWidthIn":1.5748031,"paperHeightIn":0.55118114)";

std::string random_job(std::string_view code) {
  return std::string(R"({"type":"print_random_label","version":1,"job":{"jobId":"s1:)") +
         std::string(code) + R"(","showId":"s1","listingId":"listing","groupPrefix":")" +
         std::string(code.substr(0, 1)) + R"(","sequence":")" + std::string(code.substr(1)) +
         R"(","code":")" + std::string(code) + R"(","detectedAt":"2026-12-16T05:00:00Z"}})";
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

// A copy of quorvane.exe in a folder of its own. The system's shell is the tests' stand-in,
// which scripts/test-windows.sh put in the prefix's system folder; tools named powershell.exe and
// reg.exe that fail when run lie beside the program and in the current folder, where a lookup
// would find them first. Its per-user data and its browser registration are the user's own,
// which the test program has claimed.
class InstalledProgram : public ::testing::Test {
 protected:
  InstalledProgram() {
    fs::copy_file(kExecutable, program_);
    for (const fs::path& folder : {bin_.path(), current_.path()}) {
      for (const char* tool : {"powershell.exe", "reg.exe"}) fs::copy_file(QUORVANE_PLANTED_TOOL, folder / tool);
    }
    answers_.answer(PrinterQueryKind::SystemPrinters,
                    {0, R"([{"Name":"Office","Default":false},{"Name":"Label","Default":true}])", ""});
    answers_.answer(PrinterQueryKind::PairedSerialPorts,
                    {0, R"~([{"name":"Standard Serial over Bluetooth link (COM5)","address":"COM5"}])~",
                     ""});
  }
  TempDir bin_;
  TempDir current_;
  CurrentFolderScope in_current_{current_.path()};
  fs::path program_ = bin_.path() / "quorvane.exe";
  PowerShellAnswers answers_;
  HostSession session_{program_};
};

TEST_F(InstalledProgram, AsksTheSystemsShellNotOnePlantedBesideItOrInTheCurrentFolder) {
  EXPECT_EQ(session_.replies({save_setup("Label")}), std::vector<std::string>{setup_reply("Label")});
  EXPECT_EQ(answers_.take_calls(), "printers\nports\n");
}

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

// The P21 job that the label of `code` makes, rendered here as the program renders it.
std::vector<std::uint8_t> p21_job_for(std::string_view code) {
  TempDir labels;
  auto file = render_label(code, p21_settings(), labels.path());
  EXPECT_TRUE(file) << (file ? "" : file.error().text());
  if (!file) return {};
  auto image = read_png_file_gray(*file);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return image ? build_p21_job(*image) : std::vector<std::uint8_t>{};
}

// The label font of Windows, installed for the user as a user without administrator rights
// would, for the scope: Wine sets each program's system folder afresh, so the prefix's user
// folder is where the program and this test both find it.
class InstalledProgramPrinting : public InstalledProgram {
 protected:
  InstalledProgramPrinting() {
    const char* profile = std::getenv("USERPROFILE");
    if (profile == nullptr) {
      ADD_FAILURE() << "no USERPROFILE";
      return;
    }
    const fs::path folder = fs::path(profile) / "AppData" / "Local" / "Microsoft" / "Windows" / "Fonts";
    fs::create_directories(folder);
    font_ = folder / "QuorvaneTestArialBold.ttf";
    fs::copy_file(QUORVANE_TEST_ARIAL, font_, fs::copy_options::overwrite_existing);
  }
  ~InstalledProgramPrinting() override {
    std::error_code ignored;
    if (!font_.empty()) fs::remove(font_, ignored);
  }

  fs::path font_;
};

TEST_F(InstalledProgramPrinting, RandomLabelReachesThePairedP21OnItsComPort) {
  P21SimulatorProcess simulator(5, {}, ready_p21_reply());
  ASSERT_TRUE(simulator.started());
  const auto replies = session_.replies({save_setup("p21:COM5", kP21Size), random_job("F24")});
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":true,"setup":)")) << replies[0];
  EXPECT_EQ(replies[1], std::string(R"({"ok":true,"jobId":"s1:F24","status":"submitted","message":")") +
                            kP21SentOnCom5 + R"("})");
  // The setup view lists the port; the print checks again that it is still paired.
  EXPECT_EQ(answers_.take_calls(), "printers\nports\nports\n");
  const P21SimulatorProcess::Report report = simulator.stop(kP21QueryAndJob);
  const std::vector<std::uint8_t> job = p21_job_for("F24");
  ASSERT_EQ(job.size(), kP21JobSize);
  // The status query that opens the exchange, then the job.
  ASSERT_EQ(report.received.size(), kP21QueryAndJob);
  EXPECT_TRUE(std::equal(kP21StatusQuery.begin(), kP21StatusQuery.end(), report.received.begin()));
  EXPECT_TRUE(std::equal(job.begin(), job.end(), report.received.begin() + kP21StatusQuery.size()));
}

// Whether the P21 job puts ink at x, y of the label as it is printed: 284 dots along the label,
// 96 across, sent turned a quarter clockwise, a set bit for a light dot.
bool p21_ink_at(const std::vector<std::uint8_t>& job, std::size_t x, std::size_t y) {
  constexpr std::string_view kBitmap = "BITMAP 0,0,12,284,1,";
  const auto at = std::search(job.begin(), job.end(), kBitmap.begin(), kBitmap.end());
  if (at == job.end()) {
    ADD_FAILURE() << "no bitmap in the job";
    return false;
  }
  const std::size_t column = 95 - y;
  const std::uint8_t byte = *(at + static_cast<std::ptrdiff_t>(kBitmap.size() + x * 12 + column / 8));
  return (byte & (0x80U >> (column % 8))) == 0;
}

TEST_F(InstalledProgramPrinting, GradientLogoReachesTheP21AsDrawn) {
  fs::copy_file(QUORVANE_SVG_RENDERER, bin_.path() / "quorvane-svg.exe");
  // As drawing programs export it: the stops in a gradient of their own, referenced by one in
  // bounding-box units that is defined after the shape. Black at the left, white at the right.
  const std::string logo =
      "\"data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<rect width='100' height='100' fill='url(%23ramp)'/>"
      "<defs><linearGradient id='stops'><stop offset='0' stop-color='black'/>"
      "<stop offset='1' stop-color='white'/></linearGradient>"
      "<linearGradient id='ramp' href='%23stops' x1='0' x2='1'/></defs></svg>\"";
  P21SimulatorProcess simulator(5, {}, ready_p21_reply());
  ASSERT_TRUE(simulator.started());
  const auto replies = session_.replies({save_setup("p21:COM5", kP21Size, logo), random_job("F26")});
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":true,"setup":)")) << replies[0];
  EXPECT_EQ(replies[1], std::string(R"({"ok":true,"jobId":"s1:F26","status":"submitted","message":")") +
                            kP21SentOnCom5 + R"("})");
  const P21SimulatorProcess::Report report = simulator.stop(kP21QueryAndJob);
  ASSERT_EQ(report.received.size(), kP21QueryAndJob);
  // The logo takes about 65 x 63 dots from 14, 16 on: its left fifth prints dark, its right
  // third light.
  int dark_left = 0;
  int dark_right = 0;
  for (std::size_t y = 25; y < 70; ++y) {
    for (std::size_t x = 16; x < 28; ++x) dark_left += p21_ink_at(report.received, x, y) ? 1 : 0;
    for (std::size_t x = 58; x < 76; ++x) dark_right += p21_ink_at(report.received, x, y) ? 1 : 0;
  }
  EXPECT_EQ(dark_left, 45 * 12);
  EXPECT_EQ(dark_right, 0);
}

TEST_F(InstalledProgramPrinting, RandomLabelReachesThePrivatePrintServerTitledQuorvane) {
  auto cups = private_cups_server();
  ASSERT_TRUE(cups) << cups.error();
  // The program reaches the scheduler that the suite started, as this test does.
  for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    session_.environment()[name] = value;
  }
  const auto replies = session_.replies({save_setup(kPostScriptQueue), random_job("F25")});
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":true,"setup":)")) << replies[0];
  const std::string submitted =
      std::string(R"({"ok":true,"jobId":"s1:F25","status":"submitted","message":"Windows spooler: )") +
      kPostScriptQueue + "; job ";
  ASSERT_TRUE(replies[1].starts_with(submitted)) << replies[1];
  const int job_id = std::atoi(replies[1].c_str() + submitted.size());
  ASSERT_GT(job_id, 0) << replies[1];
  EXPECT_EQ(answers_.take_calls(), "printers\nports\n") << "a spooler print asks the shell nothing";

  auto job = wait_for_captured_job(*cups, job_id, std::chrono::seconds(30));
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->title, "Quorvane");
  EXPECT_EQ(job->content_type, "application/postscript");
}

}  // namespace
}  // namespace quorvane::testing
