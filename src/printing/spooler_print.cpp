#include "printing/spooler_print.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "base/utf8_utf16.h"
#include "label/label_file.h"
#include "label/numeric.h"
#include "printing/printer_name.h"

// Operating-system independent: everything goes through the spooler interface, in the order the
// spooler expects, and every handle is released on every path.

namespace quorvane {
namespace {

using platform::DeviceContext;
using platform::DeviceMode;
using platform::PrinterHandle;
using platform::Spooler;

constexpr std::string_view kPageStartFailed = "Unable to start a Windows print page";
constexpr std::string_view kPageFailed = "Windows could not render or finish the label page";
// What the spooler says of ERROR_INVALID_PRINTER_NAME, the same on every system.
constexpr std::string_view kInvalidPrinterName = "The printer name is invalid. (0x80070709)";
// RPC_S_CALL_FAILED: the print server took the call and never answered it.
constexpr std::uint32_t kErrorCallFailed = 1726;

// The system's text for the latest error and its code as an HRESULT: "text (0x80070709)", or the
// code alone when the system has no text for it.
std::string last_error_description(const Spooler& spooler) {
  std::uint32_t code = spooler.last_error();
  std::uint32_t hresult = code == 0 || (code & 0x80000000U) != 0
                              ? code
                              : (code & 0xFFFFU) | 0x00070000U | 0x80000000U;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", hresult);
  std::string text = spooler.error_message(code).value_or("");
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) {
    text.pop_back();
  }
  if (text.empty()) return hex;
  return text + " (" + hex + ")";
}

// A step that the print server left unanswered says so rather than naming the step: the label
// may not be where the step's own text would put the fault.
std::string step_failure(const Spooler& spooler, std::string_view step_text) {
  if (spooler.last_error() == kErrorCallFailed) return last_error_description(spooler);
  return std::string(step_text);
}

// Tenths of a millimetre for a length in inches: single precision, rounded half away from zero,
// saturated to 16 bits, NaN as 0.
std::int16_t tenths_of_mm(float inches) {
  return label_math::saturate<std::int16_t>(label_math::round_half_away(inches * 254.0F));
}

class PrinterGuard {
 public:
  PrinterGuard(Spooler& spooler, PrinterHandle handle) : spooler_(spooler), handle_(handle) {}
  ~PrinterGuard() { close(); }
  PrinterGuard(const PrinterGuard&) = delete;
  PrinterGuard& operator=(const PrinterGuard&) = delete;
  // A failure to close changes nothing for the print.
  void close() {
    if (handle_ != 0) (void)spooler_.close_printer(std::exchange(handle_, 0));
  }

 private:
  Spooler& spooler_;
  PrinterHandle handle_;
};

class DeviceContextGuard {
 public:
  DeviceContextGuard(Spooler& spooler, DeviceContext dc) : spooler_(spooler), dc_(dc) {}
  ~DeviceContextGuard() { (void)spooler_.delete_dc(dc_); }
  DeviceContextGuard(const DeviceContextGuard&) = delete;
  DeviceContextGuard& operator=(const DeviceContextGuard&) = delete;

 private:
  Spooler& spooler_;
  DeviceContext dc_;
};

int to_int(std::uint32_t value) {
  return value > 0x7FFFFFFFU ? 0x7FFFFFFF : static_cast<int>(value);
}

}  // namespace

