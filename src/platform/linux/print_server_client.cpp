/*
 * Puts the print-server module behind the Spooler interface and the printer query. PrintServer
 * loads the module, calls its entry function and keeps the module loaded beside a copy of the
 * function table it returned. ModuleSpooler makes the module's spooler on the first call that
 * needs one, taking the load that prepare() started on another thread or loading right then, and
 * forwards every call to it. Until a load succeeds, each call returns its failure value, and
 * last_error and error_message report the load's text under ERROR_MOD_NOT_FOUND. The printer query
 * loads the module afresh on each call.
 */
#include "platform/linux/print_server_client.h"

#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/linux/print_server_module.h"
#include "platform/program_module.h"

namespace quorvane::platform {
namespace {

// ERROR_MOD_NOT_FOUND, so that the spooler path words the failure as for any other call.
constexpr std::uint32_t kErrorModuleNotFound = 126;

// The module's functions for as long as this object lives.
class PrintServer {
 public:
  // A null table, or one lacking either function, fails with its own text, so any PrintServer that
  // is returned can call both functions.
  [[nodiscard]] static std::expected<PrintServer, std::string> load() {
    auto module = ProgramModule::load(kPrintServerModule);
    if (!module) return std::unexpected(module.error());
    auto entry = module->entry<PrintServerEntry>(kPrintServerEntry);
    if (!entry) return std::unexpected(entry.error());
    const PrintServerFunctions* functions = (*entry)();
    if (functions == nullptr || functions->make_spooler == nullptr ||
        functions->printer_query == nullptr) {
      return std::unexpected("the module " + std::string(kPrintServerModule) +
                             " offers no print server");
    }
    // The copied table still points into the module's code, which is why the module is moved in
    // with it and lives exactly as long.
    return PrintServer(std::move(*module), *functions);
  }

  [[nodiscard]] const PrintServerFunctions& functions() const { return functions_; }

 private:
  PrintServer(ProgramModule module, const PrintServerFunctions& functions)
      : module_(std::move(module)), functions_(functions) {}
  ProgramModule module_;
  PrintServerFunctions functions_;
};

class ModuleSpooler final : public Spooler {
 public:
  // Loads the module on a thread of its own, which the first call then waits for. Without a
  // thread the first call loads it, as it does when nothing was prepared.
  void prepare() override {
    // A second prepare(), or one after the spooler exists, starts nothing. If std::async cannot
    // start a thread it throws std::system_error, pending_ stays invalid, and get() loads on the
    // calling thread instead.
    if (spooler_ || pending_.valid()) return;
    try {
      pending_ = std::async(std::launch::async, &PrintServer::load);
    } catch (const std::system_error&) {
    }
  }

  // Every forwarding method follows this pattern: get() may load the module, and without a spooler
  // the method returns false, 0 or -1, as a spooler that could not be reached would.
  bool open_printer(const char16_t* printer_name, PrinterHandle* handle) override {
    Spooler* spooler = get();
    return spooler != nullptr && spooler->open_printer(printer_name, handle);
  }
  // Its failure value is -1, not 0 as for the device-context calls.
  std::int32_t document_properties(PrinterHandle printer, const char16_t* device_name,
                                   DeviceMode* output, const DeviceMode* input,
                                   std::uint32_t mode) override {
    Spooler* spooler = get();
    return spooler != nullptr
               ? spooler->document_properties(printer, device_name, output, input, mode)
               : -1;
  }
  bool close_printer(PrinterHandle printer) override {
    Spooler* spooler = get();
    return spooler != nullptr && spooler->close_printer(printer);
  }
  DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                          const DeviceMode* mode) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->create_dc(driver, device, mode) : 0;
  }
  int start_doc(DeviceContext dc, const DocInfo& info) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->start_doc(dc, info) : 0;
  }
  int start_page(DeviceContext dc) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->start_page(dc) : 0;
  }
  int get_device_caps(DeviceContext dc, int index) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->get_device_caps(dc, index) : 0;
  }
  int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                       int x_src, int y_src, int src_width, int src_height, const void* bits,
                       const BitmapInfo& info, std::uint32_t usage, std::uint32_t rop) override {
    Spooler* spooler = get();
    return spooler != nullptr
               ? spooler->stretch_dib_bits(dc, x_dest, y_dest, dest_width, dest_height, x_src,
                                           y_src, src_width, src_height, bits, info, usage, rop)
               : 0;
  }
  int end_page(DeviceContext dc) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->end_page(dc) : 0;
  }
  int end_doc(DeviceContext dc) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->end_doc(dc) : 0;
  }
  int abort_doc(DeviceContext dc) override {
    Spooler* spooler = get();
    return spooler != nullptr ? spooler->abort_doc(dc) : 0;
  }
  bool delete_dc(DeviceContext dc) override {
    Spooler* spooler = get();
    return spooler != nullptr && spooler->delete_dc(dc);
  }

  // Being const, it never starts a load: before any attempt it reports 0, and after a failed one
  // ERROR_MOD_NOT_FOUND.
  std::uint32_t last_error() const override {
    if (spooler_) return spooler_->last_error();
    return load_error_ ? kErrorModuleNotFound : 0;
  }
  std::optional<std::string> error_message(std::uint32_t code) const override {
    if (spooler_) return spooler_->error_message(code);
    // The load error's text answers only the module-not-found code; any other code gets nothing
    // while no spooler exists.
    if (load_error_ && code == kErrorModuleNotFound) return load_error_;
    return std::nullopt;
  }

 private:
  // The module's spooler; a failed load is tried again at the next call.
  Spooler* get() {
    if (spooler_) return spooler_.get();
    // future::get() consumes the prepared result, leaving pending_ invalid, so when that load
    // fails the next call loads again on its own thread.
    auto server = pending_.valid() ? pending_.get() : PrintServer::load();
    if (!server) {
      // Kept for last_error and error_message; cleared on the next successful load.
      load_error_ = server.error();
      return nullptr;
    }
    load_error_.reset();
    // The server is stored before make_spooler runs, so the module that holds the spooler's code
    // stays loaded for as long as the spooler does.
    server_.emplace(std::move(*server));
    spooler_ = server_->functions().make_spooler();
    return spooler_.get();
  }

  // Declared before the spooler, so that the spooler goes first.
  std::optional<PrintServer> server_;
  std::unique_ptr<Spooler> spooler_;
  // The text of the most recent failed load; empty before any attempt and after a success.
  std::optional<std::string> load_error_;
  // A load started by prepare(); declared last, so that a load still running is waited for
  // before anything else goes.
  std::future<std::expected<PrintServer, std::string>> pending_;
};

}  // namespace

// Nothing is loaded here; the module comes in with prepare() or the first call.
std::unique_ptr<Spooler> print_server_module_spooler() { return std::make_unique<ModuleSpooler>(); }

ProcessOutput print_server_module_printer_query() {
  auto server = PrintServer::load();
  if (!server) {
    // The reason gets a trailing line feed, as a failing query writes it to standard error.
    return ProcessOutput{.exit_code = 1, .standard_output = {}, .standard_error = server.error() + "\n"};
  }
  return server->functions().printer_query();
}

}  // namespace quorvane::platform
