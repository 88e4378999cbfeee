#include "platform/windows/system_print_services.h"

#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "base/windows/wide_text.h"

// The spooler interface on the system's own print spooler (winspool) and GDI. Every call is the
// Win32 call of the same name with the interface's types in place of the system's, which share
// their binary layout; a failed call keeps the thread's error code for last_error().
//
// winspool.drv is loaded when the first printer is opened rather than imported: its own imports
// bring the common controls, whose start needs a desktop, and under Wine a program that starts
// the desktop waits seconds for it. Only a print pays that, not every start of the program.

namespace quorvane::platform {
namespace {

// The interface's records are the system's, member for member.
static_assert(sizeof(DeviceMode) == sizeof(DEVMODEW));
static_assert(alignof(DeviceMode) == alignof(DEVMODEW));
static_assert(offsetof(DeviceMode, dmSize) == offsetof(DEVMODEW, dmSize));
static_assert(offsetof(DeviceMode, dmDriverExtra) == offsetof(DEVMODEW, dmDriverExtra));
static_assert(offsetof(DeviceMode, dmFields) == offsetof(DEVMODEW, dmFields));
static_assert(offsetof(DeviceMode, dmOrientation) == offsetof(DEVMODEW, dmOrientation));
static_assert(offsetof(DeviceMode, dmPaperSize) == offsetof(DEVMODEW, dmPaperSize));
static_assert(offsetof(DeviceMode, dmPaperLength) == offsetof(DEVMODEW, dmPaperLength));
static_assert(offsetof(DeviceMode, dmPaperWidth) == offsetof(DEVMODEW, dmPaperWidth));
static_assert(offsetof(DeviceMode, dmCopies) == offsetof(DEVMODEW, dmCopies));
static_assert(offsetof(DeviceMode, dmFormName) == offsetof(DEVMODEW, dmFormName));
static_assert(offsetof(DeviceMode, dmLogPixels) == offsetof(DEVMODEW, dmLogPixels));
static_assert(offsetof(DeviceMode, dmNup) == offsetof(DEVMODEW, dmNup));
static_assert(offsetof(DeviceMode, dmPanningHeight) == offsetof(DEVMODEW, dmPanningHeight));

static_assert(sizeof(DocInfo) == sizeof(DOCINFOW));
static_assert(offsetof(DocInfo, lpszDocName) == offsetof(DOCINFOW, lpszDocName));
static_assert(offsetof(DocInfo, fwType) == offsetof(DOCINFOW, fwType));

static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(offsetof(BitmapInfoHeader, biHeight) == offsetof(BITMAPINFOHEADER, biHeight));
static_assert(offsetof(BitmapInfoHeader, biCompression) ==
              offsetof(BITMAPINFOHEADER, biCompression));
static_assert(offsetof(BitmapInfoHeader, biClrImportant) ==
              offsetof(BITMAPINFOHEADER, biClrImportant));
static_assert(sizeof(RgbQuad) == sizeof(RGBQUAD));
static_assert(sizeof(BitmapInfo) == sizeof(BITMAPINFO));
static_assert(offsetof(BitmapInfo, bmiColors) == offsetof(BITMAPINFO, bmiColors));

static_assert(sizeof(char16_t) == sizeof(wchar_t));
static_assert(sizeof(PrinterHandle) == sizeof(HANDLE) && sizeof(DeviceContext) == sizeof(HDC));

static_assert(kDmOutBuffer == DM_OUT_BUFFER && kDmInBuffer == DM_IN_BUFFER && kIdOk == IDOK);
static_assert(kDmOrientation == DM_ORIENTATION && kDmPaperSize == DM_PAPERSIZE &&
              kDmPaperLength == DM_PAPERLENGTH && kDmPaperWidth == DM_PAPERWIDTH &&
              kDmCopies == DM_COPIES && kDmPrintQuality == DM_PRINTQUALITY &&
              kDmYResolution == DM_YRESOLUTION);
static_assert(kHorzRes == HORZRES && kVertRes == VERTRES && kLogPixelsX == LOGPIXELSX &&
              kLogPixelsY == LOGPIXELSY);
static_assert(kBiRgb == BI_RGB && kDibRgbColors == DIB_RGB_COLORS && kSrcCopy == SRCCOPY);

// The spooler's texts are read only, though some of its declarations ask for writable ones.
LPWSTR wide(const char16_t* text) {
  return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text));
}
LPCWSTR const_wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

HANDLE printer_of(PrinterHandle printer) { return reinterpret_cast<HANDLE>(printer); }
HDC dc_of(DeviceContext dc) { return reinterpret_cast<HDC>(dc); }

// The settings travel as they are, the driver's private data behind the public record included.
DEVMODEW* devmode_of(DeviceMode* mode) { return reinterpret_cast<DEVMODEW*>(mode); }
DEVMODEW* devmode_of(const DeviceMode* mode) {
  return const_cast<DEVMODEW*>(reinterpret_cast<const DEVMODEW*>(mode));
}

// The three printer calls of winspool.drv, or why they could not be had.
struct PrinterCalls {
  decltype(&::OpenPrinterW) open_printer = nullptr;
  decltype(&::DocumentPropertiesW) document_properties = nullptr;
  decltype(&::ClosePrinter) close_printer = nullptr;
  DWORD load_error = ERROR_SUCCESS;
};

