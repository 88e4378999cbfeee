/*
 * Tests route_print_job, which picks the P21 serial path by the exact "p21:" name prefix and
 * otherwise the system spooler, and which wraps each path's failure text in a PrintError. Fakes
 * stand in for the spooler, the printer queries and the serial ports, so each test can check which
 * of them was touched.
 */
#include "printing/print_routing.h"

#include <gtest/gtest.h>

#include "fake_spooler.h"
#include "fakes.h"
#include "label_files.h"
#include "support/p21_simulator.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::FakeQueries;
using testing::FakeSerialPorts;
using testing::FakeSpooler;

// The P21 path's size refusal, which routing passes on as a submission error.
constexpr const char* kP21SizeText = "NELKO P21 requires the 40x14mm label size at 203 DPI";
constexpr const char* kPortNotFound =
    "找不到所选 P21 蓝牙串口。请先在 Windows 配对 P21，并选择它的传出 COM 端口，然后刷新打印机列表。";

// Default settings with only the printer name set. p21_size swaps the default paper for 40 × 14
// mm, given in inches.
AppSettings with_printer(std::optional<std::string> name, bool p21_size = false) {
  AppSettings settings;
  settings.printerName = std::move(name);
  if (p21_size) {
    settings.paperWidthIn = 1.5748031F;
    settings.paperHeightIn = 0.55118114F;
  }
  return settings;
}

class RoutingTest : public ::testing::Test {
 protected:
  std::expected<std::string, PrintError> route(const std::filesystem::path& file,
                                               const AppSettings& settings) {
    return route_print_job(file, settings, PrintPlatform{spooler_, queries_, ports_});
  }
  // A 406 × 203 white label.
  std::filesystem::path label() {
    return testing::write_label(dir_.path(), testing::gray_image(406, 203, [](auto, auto) {
                                  return std::uint8_t{255};
                                }));
  }

  testing::TempDir dir_;
  FakeSpooler spooler_;
  FakeQueries queries_;
  FakeSerialPorts ports_;
};

TEST_F(RoutingTest, NoPrinterNameIsNotConfiguredAndTouchesNothing) {
  // The file does not exist, yet nothing reports it, because the missing printer name is checked
  // before anything is read.
  auto result = route(dir_.path() / "never-read.png", with_printer(std::nullopt));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), PrintError::not_configured());
  EXPECT_EQ(result.error().text(), "printer is not configured");
  EXPECT_TRUE(spooler_.calls.empty());
  EXPECT_TRUE(queries_.asked.empty());
}

TEST_F(RoutingTest, OnlyTheExactP21PrefixSelectsTheP21Path) {
  struct Row {
    std::string name;
    bool p21;
  };
  // The prefix is matched case by case at the very start: "p21:" followed by anything, even
  // another "p21:", selects P21. Any other spelling, or a leading space, goes to the spooler.
  const Row rows[] = {
      {"p21:COM5", true}, {"p21:", true},  {"p21:p21:", true},  {"P21:COM5", false},
      {"p21", false},     {"", false},     {"p", false},        {"p2", false},
      {"P21 Label", false}, {" p21:COM5", false},
  };
  std::filesystem::path file = label();
  for (const Row& row : rows) {
    FakeSpooler spooler;
    FakeQueries queries;
    FakeSerialPorts ports;
    auto result = route_print_job(file, with_printer(row.name), PrintPlatform{spooler, queries, ports});
    if (row.p21) {
      // 2 x 1 in settings: the P21 path refuses them before it looks at the port.
      ASSERT_FALSE(result.has_value()) << row.name;
      EXPECT_EQ(result.error(), PrintError::submission(kP21SizeText)) << row.name;
      EXPECT_TRUE(spooler.calls.empty()) << row.name;
    } else {
      ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error().text();
      // FakeSpooler hands out job 17, and the reply names the printer exactly as given.
      EXPECT_EQ(*result, "Windows spooler: " + row.name + "; job 17") << row.name;
      ASSERT_FALSE(spooler.names.empty()) << row.name;
      // The spooler gets the name widened to UTF-16 character by character, which matches only
      // because these names are ASCII.
      EXPECT_EQ(spooler.names.front(), std::u16string(row.name.begin(), row.name.end())) << row.name;
    }
  }
}

TEST_F(RoutingTest, TheP21PathGetsThePortAfterThePrefix) {
  // "p21:" alone hands over an empty port, which the P21 path rejects without a query.
  auto empty = route(label(), with_printer("p21:", true));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), PrintError::submission(kPortNotFound));
  EXPECT_TRUE(queries_.asked.empty());

  queries_.ports(R"~([{"name":"Serial (COM5)","address":"COM5"}])~");
  // Two ready replies for the two reads of a full P21 print.
  for (int i = 0; i < 2; ++i) {
    auto reply = testing::P21Simulator::ready_reply();
    ports_.line.input.insert(ports_.line.input.end(), reply.begin(), reply.end());
  }
  auto printed = route(label(), with_printer("p21:COM5", true));
  ASSERT_TRUE(printed.has_value()) << printed.error().text();
  EXPECT_EQ(*printed, "P21 Bluetooth COM5; job sent, check physical paper output");
  EXPECT_EQ(ports_.opened, std::vector<std::string>{"COM5"});
}

TEST_F(RoutingTest, EveryPathFailureIsASubmissionWithThePathsText) {
  auto missing = route(dir_.path() / "missing.png", with_printer("Office"));
  ASSERT_FALSE(missing.has_value());
  // The spooler path's load failure is wrapped as a submission error too.
  EXPECT_EQ(missing.error().text(), "print submission failed: No such file or directory (os error 2)");
  EXPECT_TRUE(spooler_.calls.empty());

  spooler_.open_result = false;
  spooler_.error_code = 1801;
  spooler_.error_text = "The printer name is invalid.";
  auto unknown = route(label(), with_printer("Nope"));
  ASSERT_FALSE(unknown.has_value());
  // 0x80070709 is Win32 error 1801 (0x709) in HRESULT form.
  EXPECT_EQ(unknown.error().text(),
            "print submission failed: OpenPrinterW failed: The printer name is invalid. (0x80070709)");
}

}  // namespace
}  // namespace quorvane
