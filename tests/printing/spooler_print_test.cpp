/*
 * Checks that printing a label through the Windows spooler makes the expected calls, in order, on
 * a FakeSpooler that records each call and the arguments it got. The label is read from a file
 * first, and nothing reaches the spooler if that read fails. The driver's settings are edited only
 * in their paper fields, and the same settings go to the device context. The image is stretched as
 * 32-bit rows, top row first. Each failing step must undo exactly what earlier steps opened, and
 * names holding control characters must fail before any call is made.
 */
#include "printing/spooler_print.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_spooler.h"
#include "label_files.h"
#include "paper_sizes.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::FakeSpooler;
using testing::TempDir;

// The full call record of a print that succeeds. The failure table shows the modes:
// DocumentPropertiesW(0) reports the settings size, (2) reads the settings and (10) writes back
// the edited ones. ClosePrinter comes before CreateDCW, so the printer handle is already closed
// when the page is drawn.
const std::vector<std::string> kSuccessfulCalls = {
    "OpenPrinterW",          "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
    "DocumentPropertiesW(10)", "ClosePrinter",         "CreateDCW",
    "StartDocW",             "StartPage",              "GetDeviceCaps(HORZRES)",
    "GetDeviceCaps(VERTRES)", "StretchDIBits",         "EndPage",
    "EndDoc",                "DeleteDC"};

class SpoolerPrintTest : public ::testing::Test {
 protected:
  // A 406 x 203 gray image whose shade is (x*7 + y*3) mod 256, so neighbouring pixels differ. For
  // example, pixel (1, 1) is 10 and pixel (40, 0) is 24.
  std::filesystem::path label(std::uint32_t width = 406, std::uint32_t height = 203) {
    return testing::write_label(dir_.path(), testing::gray_image(width, height, [](auto x, auto y) {
                                  return static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
                                }));
  }

  // The queue name and the 2 x 1 inch size stay fixed, so expected paper fields and error texts
  // can be written as constants.
  std::expected<std::string, std::string> print(const std::filesystem::path& file,
                                                float width_in = 2.0F, float height_in = 1.0F) {
    return print_spooler_label(file, "Label Printer", width_in, height_in, spooler_);
  }

  TempDir dir_;
  FakeSpooler spooler_;
};

TEST_F(SpoolerPrintTest, PrintsOneDocumentInTheSpoolersOrder) {
  auto result = print(label());
  ASSERT_TRUE(result.has_value()) << result.error();
  // The success text is built from the queue name and the job number.
  EXPECT_EQ(*result, "Windows spooler: Label Printer; job 17");
  EXPECT_EQ(spooler_.calls, kSuccessfulCalls);

  // Every recorded name, whether from opening the printer or creating the device context, must be
  // the whole queue name.
  for (const std::u16string& name : spooler_.names) EXPECT_EQ(name, u"Label Printer");
  EXPECT_EQ(spooler_.driver, u"WINSPOOL");
  ASSERT_TRUE(spooler_.doc_info.has_value());
  EXPECT_EQ(spooler_.doc_info->cbSize, 40);
  EXPECT_EQ(spooler_.doc_name, u"Quorvane");
  // No output file and no datatype are given, and the document type flags are zero.
  EXPECT_EQ(spooler_.doc_info->lpszOutput, nullptr);
  EXPECT_EQ(spooler_.doc_info->lpszDatatype, nullptr);
  EXPECT_EQ(spooler_.doc_info->fwType, 0U);
}

TEST_F(SpoolerPrintTest, NonAsciiPrinterNameReachesTheSpoolerAsUtf16) {
  auto result = print_spooler_label(label(), "Étiquette 标签 🖨", 2.0F, 1.0F, spooler_);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "Windows spooler: Étiquette 标签 🖨; job 17");
  EXPECT_EQ(spooler_.names.front(), u"Étiquette 标签 🖨");
}