template <typename Function>
Function find_call(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

PrinterCalls load_printer_calls() {
  PrinterCalls calls;
  HMODULE module = ::LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    calls.load_error = ::GetLastError();
    return calls;
  }
  // The module stays loaded for the rest of the process, as an import would.
  calls.open_printer = find_call<decltype(calls.open_printer)>(module, "OpenPrinterW");
  calls.document_properties =
      find_call<decltype(calls.document_properties)>(module, "DocumentPropertiesW");
  calls.close_printer = find_call<decltype(calls.close_printer)>(module, "ClosePrinter");
  if (calls.open_printer == nullptr || calls.document_properties == nullptr ||
      calls.close_printer == nullptr) {
    calls.load_error = ERROR_PROC_NOT_FOUND;
  }
  return calls;
}

const PrinterCalls& printer_calls() {
  static const PrinterCalls calls = load_printer_calls();
  return calls;
}

class Win32Spooler final : public Spooler {
 public:
  bool open_printer(const char16_t* printer_name, PrinterHandle* handle) override {
    if (handle == nullptr) return fail(ERROR_INVALID_PARAMETER);
    *handle = 0;
    const PrinterCalls& calls = printer_calls();
    if (calls.load_error != ERROR_SUCCESS) return fail(calls.load_error);
    HANDLE opened = nullptr;
    const BOOL ok = calls.open_printer(wide(printer_name), &opened, nullptr);
    if (!ok) {
      record_error();
      return false;
    }
    *handle = reinterpret_cast<PrinterHandle>(opened);
    return true;
  }

  std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name,
                                   DeviceMode* output, const DeviceMode* input,
                                   std::uint32_t mode) override {
    const PrinterCalls& calls = printer_calls();
    if (calls.load_error != ERROR_SUCCESS) {
      fail(calls.load_error);
      return -1;
    }
    const LONG result = calls.document_properties(nullptr, printer_of(printer), wide(device_name),
                                                  devmode_of(output), devmode_of(input), mode);
    // Asked for the size, any positive answer is one; asked to fill a buffer, only IDOK is.
    const bool failed = mode == 0 ? result < 1 : result != IDOK;
    if (failed) record_error();
    return result;
  }

  bool close_printer(PrinterHandle printer) override {
    const PrinterCalls& calls = printer_calls();
    if (calls.load_error != ERROR_SUCCESS) return fail(calls.load_error);
    return succeeded(calls.close_printer(printer_of(printer)) != FALSE);
  }

  DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                          const DeviceMode* mode) override {
    HDC dc = ::CreateDCW(const_wide(driver), const_wide(device), nullptr, devmode_of(mode));
    if (dc == nullptr) record_error();
    return reinterpret_cast<DeviceContext>(dc);
  }

  int start_doc(DeviceContext dc, const DocInfo& info) override {
    DOCINFOW doc{};
    doc.cbSize = info.cbSize;
    doc.lpszDocName = const_wide(info.lpszDocName);
    doc.lpszOutput = const_wide(info.lpszOutput);
    doc.lpszDatatype = const_wide(info.lpszDatatype);
    doc.fwType = info.fwType;
    return counted(::StartDocW(dc_of(dc), &doc));
  }

  int start_page(DeviceContext dc) override { return counted(::StartPage(dc_of(dc))); }

  int get_device_caps(DeviceContext dc, int index) override {
    return ::GetDeviceCaps(dc_of(dc), index);
  }

  int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                       int x_src, int y_src, int src_width, int src_height, const void* bits,
                       const BitmapInfo& info, std::uint32_t usage, std::uint32_t rop) override {
    return counted(::StretchDIBits(dc_of(dc), x_dest, y_dest, dest_width, dest_height, x_src,
                                   y_src, src_width, src_height, bits,
                                   reinterpret_cast<const BITMAPINFO*>(&info), usage, rop));
  }

  int end_page(DeviceContext dc) override { return counted(::EndPage(dc_of(dc))); }
  int end_doc(DeviceContext dc) override { return counted(::EndDoc(dc_of(dc))); }
  int abort_doc(DeviceContext dc) override { return counted(::AbortDoc(dc_of(dc))); }

  bool delete_dc(DeviceContext dc) override { return succeeded(::DeleteDC(dc_of(dc)) != FALSE); }

  [[nodiscard]] std::uint32_t last_error() const override { return last_error_; }

  [[nodiscard]] std::optional<std::string> error_message(std::uint32_t code) const override {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::optional<std::string> text;
    if (length > 0) text = utf8_from_wide_lossy(std::wstring_view(message, length));
    if (message != nullptr) ::LocalFree(message);
    return text;
  }

 private:
  // Taken at once after the failed call, before anything else can change it.
  void record_error() { last_error_ = ::GetLastError(); }

  bool fail(DWORD code) {
    last_error_ = code;
    return false;
  }

  bool succeeded(bool ok) {
    if (!ok) record_error();
    return ok;
  }

  // Results that count pages, scan lines or jobs fail at 0 or below.
  int counted(int result) {
    if (result <= 0) record_error();
    return result;
  }

  std::uint32_t last_error_ = ERROR_SUCCESS;
};

}  // namespace

std::unique_ptr<Spooler> system_spooler() { return std::make_unique<Win32Spooler>(); }

}  // namespace quorvane::platform
