/*
 * Tests the printer-list side: the two PowerShell queries and their exact scripts, the reading of
 * their outputs into printer entries and paired P21 ports, COM port name parsing, and the two JSON
 * forms of a printer entry. The case tables come from printer_list_cases.h and are answered
 * through FakeQueries.
 */
#include "printing/printer_list.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "json/writer.h"
#include "printing/com_port.h"
#include "printing/paired_p21.h"
#include "printer_list_cases.h"
#include "printer_query_scripts.h"

namespace quorvane {

namespace {

using platform::PrinterQueryKind;
using testing::FakeQueries;

TEST(PrinterQueriesTest, BothQueriesRunTheShellWithTheirScripts) {
  // The scripts' known lengths guard the copies they are compared with.
  ASSERT_EQ(testing::kExpectedPrinterScript.size(), 139U);
  ASSERT_EQ(testing::kExpectedPairedPortScript.size(), 359U);
  const platform::PrinterQuery printers = windows_printer_query();
  const platform::PrinterQuery ports = paired_port_query();
  EXPECT_EQ(printers.kind, PrinterQueryKind::SystemPrinters);
  EXPECT_EQ(ports.kind, PrinterQueryKind::PairedSerialPorts);
  // Both queries run PowerShell with the same three flags, followed by the script as the final
  // argument.
  const auto arguments = [](std::string_view script) {
    return std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", std::string(script)};
  };
  EXPECT_EQ(printers.program, "powershell.exe");
  EXPECT_EQ(ports.program, "powershell.exe");
  EXPECT_EQ(printers.arguments, arguments(testing::kExpectedPrinterScript));
  EXPECT_EQ(ports.arguments, arguments(testing::kExpectedPairedPortScript));
}

TEST(ListPrintersTest, ReadsTheQueriesOutputs) {
  for (const auto& row : testing::printer_list_cases()) {
    FakeQueries queries;
    queries.answer(PrinterQueryKind::SystemPrinters, row.printers);
    queries.answer(PrinterQueryKind::PairedSerialPorts, row.ports);
    auto listed = list_printers(queries);
    // Each row answers both queries. A failed printer list must stop before the paired-port query.
    EXPECT_EQ(listed, row.expected)
        << row.description << ": " << (listed ? "a list" : listed.error().text());
    // A failed printer list asks nothing more.
    EXPECT_EQ(queries.asked.size(), row.expected ? 2U : 1U) << row.description;
  }
}

TEST(ListPairedP21Test, KeepsWellFormedPortsWithValidAddresses) {
  for (const auto& row : testing::paired_port_cases()) {
    FakeQueries queries;
    queries.answer(PrinterQueryKind::PairedSerialPorts, row.output);
    // The paired-port list reads only the paired-port query.
    EXPECT_EQ(list_paired_p21(queries), row.expected) << row.description;
  }
}

TEST(ComPortNumberTest, AcceptsComAndDigitsFromOneTo65535) {
  struct Row {
    const char* text;
    std::optional<std::uint16_t> number;
  };
  // Only uppercase "COM" followed by digits alone is accepted. Leading zeros are allowed, as in
  // COM0000000000001 → 1. The value must be 1–65535, so an overlong number yields no value.
  const Row rows[] = {
      {"COM1", 1},      {"COM5", 5},          {"COM007", 7},    {"COM65535", 65535},
      {"COM0000000000001", 1},                {"COM", std::nullopt},
      {"COM0", std::nullopt},                 {"COM65536", std::nullopt},
      {"COM99999999999999999999", std::nullopt}, {"com5", std::nullopt},
      {"COM5A", std::nullopt},                {"COM+5", std::nullopt},
      {" COM5", std::nullopt},                {"COM 5", std::nullopt},
      {"", std::nullopt},                     {"LPT1", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(com_port_number(row.text), row.number) << row.text;
}

TEST(PrinterEntryTest, PageFormKeepsDeclarationOrderValueFormSortsKeys) {
  PrinterEntry entry{"p21:COM5", "Serial \"5\" \u00B7", false};
  std::string page;
  json::Writer writer(page);
  serialize_printer_entry(writer, entry);
  // The page form writes members in declaration order, escapes the quotes and leaves the middle
  // dot unescaped.
  EXPECT_EQ(page, R"~({"name":"p21:COM5","displayName":"Serial \"5\" ·","isDefault":false})~");
  // The value form writes the same members with their keys sorted.
  EXPECT_EQ(json::to_compact(printer_entry_to_value(entry)),
            R"~({"displayName":"Serial \"5\" ·","isDefault":false,"name":"p21:COM5"})~");
}

}  // namespace
}  // namespace quorvane