TEST_F(SpoolerPrintTest, EditsOnlyThePaperFieldsOfTheDriversSettings) {
  ASSERT_TRUE(print(label()).has_value());
  ASSERT_TRUE(spooler_.written_mode.has_value());
  // The fake keeps the last settings that DocumentPropertiesW(10) received.
  const platform::DeviceMode& mode = *spooler_.written_mode;
  // Paper size cleared; orientation, length, width and copies set; other flags kept.
  EXPECT_EQ(mode.dmFields, 0x10DU | platform::kDmPrintQuality | 0x800000U);
  EXPECT_EQ(mode.dmOrientation, platform::kDmOrientPortrait);
  EXPECT_EQ(mode.dmPaperSize, 0);
  // 2 inches = 50.8 mm = 508 tenths of a millimetre. In the same way, 1 inch gives 254.
  EXPECT_EQ(mode.dmPaperWidth, 508);
  EXPECT_EQ(mode.dmPaperLength, 254);
  EXPECT_EQ(mode.dmCopies, 1);
  EXPECT_EQ(mode.dmScale, 77);
  EXPECT_EQ(mode.dmPrintQuality, 203);
  // The device context gets the same edited settings.
  ASSERT_TRUE(spooler_.dc_mode.has_value());
  // Compared byte for byte, so any field that differs between the written settings and the
  // CreateDCW settings fails the test.
  EXPECT_EQ(std::memcmp(&*spooler_.dc_mode, &mode, sizeof mode), 0);
}

TEST_F(SpoolerPrintTest, PaperFieldsInTenthsOfAMillimetre) {
  std::vector<testing::LabelPaperSize> rows(std::begin(testing::kLabelPaperSizes),
                                            std::end(testing::kLabelPaperSizes));
  // 0.75 in = 19.05 mm = 190.5 tenths, which rounds away from zero to 191, and -0.75 rounds to
  // -191. 1000 in would be 254000 tenths, so it is clamped to the 16-bit limits 32767 and -32768.
  // NaN maps to 0.
  rows.insert(rows.end(), {
      {"half a tenth rounds away from zero", 0.75F, -0.75F, 191, -191},
      {"too wide saturates", 1000.0F, 1.0F, 32767, 254},
      {"negative saturates", -1000.0F, 1.0F, -32768, 254},
      {"NaN gives 0", std::numeric_limits<float>::quiet_NaN(), 1.0F, 0, 254},
  });
  std::filesystem::path file = label();
  for (const testing::LabelPaperSize& row : rows) {
    // A new fake for each row, so no row sees the calls or settings of the row before it.
    FakeSpooler spooler;
    ASSERT_TRUE(print_spooler_label(file, "P", row.width_in, row.height_in, spooler).has_value())
        << row.description;
    ASSERT_TRUE(spooler.written_mode.has_value()) << row.description;
    EXPECT_EQ(spooler.written_mode->dmPaperWidth, row.paper_width) << row.description;
    EXPECT_EQ(spooler.written_mode->dmPaperLength, row.paper_length) << row.description;
  }
}

TEST_F(SpoolerPrintTest, StretchesTheLabelOverThePrintableArea) {
  // The device reports 812 x 400. The whole 406 x 203 source is stretched over that whole area, so
  // the width doubles and the height becomes 400 rather than 406: the aspect ratio is not kept.
  spooler_.horz_res = 812;
  spooler_.vert_res = 400;
  ASSERT_TRUE(print(label(406, 203)).has_value());
  ASSERT_TRUE(spooler_.stretch.has_value());
  const auto& s = *spooler_.stretch;
  EXPECT_EQ((std::vector<int>{s.x_dest, s.y_dest, s.dest_width, s.dest_height, s.x_src, s.y_src,
                              s.src_width, s.src_height}),
            (std::vector<int>{0, 0, 812, 400, 0, 0, 406, 203}));
  EXPECT_EQ(s.usage, platform::kDibRgbColors);
  EXPECT_EQ(s.rop, platform::kSrcCopy);

  const platform::BitmapInfoHeader& h = s.info.bmiHeader;
  EXPECT_EQ(h.biSize, 40U);
  EXPECT_EQ(h.biWidth, 406);
  // A negative height marks a top-down bitmap: the first row in the buffer is the top of the
  // label.
  EXPECT_EQ(h.biHeight, -203);  // rows from the top
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biCompression, platform::kBiRgb);
  EXPECT_EQ(h.biSizeImage, 0U);
  EXPECT_EQ(h.biXPelsPerMeter, 0);
  EXPECT_EQ(h.biYPelsPerMeter, 0);
  EXPECT_EQ(h.biClrUsed, 0U);
  EXPECT_EQ(h.biClrImportant, 0U);
  // The single colour-table entry is all zero bytes. It is unused, since 32-bit RGB pixels carry
  // their own colour.
  EXPECT_EQ(std::memcmp(&s.info.bmiColors[0], "\0\0\0\0", 4), 0);
}

