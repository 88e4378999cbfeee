/*
 * Gives gtest readable printers for the printing types, and holds the table of printer-query
 * answers with the list or error each must produce. Each case pairs a system-printer answer and a
 * paired-port answer, given as either process output or a start failure, so the same rows can
 * drive fakes and real child processes. A second table covers the paired-port list alone.
 */
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <vector>

#include "platform/printer_queries.h"
#include "printing/paired_p21.h"
#include "printing/print_error.h"
#include "printing/printer_entry.h"

namespace quorvane {

// gtest finds these PrintTo overloads by argument lookup, so they must stay in namespace quorvane
// to be used in failure messages.
inline void PrintTo(const PrintError& error, std::ostream* os) { *os << '"' << error.text() << '"'; }
inline void PrintTo(const PrinterEntry& entry, std::ostream* os) {
  *os << '{' << entry.name << ", " << entry.displayName << ", " << entry.isDefault << '}';
}
inline void PrintTo(const PairedP21& port, std::ostream* os) {
  *os << '{' << port.name << ", " << port.address << '}';
}

}  // namespace quorvane

// What the two printer queries may answer and the lists that follow, shared by the tests that
// answer through a fake and those that answer through a real child process.
namespace quorvane::testing {

using QueryResult = std::expected<platform::ProcessOutput, std::string>;

// One paired Bluetooth serial port at COM5, in the paired-port query's JSON form.
inline const std::string kSerialCom5 =
    R"~([{"name":"Standard Serial over Bluetooth link (COM5)","address":"COM5"}])~";

// A query that ran and exited with code 0, with the given standard output and empty standard
// error.
inline QueryResult printed(std::string standard_output) {
  return platform::ProcessOutput{0, std::move(standard_output), ""};
}

struct PrinterListCase {
  const char* description;
  QueryResult printers;
  QueryResult ports;
  std::expected<std::vector<PrinterEntry>, PrintError> expected;
};

// Paired ports follow the system printers. A failed printer query gives an enumerate error even
// when the port query succeeds. A non-zero exit reports the trimmed standard error, with an
// invalid byte shown as U+FFFD. Names with a C0 control or DEL are dropped, but C1 U+0085 is kept.
// In the form-feed case the object is 27 characters, so the rejected form feed is column 28.
inline std::vector<PrinterListCase> printer_list_cases() {
  // A paired port's entry is named "p21:" plus its address. Its display name is the port name with
  // the P21 suffix, and it is never the default.
  const std::string p21 =
      "Standard Serial over Bluetooth link (COM5) (P21 Bluetooth \u00B7 experimental)";
  // Output that is empty or only white space counts as no printers, not as a JSON error.
  return {
      {"no printers and nothing paired", printed(""), printed("[]"), std::vector<PrinterEntry>{}},
      {"white space only is no printers", printed(" \r\n\t\f"), printed("[]"),
       std::vector<PrinterEntry>{}},
      {"one printer comes as a bare object",
       printed(R"~({"Name":"Office","Default":true})~" "\r\n"), printed("[]"),
       std::vector<PrinterEntry>{{"Office", "Office", true}}},
      {"two printers then one paired port",
       printed(R"~([{"Name":"Office","Default":false},{"Name":"Label","Default":true}])~"),
       printed(kSerialCom5),
       std::vector<PrinterEntry>{
           {"Office", "Office", false}, {"Label", "Label", true}, {"p21:COM5", p21, false}}},
      {"a port named COM0 is dropped, COM12 is listed",
       printed(""),
       printed(R"~([{"name":"Serial (COM0)","address":"COM0"},)~"
               R"~({"name":"Serial (COM12)","address":"COM12"}])~"),
       std::vector<PrinterEntry>{
           {"p21:COM12", "Serial (COM12) (P21 Bluetooth \u00B7 experimental)", false}}},
      {"non-ASCII names pass unchanged",
       printed(R"~({"Name":"Étiquettes 标签","Default":false})~"), printed("[]"),
       std::vector<PrinterEntry>{{"Étiquettes 标签", "Étiquettes 标签", false}}},
      {"a name with a control character is not offered; a C1 control is",
       printed(R"~([{"Name":"Label\u0000evil","Default":true},{"Name":"Office\n","Default":false},)~"
               R"~({"Name":"\u001f","Default":false},{"Name":"Label\u007f","Default":false},)~"
               R"~({"Name":"Label","Default":false},["Label\u0085",false]])~"),
       printed(kSerialCom5),
       std::vector<PrinterEntry>{{"Label", "Label", false},
                                 {"Label\u0085", "Label\u0085", false},
                                 {"p21:COM5", p21, false}}},
      {"other members are ignored and the array form is read",
       printed(R"~([{"Default":false,"Name":"A","PortName":"USB001"},["B",true]])~"),
       printed("[]"), std::vector<PrinterEntry>{{"A", "A", false}, {"B", "B", true}}},
      {"a failed query gives its trimmed error and no P21 entries",
       platform::ProcessOutput{1, "[]", "\r\n  Get-CimInstance : Access denied \xFF\r\n"},
       printed(kSerialCom5),
       std::unexpected(PrintError::enumerate("Get-CimInstance : Access denied \uFFFD"))},
      {"a query that cannot start gives the system's text",
       std::unexpected(std::string("No such file or directory (os error 2)")),
       printed(kSerialCom5),
       std::unexpected(PrintError::enumerate("No such file or directory (os error 2)"))},
      {"null", printed("null"), printed(kSerialCom5),
       std::unexpected(
           PrintError::enumerate("invalid type: null, expected struct WindowsPrinter"))},
      {"a missing Default fails the whole list",
       printed(R"~([{"Name":"A","Default":true},{"Name":"B"}])~"), printed(kSerialCom5),
       std::unexpected(PrintError::enumerate("missing field `Default`"))},
      {"names are matched exactly", printed(R"~({"name":"A","Default":true})~"), printed("[]"),
       std::unexpected(PrintError::enumerate("missing field `Name`"))},
      {"a Default that is not a boolean", printed(R"~({"Name":"A","Default":1})~"),
       printed("[]"),
       std::unexpected(PrintError::enumerate("invalid type: integer `1`, expected a boolean"))},
      {"a short array element", printed(R"~([["A"]])~"), printed("[]"),
       std::unexpected(PrintError::enumerate(
           "invalid length 1, expected struct WindowsPrinter with 2 elements"))},
      {"text that is not JSON", printed("Name Default\r\n---- -------"), printed("[]"),
       std::unexpected(PrintError::enumerate("expected value at line 1 column 1"))},
      {"only JSON white space may follow", printed("{\"Name\":\"A\",\"Default\":true}\f"),
       printed("[]"),
       std::unexpected(PrintError::enumerate("trailing characters at line 1 column 28"))},
  };
}

// One paired-port answer and the P21 ports that must be read from it.
struct PairedPortCase {
  const char* description;
  QueryResult output;
  std::vector<PairedP21> expected;
};

// Any failure of the whole answer gives an empty list rather than an error. That covers a non-zero
// exit even with valid output, a failed start, a repeated or missing member, a bare object, null
// and trailing text. COM0 is dropped alone while COM12 is kept.
inline std::vector<PairedPortCase> paired_port_cases() {
  return {
      {"nothing paired", printed("[]\r\n"), {}},
      {"one port", printed(kSerialCom5), {{"Standard Serial over Bluetooth link (COM5)", "COM5"}}},
      {"COM0 is dropped, COM12 kept",
       printed(R"~([{"name":"Serial (COM0)","address":"COM0"},)~"
               R"~({"name":"Serial (COM12)","address":"COM12"}])~"),
       {{"Serial (COM12)", "COM12"}}},
      {"array elements and extra members",
       printed(R"~([["Serial (COM3)","COM3"],)~"
               R"~({"extra":1,"address":"COM4","name":"Serial (COM4)"}])~"),
       {{"Serial (COM3)", "COM3"}, {"Serial (COM4)", "COM4"}}},
      {"a failed query", platform::ProcessOutput{1, kSerialCom5, "error"}, {}},
      {"a query that cannot start", std::unexpected(std::string("no shell")), {}},
      {"a repeated member", printed(R"~([{"name":"A (COM1)","name":"B","address":"COM1"}])~"), {}},
      {"a missing member", printed(R"~([{"name":"A (COM1)"}])~"), {}},
      {"a bare object is not a list", printed(R"~({"name":"A (COM1)","address":"COM1"})~"), {}},
      {"null", printed("null"), {}},
      {"trailing text", printed(kSerialCom5 + " x"), {}},
  };
}

}  // namespace quorvane::testing
