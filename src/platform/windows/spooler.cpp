#include "platform/spooler.h"

#include <windows.h>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

// The spooler and GDI calls come with the next part of the Windows build; until then no
// printer can be opened, and the print path fails at its first step with the system's text.
class UnsupportedSpooler final : public Spooler {
 public:
  bool open_printer(const char16_t*, PrinterHandle*) override { return false; }
  std::int32_t document_properties(PrinterHandle, const char16_t*, DeviceMode*, const DeviceMode*,
                                   std::uint32_t) override {
    return -1;
  }
  bool close_printer(PrinterHandle) override { return false; }
  DeviceContext create_dc(const char16_t*, const char16_t*, const DeviceMode*) override { return 0; }
  int start_doc(DeviceContext, const DocInfo&) override { return 0; }
  int start_page(DeviceContext) override { return 0; }
  int get_device_caps(DeviceContext, int) override { return 0; }
  int stretch_dib_bits(DeviceContext, int, int, int, int, int, int, int, int, const void*,
                       const BitmapInfo&, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  int end_page(DeviceContext) override { return 0; }
  int end_doc(DeviceContext) override { return 0; }
  int abort_doc(DeviceContext) override { return 0; }
  bool delete_dc(DeviceContext) override { return false; }
  [[nodiscard]] std::uint32_t last_error() const override { return ERROR_CALL_NOT_IMPLEMENTED; }
  [[nodiscard]] std::optional<std::string> error_message(std::uint32_t code) const override {
    std::string text = os_error_text(static_cast<int>(code));
    // The system's message alone, without the code that os_error_text adds.
    const std::size_t tail = text.rfind(" (os error ");
    if (tail == std::string::npos || tail == 0) return std::nullopt;
    text.resize(tail);
    return text;
  }
};

}  // namespace

std::unique_ptr<Spooler> system_spooler() { return std::make_unique<UnsupportedSpooler>(); }

}  // namespace quorvane::platform