TEST_F(SpoolerPrintTest, HandsGdiBlueGreenRedAlphaPixelsRowsFromTheTop) {
  // Gray labels only come out gray, so a colour file shows the byte order.
  std::filesystem::path file = dir_.path() / "colour.png";
  {
    // 2 x 2: red, green / blue, half-transparent white.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // libpng's simplified API writes the four RGBA pixels straight to a PNG file.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, rgba, 0, nullptr));
  }
  ASSERT_TRUE(print(file).has_value());
  ASSERT_TRUE(spooler_.stretch.has_value());
  // Each pixel turns from R,G,B,A into B,G,R,A. Red 255,0,0,255 becomes 0,0,255,255, and the
  // half-transparent white keeps its alpha of 128.
  EXPECT_EQ(spooler_.stretch->pixels,
            (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255,
                                       255, 128}));
}

// OpenPrinterW fails with the error code, for which the system has the text given or none.
std::function<void(FakeSpooler&)> open_fails(std::uint32_t code,
                                             std::optional<std::string> text = std::nullopt) {
  // The returned setup makes the fake's OpenPrinterW fail and report this code, with the given
  // system text or no text at all.
  return [code, text](FakeSpooler& s) {
    s.open_result = false;
    s.error_code = code;
    s.error_text = text;
  };
}

