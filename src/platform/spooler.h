#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::platform {

// A print spooler with a graphics device interface, call for call as the label printing path
// uses one: find a printer, read and edit its driver's settings, open a device context on it,
// then one document with pages drawn from device-independent bitmaps. Results follow the
// system's conventions: handles are 0 (and a device context possibly kInvalidDeviceContext) on
// failure, counts and job identifiers are 0 or less on failure. last_error() tells why the
// latest call failed.

using PrinterHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;
inline constexpr DeviceContext kInvalidDeviceContext = ~std::uintptr_t{0};

// document_properties modes and results.
inline constexpr std::uint32_t kDmOutBuffer = 2;
inline constexpr std::uint32_t kDmInBuffer = 8;
inline constexpr std::int32_t kIdOk = 1;

// Flags of DeviceMode::dmFields.
inline constexpr std::uint32_t kDmOrientation = 0x1;
inline constexpr std::uint32_t kDmPaperSize = 0x2;
inline constexpr std::uint32_t kDmPaperLength = 0x4;
inline constexpr std::uint32_t kDmPaperWidth = 0x8;
inline constexpr std::uint32_t kDmCopies = 0x100;
inline constexpr std::uint32_t kDmPrintQuality = 0x400;
inline constexpr std::uint32_t kDmYResolution = 0x2000;

inline constexpr std::int16_t kDmOrientPortrait = 1;
inline constexpr std::int16_t kDmOrientLandscape = 2;

// get_device_caps indexes.
inline constexpr int kHorzRes = 8;
inline constexpr int kVertRes = 10;
inline constexpr int kLogPixelsX = 88;
inline constexpr int kLogPixelsY = 90;

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kDibRgbColors = 0;
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// A printer driver's settings record, in the system's binary layout. A driver may keep private
// data behind it: document_properties reports the size of the whole, which is at least this
// record's.
struct DeviceMode {
  char16_t dmDeviceName[32];
  std::uint16_t dmSpecVersion;
  std::uint16_t dmDriverVersion;
  std::uint16_t dmSize;
  std::uint16_t dmDriverExtra;
  std::uint32_t dmFields;
  std::int16_t dmOrientation;
  std::int16_t dmPaperSize;
  std::int16_t dmPaperLength;  // tenths of a millimetre
  std::int16_t dmPaperWidth;   // tenths of a millimetre
  std::int16_t dmScale;
  std::int16_t dmCopies;
  std::int16_t dmDefaultSource;
  std::int16_t dmPrintQuality;
  std::int16_t dmColor;
  std::int16_t dmDuplex;
  std::int16_t dmYResolution;
  std::int16_t dmTTOption;
  std::int16_t dmCollate;
  char16_t dmFormName[32];
  std::uint16_t dmLogPixels;
  std::uint32_t dmBitsPerPel;
  std::uint32_t dmPelsWidth;
  std::uint32_t dmPelsHeight;
  std::uint32_t dmNup;
  std::uint32_t dmDisplayFrequency;
  std::uint32_t dmICMMethod;
  std::uint32_t dmICMIntent;
  std::uint32_t dmMediaType;
  std::uint32_t dmDitherType;
  std::uint32_t dmReserved1;
  std::uint32_t dmReserved2;
  std::uint32_t dmPanningWidth;
  std::uint32_t dmPanningHeight;
};
static_assert(sizeof(DeviceMode) == 220);
static_assert(offsetof(DeviceMode, dmFields) == 72);
static_assert(offsetof(DeviceMode, dmFormName) == 102);

struct DocInfo {
  int cbSize;
  const char16_t* lpszDocName;
  const char16_t* lpszOutput;
  const char16_t* lpszDatatype;
  std::uint32_t fwType;
};

struct BitmapInfoHeader {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;  // negative: rows from top to bottom
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  RgbQuad bmiColors[1];
};

// Every text is UTF-16 and ends with a NUL.
class Spooler {
 public:
  virtual ~Spooler() = default;

  // A print on this spooler is on its way: what its calls need may start loading now, so that
  // the first of them waits less. Nothing is asked of any printer, and nothing fails here.
  virtual void prepare() {}

  // Opens the named printer, with no defaults; false when it cannot be opened.
  virtual bool open_printer(const char16_t* printer_name, PrinterHandle* handle) = 0;
  // With mode 0 and no buffers, the size in bytes of the driver's settings; with kDmOutBuffer,
  // fills `output` (with kDmInBuffer too, from `input` merged into the driver's settings) and
  // returns kIdOk. Anything else on failure. `output` and `input` may be the same buffer.
  virtual std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name,
                                           DeviceMode* output, const DeviceMode* input,
                                           std::uint32_t mode) = 0;
  virtual bool close_printer(PrinterHandle printer) = 0;

  // A device context for printing on `device` with the given settings (none: the driver's).
  virtual DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                                  const DeviceMode* mode) = 0;
  // Starts a print job; returns its identifier.
  virtual int start_doc(DeviceContext dc, const DocInfo& info) = 0;
  virtual int start_page(DeviceContext dc) = 0;
  virtual int get_device_caps(DeviceContext dc, int index) = 0;
  // Draws the source rectangle of a bitmap scaled over the destination rectangle; returns the
  // number of scan lines drawn.
  virtual int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width,
                               int dest_height, int x_src, int y_src, int src_width,
                               int src_height, const void* bits, const BitmapInfo& info,
                               std::uint32_t usage, std::uint32_t rop) = 0;
  virtual int end_page(DeviceContext dc) = 0;
  virtual int end_doc(DeviceContext dc) = 0;
  virtual int abort_doc(DeviceContext dc) = 0;
  virtual bool delete_dc(DeviceContext dc) = 0;

  // The error code of the latest failed call, in the system's numbering.
  [[nodiscard]] virtual std::uint32_t last_error() const = 0;
  // The system's message for an error code, or none when it has no text for it.
  [[nodiscard]] virtual std::optional<std::string> error_message(std::uint32_t code) const = 0;
};

}  // namespace quorvane::platform
