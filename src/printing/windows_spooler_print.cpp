#include "printing/windows_spooler_print.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "label/label_file.h"
#include "label/numeric.h"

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
// RPC_S_CALL_FAILED: the print server took the call and never answered it.
constexpr std::uint32_t kErrorCallFailed = 1726;

// UTF-16 with a terminating NUL; bytes that are not UTF-8 become U+FFFD.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    char32_t c = 0xFFFD;
    std::size_t length = 1;
    if (lead < 0x80) {
      c = lead;
    } else {
      std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
      if (need != 0 && lead < 0xF5 && i + need <= text.size()) {
        char32_t value = lead & (0xFF >> (need + 1));
        bool valid = true;
        for (std::size_t k = 1; k < need; ++k) {
          auto byte = static_cast<unsigned char>(text[i + k]);
          if ((byte & 0xC0) != 0x80) {
            valid = false;
            break;
          }
          value = (value << 6) | (byte & 0x3F);
        }
        bool overlong = (need == 3 && value < 0x800) || (need == 4 && value < 0x10000);
        bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (valid && !overlong && !surrogate && value <= 0x10FFFF) {
          c = value;
          length = need;
        }
      }
    }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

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

std::expected<std::string, std::string> print_windows_label(
    const std::filesystem::path& label_file, std::string_view printer_name, float paper_width_in,
    float paper_height_in, Spooler& spooler) {
  const std::u16string driver = to_utf16("WINSPOOL");
  const std::u16string device = to_utf16(printer_name);
  const std::u16string document = to_utf16("Quorvane");

  auto image = read_png_file_rgba(label_file);
  if (!image) return std::unexpected(image.error());
  std::vector<std::uint8_t> pixels = std::move(image->pixels);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);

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

  mode->dmFields = (mode->dmFields & ~0x10FU) | 0x10DU;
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