// The expected call lists show the cleanup rule. A failure in DocumentPropertiesW ends with
// ClosePrinter. A failed StartDocW ends with DeleteDC alone. A failure after StartPage adds
// AbortDoc before DeleteDC. A failed EndDoc leaves the calls of a success with no AbortDoc. The
// first rows show the error number 1801, which is 0x709, reported as 0x80070709 after the trailing
// CR LF is removed from the system text. A code that is already an HRESULT, such as 0x800706BA, is
// shown unchanged.
TEST_F(SpoolerPrintTest, EachFailureCleansUpWhatItsStepOpened) {
  struct Row {
    const char* description;
    std::function<void(FakeSpooler&)> setup;
    std::string error;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"OpenPrinterW fails with the system's text and the HRESULT",
       open_fails(1801, "The printer name is invalid.\r\n"),
       "OpenPrinterW failed: The printer name is invalid. (0x80070709)", {"OpenPrinterW"}},
      {"OpenPrinterW fails with a code the system has no text for", open_fails(0x1234),
       "OpenPrinterW failed: 0x80071234", {"OpenPrinterW"}},
      {"OpenPrinterW fails with an HRESULT already",
       open_fails(0x800706BA, "The RPC server is unavailable."),
       "OpenPrinterW failed: The RPC server is unavailable. (0x800706BA)", {"OpenPrinterW"}},
      {"the driver reports a size below 1", [](FakeSpooler& s) { s.size_result = 0; },
       "The printer driver did not provide its paper settings",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "ClosePrinter"}},
      {"the driver cannot fill its settings", [](FakeSpooler& s) { s.read_result = -1; },
       "Unable to read the printer's paper settings",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)", "ClosePrinter"}},
      {"the driver rejects the edited settings", [](FakeSpooler& s) { s.write_result = 2; },
       "The printer driver rejected the custom label size",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter"}},
      {"CreateDCW gives no handle", [](FakeSpooler& s) { s.dc_result = 0; },
       "CreateDCW failed; verify that the printer driver is installed",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW"}},
      {"CreateDCW gives the invalid handle",
       [](FakeSpooler& s) { s.dc_result = platform::kInvalidDeviceContext; },
       "CreateDCW failed; verify that the printer driver is installed",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW"}},
      {"StartDocW gives 0", [](FakeSpooler& s) { s.start_doc_result = 0; },
       "Unable to start a Windows print page",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW", "StartDocW", "DeleteDC"}},
      {"StartDocW gives a negative result", [](FakeSpooler& s) { s.start_doc_result = -1; },
       "Unable to start a Windows print page",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW", "StartDocW", "DeleteDC"}},
      {"StartPage fails", [](FakeSpooler& s) { s.start_page_result = 0; },
       "Unable to start a Windows print page",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW", "StartDocW", "StartPage",
        "AbortDoc", "DeleteDC"}},
      {"StretchDIBits fails", [](FakeSpooler& s) { s.stretch_result = 0; },
       "Windows could not render or finish the label page",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW", "StartDocW", "StartPage",
        "GetDeviceCaps(HORZRES)", "GetDeviceCaps(VERTRES)", "StretchDIBits", "AbortDoc",
        "DeleteDC"}},
      {"EndPage fails", [](FakeSpooler& s) { s.end_page_result = -1; },
       "Windows could not render or finish the label page",
       {"OpenPrinterW", "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
        "DocumentPropertiesW(10)", "ClosePrinter", "CreateDCW", "StartDocW", "StartPage",
        "GetDeviceCaps(HORZRES)", "GetDeviceCaps(VERTRES)", "StretchDIBits", "EndPage",
        "AbortDoc", "DeleteDC"}},
      {"EndDoc fails: the document is left to the spooler",
       [](FakeSpooler& s) { s.end_doc_result = 0; }, "Windows could not confirm print submission",
       kSuccessfulCalls},
  };
  std::filesystem::path file = label();
  for (const Row& row : rows) {
    FakeSpooler spooler;
    // Each row changes one result of its own new fake before printing.
    row.setup(spooler);
    auto result = print_spooler_label(file, "Label Printer", 2.0F, 1.0F, spooler);
    ASSERT_FALSE(result.has_value()) << row.description;
    EXPECT_EQ(result.error(), row.error) << row.description;
    EXPECT_EQ(spooler.calls, row.calls) << row.description;
  }
}

// The spooler's texts end at a NUL: a name cut there would open another printer.
TEST_F(SpoolerPrintTest, ANameWithAControlCharacterIsAPrinterThatDoesNotExist) {
  using namespace std::string_literals;
  // The same text the spooler gives for a queue that does not exist.
  const std::string kUnknown = "OpenPrinterW failed: The printer name is invalid. (0x80070709)";
  struct Row {
    const char* description;
    std::string name;
  };
  // The rows include NUL bytes inside and at the end of the name, so they are written as
  // std::string literals. A plain char pointer would end the name at the first NUL.
  const Row rows[] = {
      {"NUL inside", "Label\0evil"s},
      {"NUL at the end", "Label\0"s},
      {"NUL alone", "\0"s},
      {"line feed", "Label\nPrinter"},
      {"tab", "Label\tPrinter"},
      {"unit separator", "Label\x1F"},
      {"delete", "\x7FLabel"},
  };
  std::filesystem::path file = label();
  for (const Row& row : rows) {
    FakeSpooler spooler;
    auto result = print_spooler_label(file, row.name, 2.0F, 1.0F, spooler);
    ASSERT_FALSE(result.has_value()) << row.description << ": " << *result;
    EXPECT_EQ(result.error(), kUnknown) << row.description;
    // An empty call record shows the name was rejected before OpenPrinterW.
    EXPECT_TRUE(spooler.calls.empty()) << row.description;
  }

  // A C1 control cuts nothing: the name reaches the spooler whole.
  FakeSpooler spooler;
  // U+0085 is a C1 control character, so it is not rejected. The expected UTF-16 name shows that
  // it is converted intact.
  auto result = print_spooler_label(file, "Label\u0085Printer", 2.0F, 1.0F, spooler);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_FALSE(spooler.names.empty());
  EXPECT_EQ(spooler.names.front(), u"Label\u0085Printer");
}

TEST_F(SpoolerPrintTest, AnUnreadableLabelFailsBeforeAnyPrinterIsOpened) {
  auto missing = print(dir_.path() / "missing.png");
  ASSERT_FALSE(missing.has_value());
  // A missing file fails with the operating system's error text and number.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  std::filesystem::path junk = dir_.path() / "junk.png";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a png", f);
  std::fclose(f);
  // A file that exists but is not a PNG must still fail with some message.
  auto undecodable = print(junk);
  ASSERT_FALSE(undecodable.has_value());
  EXPECT_FALSE(undecodable.error().empty());
  // spooler_ is shared by both attempts, so an empty record shows that neither one reached the
  // spooler.
  EXPECT_TRUE(spooler_.calls.empty());
}

TEST_F(SpoolerPrintTest, ADriverThatUnderstatesItsSettingsSizeGetsAWholeRecord) {
  // A buffer as small as the driver claims would be written past by the edits.
  spooler_.size_result = 1;
  auto result = print(label());
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_TRUE(spooler_.written_mode.has_value());
  EXPECT_EQ(spooler_.written_mode->dmPaperWidth, 508);
}

}  // namespace
}  // namespace quorvane