std::expected<std::string, std::string> print_spooler_label(
    const std::filesystem::path& label_file, std::string_view printer_name, float paper_width_in,
    float paper_height_in, Spooler& spooler) {
  // The spooler takes UTF-16 texts ending with a NUL, which c_str() provides.
  const std::u16string driver = u"WINSPOOL";
  const std::u16string device = utf16_from_utf8_lossy(printer_name);
  const std::u16string document = u"Quorvane";

  auto image = read_png_file_rgba(label_file);
  if (!image) return std::unexpected(image.error());
  std::vector<std::uint8_t> pixels = std::move(image->pixels);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);

  // The spooler would see the name only up to a NUL, and so open another printer; no printer
  // has a name with a control character, so the spooler's answer for an unknown name is given.
  if (!is_reachable_printer_name(printer_name)) {
    return std::unexpected("OpenPrinterW failed: " + std::string(kInvalidPrinterName));
  }
  PrinterHandle handle = 0;
  if (!spooler.open_printer(device.c_str(), &handle)) {
    return std::unexpected("OpenPrinterW failed: " + last_error_description(spooler));
  }
  PrinterGuard printer(spooler, handle);

  std::int32_t size = spooler.document_properties(handle, device.c_str(), nullptr, nullptr, 0);
  if (size < 1) return std::unexpected("The printer driver did not provide its paper settings");

  // Zero-filled and 8-byte aligned; never smaller than the record itself, whatever the driver
  // claims, so that the edits below stay inside the buffer.
  std::size_t bytes = (static_cast<std::size_t>(size) + 7) / 8 * 8;
  if (bytes < sizeof(DeviceMode)) bytes = (sizeof(DeviceMode) + 7) / 8 * 8;
  std::vector<std::uint64_t> buffer(bytes / 8, 0);
  auto* mode = ::new (static_cast<void*>(buffer.data())) DeviceMode{};

  if (spooler.document_properties(handle, device.c_str(), mode, nullptr, platform::kDmOutBuffer) !=
      platform::kIdOk) {
    return std::unexpected("Unable to read the printer's paper settings");
  }

  // The custom size replaces the driver's paper size; every other field the driver set stays.
  constexpr std::uint32_t kEditedFields = platform::kDmOrientation | platform::kDmPaperLength |
                                          platform::kDmPaperWidth | platform::kDmCopies;
  static_assert(kEditedFields == 0x10D);
  mode->dmFields = (mode->dmFields & ~platform::kDmPaperSize) | kEditedFields;
  mode->dmOrientation = platform::kDmOrientPortrait;
  mode->dmPaperSize = 0;
  mode->dmPaperWidth = tenths_of_mm(paper_width_in);
  mode->dmPaperLength = tenths_of_mm(paper_height_in);
  mode->dmCopies = 1;

  std::int32_t accepted = spooler.document_properties(handle, device.c_str(), mode, mode,
                                                      platform::kDmInBuffer | platform::kDmOutBuffer);
  printer.close();
  if (accepted != platform::kIdOk) {
    return std::unexpected("The printer driver rejected the custom label size");
  }

  DeviceContext dc = spooler.create_dc(driver.c_str(), device.c_str(), mode);
  if (dc == 0 || dc == platform::kInvalidDeviceContext) {
    return std::unexpected("CreateDCW failed; verify that the printer driver is installed");
  }
  DeviceContextGuard context(spooler, dc);

  platform::DocInfo info{};
  info.cbSize = sizeof(platform::DocInfo);
  info.lpszDocName = document.c_str();
  int job_id = spooler.start_doc(dc, info);
  if (job_id <= 0) return std::unexpected(step_failure(spooler, kPageStartFailed));

  if (spooler.start_page(dc) <= 0) {
    (void)spooler.abort_doc(dc);
    return std::unexpected(std::string(kPageStartFailed));
  }

  int width = spooler.get_device_caps(dc, platform::kHorzRes);
  int height = spooler.get_device_caps(dc, platform::kVertRes);

  platform::BitmapInfo bitmap{};
  bitmap.bmiHeader.biSize = sizeof(platform::BitmapInfoHeader);
  bitmap.bmiHeader.biWidth = to_int(image->width);
  bitmap.bmiHeader.biHeight = -to_int(image->height);
  bitmap.bmiHeader.biPlanes = 1;
  bitmap.bmiHeader.biBitCount = 32;
  bitmap.bmiHeader.biCompression = platform::kBiRgb;

  if (spooler.stretch_dib_bits(dc, 0, 0, width, height, 0, 0, to_int(image->width),
                               to_int(image->height), pixels.data(), bitmap,
                               platform::kDibRgbColors, platform::kSrcCopy) <= 0) {
    (void)spooler.abort_doc(dc);
    return std::unexpected(std::string(kPageFailed));
  }
  if (spooler.end_page(dc) <= 0) {
    std::string failure = step_failure(spooler, kPageFailed);
    (void)spooler.abort_doc(dc);
    return std::unexpected(std::move(failure));
  }
  // After EndDoc the job belongs to the spooler, whatever EndDoc answered.
  if (spooler.end_doc(dc) <= 0) {
    return std::unexpected("Windows could not confirm print submission");
  }
  return "Windows spooler: " + std::string(printer_name) + "; job " + std::to_string(job_id);
}

}  // namespace quorvane
