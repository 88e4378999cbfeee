/*
 * FakeSpooler stands in for the platform spooler in print tests: each override appends its system
 * call name to `calls`, keeps the arguments it was handed, and returns one of the public result
 * fields. A test sets those fields before a print to steer it down a failure path, then reads
 * `calls`, `names`, the captured modes, `doc_info` and `stretch` to check what the print code
 * passed and in which order. A successful open_printer hands out the handle 0x77, and
 * document_properties accepts no other, so the two calls must agree for the property steps to
 * work.
 */
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace quorvane::testing {

// A spooler that logs every call by its system name, answers with configurable results and
// keeps what it was handed.
class FakeSpooler final : public platform::Spooler {
 public:
  // Results; the defaults make a print succeed.
  bool open_result = true;
  std::uint32_t error_code = 0;
  std::optional<std::string> error_text;
  // The answer to the size query (mode 0), so by default the print code is told to allocate
  // exactly one DeviceMode.
  std::int32_t size_result = static_cast<std::int32_t>(sizeof(platform::DeviceMode));
  std::int32_t read_result = platform::kIdOk;
  std::int32_t write_result = platform::kIdOk;
  platform::DeviceContext dc_result = 0x5A;
  int start_doc_result = 17;
  int start_page_result = 1;
  int horz_res = 406;
  int vert_res = 203;
  int stretch_result = 203;
  int end_page_result = 1;
  int end_doc_result = 1;

  // What the driver fills in at the read: a predefined form with every paper flag set, and some
  // members that an edit must leave alone.
  platform::DeviceMode driver_mode = [] {
    platform::DeviceMode mode{};
    mode.dmSize = sizeof(platform::DeviceMode);
    mode.dmFields = 0x10F | platform::kDmPrintQuality | 0x800000;
    mode.dmOrientation = platform::kDmOrientLandscape;
    mode.dmPaperSize = 9;
    mode.dmPaperWidth = 2100;
    mode.dmPaperLength = 2970;
    mode.dmCopies = 3;
    mode.dmScale = 77;
    mode.dmPrintQuality = 203;
    return mode;
  }();

  // What it was handed.
  std::vector<std::string> calls;
  std::vector<std::u16string> names;  // every printer or device name, in call order
  std::u16string driver;
  std::optional<platform::DeviceMode> written_mode;  // as handed to the DM_IN_BUFFER call
  std::optional<platform::DeviceMode> dc_mode;       // as handed to CreateDCW
  std::optional<platform::DocInfo> doc_info;
  std::u16string doc_name;
  struct Stretch {
    int x_dest, y_dest, dest_width, dest_height, x_src, y_src, src_width, src_height;
    platform::BitmapInfo info;
    std::uint32_t usage, rop;
    std::vector<std::uint8_t> pixels;
  };
  std::optional<Stretch> stretch;

  bool open_printer(const char16_t* printer_name, platform::PrinterHandle* handle) override {
    calls.push_back("OpenPrinterW");
    names.emplace_back(printer_name);
    if (!open_result) return false;
    *handle = 0x77;
    return true;
  }
  std::int32_t document_properties(platform::PrinterHandle handle, const char16_t* device_name,
                                   platform::DeviceMode* output, const platform::DeviceMode* input,
                                   std::uint32_t mode) override {
    calls.push_back("DocumentPropertiesW(" + std::to_string(mode) + ")");
    names.emplace_back(device_name);
    // Any other handle fails with -1 before a buffer is read or written, though the call and its
    // device name are still logged.
    if (handle != 0x77) return -1;
    // The size query succeeds only when both buffers are null; passing either one turns it into
    // -1.
    if (mode == 0) return output == nullptr && input == nullptr ? size_result : -1;
    if (mode == platform::kDmOutBuffer) {
      // driver_mode is copied out only when the read is set to succeed, so a failing read leaves
      // the caller's buffer as it was.
      if (read_result == platform::kIdOk && output != nullptr) {
        std::memcpy(output, &driver_mode, sizeof driver_mode);
      }
      return read_result;
    }
    // Every mode other than 0 and kDmOutBuffer counts as the write; a non-null input is kept even
    // when write_result reports failure.
    if (input != nullptr) written_mode = *input;
    return write_result;
  }
  bool close_printer(platform::PrinterHandle) override {
    calls.push_back("ClosePrinter");
    return false;  // a failure that must change nothing
  }
  platform::DeviceContext create_dc(const char16_t* driver_name, const char16_t* device,
                                    const platform::DeviceMode* mode) override {
    calls.push_back("CreateDCW");
    driver = driver_name;
    names.emplace_back(device);
    if (mode != nullptr) dc_mode = *mode;
    return dc_result;
  }
  int start_doc(platform::DeviceContext, const platform::DocInfo& info) override {
    calls.push_back("StartDocW");
    doc_info = info;
    if (info.lpszDocName != nullptr) doc_name = info.lpszDocName;
    return start_doc_result;
  }
  int start_page(platform::DeviceContext) override {
    calls.push_back("StartPage");
    return start_page_result;
  }
  int get_device_caps(platform::DeviceContext, int index) override {
    // HORZRES and VERTRES are logged by name and answered with horz_res and vert_res; any other
    // index is logged by number and answered with 0.
    calls.push_back(index == platform::kHorzRes   ? "GetDeviceCaps(HORZRES)"
                    : index == platform::kVertRes ? "GetDeviceCaps(VERTRES)"
                                                  : "GetDeviceCaps(" + std::to_string(index) + ")");
    return index == platform::kHorzRes ? horz_res : index == platform::kVertRes ? vert_res : 0;
  }
  int stretch_dib_bits(platform::DeviceContext, int x_dest, int y_dest, int dest_width,
                       int dest_height, int x_src, int y_src, int src_width, int src_height,
                       const void* bits, const platform::BitmapInfo& info, std::uint32_t usage,
                       std::uint32_t rop) override {
    calls.push_back("StretchDIBits");
    Stretch s{x_dest, y_dest, dest_width, dest_height, x_src, y_src, src_width, src_height,
              info, usage, rop, {}};
    const auto* bytes = static_cast<const std::uint8_t*>(bits);
    // Four bytes are copied per source pixel, so `bits` must hold src_width * src_height * 4
    // bytes: for 406 by 203 that is 82,418 pixels, or 329,672 bytes. Only the last call is kept.
    s.pixels.assign(bytes, bytes + static_cast<std::size_t>(src_width) * src_height * 4);
    stretch = std::move(s);
    return stretch_result;
  }
  int end_page(platform::DeviceContext) override {
    calls.push_back("EndPage");
    return end_page_result;
  }
  int end_doc(platform::DeviceContext) override {
    calls.push_back("EndDoc");
    return end_doc_result;
  }
  int abort_doc(platform::DeviceContext) override {
    calls.push_back("AbortDoc");
    return 1;
  }
  bool delete_dc(platform::DeviceContext) override {
    calls.push_back("DeleteDC");
    return true;
  }
  std::uint32_t last_error() const override { return error_code; }
  std::optional<std::string> error_message(std::uint32_t code) const override {
    // Text is given only for the code last_error reports; any other code gets no message, even
    // when error_text is set.
    return code == error_code ? error_text : std::nullopt;
  }
};

}  // namespace quorvane::testing
