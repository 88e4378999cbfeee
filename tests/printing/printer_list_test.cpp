#include "printing/printer_list.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "json/writer.h"
#include "printing/com_port.h"
#include "printing/paired_p21.h"

namespace quorvane {

void PrintTo(const PrintError& error, std::ostream* os) { *os << '"' << error.text() << '"'; }
void PrintTo(const PrinterEntry& entry, std::ostream* os) {
  *os << '{' << entry.name << ", " << entry.displayName << ", " << entry.isDefault << '}';
}
void PrintTo(const PairedP21& port, std::ostream* os) { *os << '{' << port.name << ", " << port.address << '}'; }

namespace {

using platform::PrinterQueryKind;
using platform::ProcessOutput;
using testing::FakeQueries;

const std::string kSerialCom5 =
    R"~([{"name":"Standard Serial over Bluetooth link (COM5)","address":"COM5"}])~";

TEST(PrinterQueriesTest, BothQueriesRunTheShellWithTheirScripts) {
  platform::PrinterQuery printers = windows_printer_query();
  platform::PrinterQuery ports = paired_port_query();
  EXPECT_EQ(printers.kind, PrinterQueryKind::SystemPrinters);
  EXPECT_EQ(ports.kind, PrinterQueryKind::PairedSerialPorts);
  for (const auto* query : {&printers, &ports}) {
    EXPECT_EQ(query->program, "powershell.exe");
    ASSERT_EQ(query->arguments.size(), 4U);
    EXPECT_EQ(query->arguments[0], "-NoProfile");
    EXPECT_EQ(query->arguments[1], "-NonInteractive");
    EXPECT_EQ(query->arguments[2], "-Command");
  }
  EXPECT_EQ(printers.arguments[3].size(), 139U);
  EXPECT_TRUE(printers.arguments[3].starts_with("[Console]::OutputEncoding="));
  EXPECT_TRUE(printers.arguments[3].ends_with("| ConvertTo-Json -Compress"));
  EXPECT_EQ(ports.arguments[3].size(), 359U);
  EXPECT_NE(ports.arguments[3].find(R"~($_.PNPDeviceID -like 'BTHENUM\*')~"), std::string::npos);
  EXPECT_NE(ports.arguments[3].find(R"~('\((COM[0-9]+)\)')~"), std::string::npos);
}

TEST(ListPrintersTest, ReadsTheQueriesOutputs) {
  struct Row {
    const char* description;
    FakeQueries::Result printers;
    FakeQueries::Result ports;
    std::expected<std::vector<PrinterEntry>, PrintError> expected;
  };
  auto ok = [](std::string out) -> FakeQueries::Result { return ProcessOutput{0, out, ""}; };
  const std::string p21 = "Standard Serial over Bluetooth link (COM5) (P21 Bluetooth \u00B7 experimental)";
  const Row rows[] = {
      {"no printers and nothing paired", ok(""), ok("[]"), std::vector<PrinterEntry>{}},
      {"white space only is no printers", ok(" \r\n\t\f"), ok("[]"), std::vector<PrinterEntry>{}},
      {"one printer comes as a bare object", ok(R"~({"Name":"Office","Default":true})~" "\r\n"),
       ok("[]"), std::vector<PrinterEntry>{{"Office", "Office", true}}},
      {"two printers then one paired port",
       ok(R"~([{"Name":"Office","Default":false},{"Name":"Label","Default":true}])~"),
       ok(kSerialCom5),
       std::vector<PrinterEntry>{
           {"Office", "Office", false}, {"Label", "Label", true}, {"p21:COM5", p21, false}}},
      {"non-ASCII names pass unchanged", ok(R"~({"Name":"Étiquettes 标签","Default":false})~"),
       ok("[]"), std::vector<PrinterEntry>{{"Étiquettes 标签", "Étiquettes 标签", false}}},
      {"other members are ignored and the array form is read",
       ok(R"~([{"Default":false,"Name":"A","PortName":"USB001"},["B",true]])~"), ok("[]"),
       std::vector<PrinterEntry>{{"A", "A", false}, {"B", "B", true}}},
      {"a failed query gives its trimmed error and no P21 entries",
       ProcessOutput{1, "[]", "\r\n  Get-CimInstance : Access denied \xFF\r\n"}, ok(kSerialCom5),
       std::unexpected(PrintError::enumerate("Get-CimInstance : Access denied \uFFFD"))},
      {"a query that cannot start gives the system's text",
       std::unexpected(std::string("No such file or directory (os error 2)")), ok(kSerialCom5),
       std::unexpected(PrintError::enumerate("No such file or directory (os error 2)"))},
      {"null", ok("null"), ok(kSerialCom5),
       std::unexpected(PrintError::enumerate("invalid type: null, expected struct WindowsPrinter"))},
      {"a missing Default fails the whole list",
       ok(R"~([{"Name":"A","Default":true},{"Name":"B"}])~"), ok(kSerialCom5),
       std::unexpected(PrintError::enumerate("missing field `Default`"))},
      {"names are matched exactly", ok(R"~({"name":"A","Default":true})~"), ok("[]"),
       std::unexpected(PrintError::enumerate("missing field `Name`"))},
      {"a Default that is not a boolean", ok(R"~({"Name":"A","Default":1})~"), ok("[]"),
       std::unexpected(PrintError::enumerate("invalid type: integer `1`, expected a boolean"))},
      {"a short array element", ok(R"~([["A"]])~"), ok("[]"),
       std::unexpected(PrintError::enumerate(
           "invalid length 1, expected struct WindowsPrinter with 2 elements"))},
      {"text that is not JSON", ok("Name Default\r\n---- -------"), ok("[]"),
       std::unexpected(PrintError::enumerate("expected value at line 1 column 1"))},
      {"only JSON white space may follow", ok("{\"Name\":\"A\",\"Default\":true}\f"), ok("[]"),
       std::unexpected(PrintError::enumerate("trailing characters at line 1 column 28"))},
  };
  for (const Row& row : rows) {
    FakeQueries queries;
    queries.answer(PrinterQueryKind::SystemPrinters, row.printers);
    queries.answer(PrinterQueryKind::PairedSerialPorts, row.ports);
    auto listed = list_printers(queries);
    EXPECT_EQ(listed, row.expected)
        << row.description << ": " << (listed ? "a list" : listed.error().text());
    // A failed printer list asks nothing more.
    EXPECT_EQ(queries.asked.size(), row.expected ? 2U : 1U) << row.description;
  }
}

TEST(ListPairedP21Test, KeepsWellFormedPortsWithValidAddresses) {
  struct Row {
    const char* description;
    FakeQueries::Result output;
    std::vector<PairedP21> expected;
  };
  auto ok = [](std::string out) -> FakeQueries::Result { return ProcessOutput{0, out, ""}; };
  const Row rows[] = {
      {"nothing paired", ok("[]\r\n"), {}},
      {"one port", ok(kSerialCom5), {{"Standard Serial over Bluetooth link (COM5)", "COM5"}}},
      {"COM0 is dropped, COM12 kept",
       ok(R"~([{"name":"Serial (COM0)","address":"COM0"},{"name":"Serial (COM12)","address":"COM12"}])~"),
       {{"Serial (COM12)", "COM12"}}},
      {"array elements and extra members",
       ok(R"~([["Serial (COM3)","COM3"],{"extra":1,"address":"COM4","name":"Serial (COM4)"}])~"),
       {{"Serial (COM3)", "COM3"}, {"Serial (COM4)", "COM4"}}},
      {"a failed query", ProcessOutput{1, kSerialCom5, "error"}, {}},
      {"a query that cannot start", std::unexpected(std::string("no shell")), {}},
      {"a repeated member", ok(R"~([{"name":"A (COM1)","name":"B","address":"COM1"}])~"), {}},
      {"a missing member", ok(R"~([{"name":"A (COM1)"}])~"), {}},
      {"a bare object is not a list", ok(R"~({"name":"A (COM1)","address":"COM1"})~"), {}},
      {"null", ok("null"), {}},
      {"trailing text", ok(kSerialCom5 + " x"), {}},
  };
  for (const Row& row : rows) {
    FakeQueries queries;
    queries.answer(PrinterQueryKind::PairedSerialPorts, row.output);
    EXPECT_EQ(list_paired_p21(queries), row.expected) << row.description;
  }
}

TEST(ComPortNumberTest, AcceptsComAndDigitsFromOneTo65535) {
  struct Row {
    const char* text;
    std::optional<std::uint16_t> number;
  };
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
  EXPECT_EQ(page, R"~({"name":"p21:COM5","displayName":"Serial \"5\" ·","isDefault":false})~");
  EXPECT_EQ(json::to_compact(printer_entry_to_value(entry)),
            R"~({"displayName":"Serial \"5\" ·","isDefault":false,"name":"p21:COM5"})~");
}

}  // namespace
}  // namespace quorvane
