#include <cups/cups.h>
#include <cups/pwg.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <expected>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8_utf16.h"
#include "platform/linux/answer_deadline.h"
#include "platform/linux/client_destinations.h"
#include "platform/linux/cups_connection.h"
#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/page_pixels.h"

// The spooler on CUPS. A device context is one page of the custom paper size at the printer's
// default resolution; the document is created at start_doc, the page goes out as a PNG document
// at end_page, and end_doc waits for the scheduler to accept it. Every call that asks the
// scheduler something does so over a connection of its own, closed before the call returns or,
// for a device context, when the context is deleted, and is bounded as a whole by the answer
// deadline: the requests are made here, each sent once on that connection, rather than by CUPS's
// helpers, which resend on new connections and search the network when a printer is not found.
// A device context made right after its printer's handle was closed takes what the handle found.

namespace quorvane::platform {
namespace {

// Error codes in the system numbering that callers of the spooler interface expect.
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorServerUnavailable = 1722;
constexpr std::uint32_t kErrorCallFailed = 1726;
constexpr std::uint32_t kErrorInvalidPrinterName = 1801;

constexpr int kFallbackDpi = 300;
// How long clearing up after a cut call may wait for the scheduler.
constexpr std::chrono::milliseconds kCleanupLimit(2000);
// Pages above this many pixels are refused rather than allocated.
constexpr std::uint64_t kMaxPagePixels = 64ULL * 1024 * 1024;

// A text of the interface ends with a NUL; a null pointer is the empty text.
std::string to_utf8(const char16_t* text) {
  return text == nullptr ? std::string() : utf8_from_utf16_lossy(text);
}

// Why no printer was found: the scheduler does not know the name, refused the question, or did
// not answer.
enum class LookupFailure { Unknown, Refused, Unanswered };

// What a print needs to know of a queue, all from one answer of the scheduler.
struct PrinterFacts {
  QueueAddress address;
  int dpi = kFallbackDpi;
  int default_width_tenths = 0;
  int default_length_tenths = 0;
};

int resolution_dpi(ipp_t* response) {
  ipp_attribute_t* attr = ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION);
  if (attr == nullptr) return kFallbackDpi;
  int yres = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int xres = ippGetResolution(attr, 0, &yres, &units);
  if (units == IPP_RES_PER_CM) xres = static_cast<int>(std::lround(xres * 2.54));
  return xres > 0 ? xres : kFallbackDpi;
}

// The default paper in hundredths of a millimetre: the default media collection's size, else
// the size that the default media's name describes.
std::optional<std::pair<int, int>> default_media_size(ipp_t* response) {
  if (ipp_attribute_t* col = ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
    if (ipp_attribute_t* size = ippFindAttribute(ippGetCollection(col, 0), "media-size",
                                                 IPP_TAG_BEGIN_COLLECTION)) {
      ipp_t* dimensions = ippGetCollection(size, 0);
      ipp_attribute_t* x = ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER);
      ipp_attribute_t* y = ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER);
      if (x != nullptr && y != nullptr) return std::pair(ippGetInteger(x, 0), ippGetInteger(y, 0));
    }
  }
  if (ipp_attribute_t* media = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
    if (const char* name = ippGetString(media, 0, nullptr)) {
      pwg_media_t* pwg = pwgMediaForPWG(name);
      if (pwg == nullptr) pwg = pwgMediaForLegacy(name);
      if (pwg == nullptr) pwg = pwgMediaForPPD(name);
      if (pwg != nullptr) return std::pair(pwg->width, pwg->length);
    }
  }
  return std::nullopt;
}

IppMessage queue_request(ipp_op_t operation, const QueueAddress& address) {
  IppMessage request(ippNewRequest(operation));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               address.uri.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// The printer "name" or "name/instance", as the printer list names destinations. An instance
// exists only where the client's options files define it; the scheduler answers for the queue.
// Asked on `http` alone: nothing here searches the network or opens a connection of its own.
std::expected<PrinterFacts, LookupFailure> find_printer(http_t* http, const std::string& name,
                                                        AnswerDeadline::Watch& watch) {
  const ClientDestination wanted = parse_destination(name);
  if (name.find('/') != std::string::npos) {
    if (wanted.name.empty() || wanted.instance.empty()) return std::unexpected(LookupFailure::Unknown);
    const ClientDestinations client = read_client_destinations();
    const bool defined = std::any_of(client.named.begin(), client.named.end(), [&](const auto& d) {
      return same_destination_text(d.name, wanted.name) &&
             same_destination_text(d.instance, wanted.instance);
    });
    if (!defined) return std::unexpected(LookupFailure::Unknown);
  }
  PrinterFacts facts;
  facts.address = queue_address(wanted.name);
  static const char* const kAttributes[] = {"printer-name", "printer-resolution-default",
                                            "media-default", "media-col-default"};
  IppMessage request = queue_request(IPP_OP_GET_PRINTER_ATTRIBUTES, facts.address);
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
  IppMessage response = exchange(http, std::move(request), facts.address.resource, watch);
  if (!response) return std::unexpected(LookupFailure::Unanswered);
  const ipp_status_t status = ippGetStatusCode(response.get());
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return std::unexpected(LookupFailure::Unknown);
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return std::unexpected(LookupFailure::Refused);
  facts.dpi = resolution_dpi(response.get());
  if (auto size = default_media_size(response.get())) {
    facts.default_width_tenths = size->first / 10;
    facts.default_length_tenths = size->second / 10;
  }
  return facts;
}

// "50.8" for 508 tenths of a millimetre, "40" for 400.
std::string millimetres(int tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

// Encoded once into a buffer of the largest size the page can take, and quickly: the document
// crosses a local connection once and is decoded at once, so a smaller file gains nothing.
std::vector<std::uint8_t> encode_png(const PagePixels& page, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = page.colour() ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  // Left unfilled: only the bytes written are touched.
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  if (!png_image_write_to_memory(&image, buffer.get(), &size, 0, page.data().data(), 0, nullptr)) {
    return {};
  }
  return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

struct OpenPrinter {
  std::string name;
  PrinterFacts facts;
};

struct Context {
  PrinterFacts facts;
  CupsConnection http;
  int width_tenths = 0;
  int length_tenths = 0;
  int copies = 1;
  int width = 0;
  int height = 0;
  int job_id = 0;
  bool in_page = false;
  bool document_open = false;  // the PNG is on its way, its answer not yet read
  bool page_sent = false;
  PagePixels page;
};

class CupsSpooler final : public Spooler {
 public:
  explicit CupsSpooler(std::chrono::milliseconds answer_timeout)
      : deadline_(answer_timeout), cleanup_deadline_(std::min(answer_timeout, kCleanupLimit)) {}
  ~CupsSpooler() override {
    while (!contexts_.empty()) delete_dc(contexts_.begin()->first);
  }

  bool open_printer(const char16_t* printer_name, PrinterHandle* handle) override {
    if (handle == nullptr) return fail(kErrorInvalidParameter, "invalid parameter");
    *handle = 0;
    just_closed_.reset();
    OpenPrinter printer;
    printer.name = to_utf8(printer_name);
    auto watch = deadline_.watch();
    CupsConnection http = connect(watch);
    if (!http) return false;
    auto facts = find_printer(http.get(), printer.name, watch);
    if (!facts) return fail_lookup(http.get(), facts.error(), watch);
    printer.facts = std::move(*facts);
    PrinterHandle id = next_handle();
    printers_.emplace(id, std::move(printer));
    *handle = id;
    return true;
  }

  std::int32_t document_properties(PrinterHandle handle, const char16_t* /*device_name*/,
                                   DeviceMode* output, const DeviceMode* input,
                                   std::uint32_t mode) override {
    auto it = printers_.find(handle);
    if (it == printers_.end()) return fail(kErrorInvalidHandle, "invalid handle"), -1;
    if (mode == 0) return static_cast<std::int32_t>(sizeof(DeviceMode));
    if ((mode & kDmOutBuffer) == 0 || output == nullptr) {
      return fail(kErrorInvalidParameter, "invalid parameter"), -1;
    }
    DeviceMode merged = driver_defaults(it->second.name, it->second.facts);
    if ((mode & kDmInBuffer) != 0) {
      if (input == nullptr) return fail(kErrorInvalidParameter, "invalid parameter"), -1;
      if (!merge(*input, merged)) {
        return fail(kErrorInvalidParameter, "the printer does not support these settings"), -1;
      }
    }
    std::memcpy(output, &merged, sizeof merged);
    return kIdOk;
  }

  bool close_printer(PrinterHandle handle) override {
    auto it = printers_.find(handle);
    if (it == printers_.end()) return fail(kErrorInvalidHandle, "invalid handle");
    just_closed_ = std::move(it->second);
    printers_.erase(it);
    return true;
  }

  DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                          const DeviceMode* mode) override {
    if (to_utf8(driver) != "WINSPOOL") return fail(kErrorInvalidParameter, "unknown driver"), 0;
    Context context;
    auto watch = deadline_.watch();
    // A connection of its own to the scheduler, which serves every queue it lists, so that a
    // document abandoned half-sent cannot disturb any other request.
    context.http = connect(watch);
    if (!context.http) return 0;
    const std::string name = to_utf8(device);
    std::optional<OpenPrinter> closed = std::exchange(just_closed_, std::nullopt);
    if (closed && closed->name == name) {
      context.facts = std::move(closed->facts);
    } else {
      auto facts = find_printer(context.http.get(), name, watch);
      if (!facts) return fail_lookup(context.http.get(), facts.error(), watch), 0;
      context.facts = std::move(*facts);
    }
    DeviceMode settings = driver_defaults(name, context.facts);
    if (mode != nullptr && !merge(*mode, settings)) {
      return fail(kErrorInvalidParameter, "the printer does not support these settings"), 0;
    }
    if (settings.dmPaperWidth <= 0 || settings.dmPaperLength <= 0) {
      return fail(kErrorInvalidParameter, "the printer reports no paper size"), 0;
    }
    context.width_tenths = settings.dmPaperWidth;
    context.length_tenths = settings.dmPaperLength;
    context.copies = std::max<int>(1, settings.dmCopies);
    const int dpi = context.facts.dpi;
    bool landscape = settings.dmOrientation == kDmOrientLandscape;
    double across = (landscape ? context.length_tenths : context.width_tenths) / 254.0;
    double down = (landscape ? context.width_tenths : context.length_tenths) / 254.0;
    context.width = std::max(1, static_cast<int>(std::lround(across * dpi)));
    context.height = std::max(1, static_cast<int>(std::lround(down * dpi)));
    if (static_cast<std::uint64_t>(context.width) * static_cast<std::uint64_t>(context.height) >
        kMaxPagePixels) {
      return fail(kErrorNotEnoughMemory, "the page is too large"), 0;
    }
    DeviceContext id = next_handle();
    contexts_.emplace(id, std::move(context));
    return id;
  }

  int start_doc(DeviceContext dc, const DocInfo& info) override {
    Context* context = find(dc);
    if (context == nullptr) return -1;
    if (context->job_id > 0) return fail(kErrorInvalidParameter, "a document is already open"), -1;
    const std::string title = to_utf8(info.lpszDocName);
    const std::string size = millimetres(context->width_tenths) + "x" +
                             millimetres(context->length_tenths) + "mm";
    const std::string media = "custom_" + size + "_" + size;
    IppMessage request = queue_request(IPP_OP_CREATE_JOB, context->facts.address);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 title.c_str());
    ippAddString(request.get(), IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, media.c_str());
    ippAddInteger(request.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", context->copies);
    auto watch = deadline_.watch();
    watch.follow(context->http.get());
    IppMessage response =
        exchange(context->http.get(), std::move(request), context->facts.address.resource, watch);
    ipp_attribute_t* id =
        response ? ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE ||
        id == nullptr || ippGetInteger(id, 0) <= 0) {
      fail_exchange(context->http.get(), watch);
      // The scheduler may have made the job before the answer was lost; it would wait for its
      // document for a quarter of an hour.
      if (!response) cancel_documentless_jobs(*context, title);
      return -1;
    }
    context->job_id = ippGetInteger(id, 0);
    return context->job_id;
  }

  int start_page(DeviceContext dc) override {
    Context* context = find(dc);
    if (context == nullptr) return -1;
    if (context->job_id <= 0 || context->in_page || context->page_sent) {
      return fail(kErrorInvalidParameter, "no document is open for a new page"), -1;
    }
    context->page = PagePixels(static_cast<std::size_t>(context->width),
                               static_cast<std::size_t>(context->height));
    context->in_page = true;
    return 1;
  }

  int get_device_caps(DeviceContext dc, int index) override {
    Context* context = find(dc);
    if (context == nullptr) return 0;
    switch (index) {
      case kHorzRes: return context->width;
      case kVertRes: return context->height;
      case kLogPixelsX:
      case kLogPixelsY: return context->facts.dpi;
      default: return 0;
    }
  }

  int stretch_dib_bits(DeviceContext dc, int x_dest, int y_dest, int dest_width, int dest_height,
                       int x_src, int y_src, int src_width, int src_height, const void* bits,
                       const BitmapInfo& info, std::uint32_t usage, std::uint32_t rop) override {
    Context* context = find(dc);
    if (context == nullptr) return 0;
    const BitmapInfoHeader& header = info.bmiHeader;
    bool supported = context->in_page && bits != nullptr && header.biSize == 40 &&
                     header.biPlanes == 1 && header.biBitCount == 32 &&
                     header.biCompression == kBiRgb && header.biWidth > 0 &&
                     header.biHeight != 0 && usage == kDibRgbColors && rop == kSrcCopy &&
                     dest_width > 0 && dest_height > 0 && src_width > 0 && src_height > 0;
    const std::int64_t image_width = header.biWidth;
    const std::int64_t image_height = header.biHeight < 0 ? -std::int64_t{header.biHeight}
                                                          : std::int64_t{header.biHeight};
    if (supported && (x_src < 0 || y_src < 0 || x_src + std::int64_t{src_width} > image_width ||
                      y_src + std::int64_t{src_height} > image_height)) {
      supported = false;
    }
    if (!supported) return fail(kErrorInvalidParameter, "unsupported bitmap or page"), 0;

    const auto* source = static_cast<const std::uint8_t*>(bits);
    const bool top_down = header.biHeight < 0;
    for (int dy = 0; dy < dest_height; ++dy) {
      std::int64_t py = std::int64_t{y_dest} + dy;
      if (py < 0 || py >= context->height) continue;
      std::int64_t sy = y_src + (std::int64_t{dy} * src_height) / dest_height;
      std::int64_t row = top_down ? sy : image_height - 1 - sy;
      const std::uint8_t* source_row = source + row * image_width * 4;
      for (int dx = 0; dx < dest_width; ++dx) {
        std::int64_t px = std::int64_t{x_dest} + dx;
        if (px < 0 || px >= context->width) continue;
        std::int64_t sx = x_src + (std::int64_t{dx} * src_width) / dest_width;
        const std::uint8_t* pixel = source_row + sx * 4;  // blue, green, red, unused
        context->page.set(static_cast<std::size_t>(px), static_cast<std::size_t>(py), pixel[2],
                          pixel[1], pixel[0]);
      }
    }
    return dest_height;
  }

  int end_page(DeviceContext dc) override {
    Context* context = find(dc);
    if (context == nullptr) return -1;
    if (!context->in_page) return fail(kErrorInvalidParameter, "no page is open"), -1;
    context->in_page = false;
    std::vector<std::uint8_t> png = encode_png(context->page, context->width, context->height);
    context->page = PagePixels();
    if (png.empty()) return fail(kErrorGenFailure, "the page could not be encoded"), -1;
    IppMessage request = queue_request(IPP_OP_SEND_DOCUMENT, context->facts.address);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", context->job_id);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                 "Quorvane");
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "image/png");
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "last-document", 1);
    auto watch = deadline_.watch();
    http_t* http = context->http.get();
    watch.follow(http);
    http_status_t status = cupsSendRequest(http, request.get(),
                                           context->facts.address.resource.c_str(),
                                           CUPS_LENGTH_VARIABLE);
    watch.follow(http);
    if (status != HTTP_STATUS_CONTINUE || watch.expired()) return fail_exchange(http, watch), -1;
    context->document_open = true;
    status = cupsWriteRequestData(http, reinterpret_cast<const char*>(png.data()), png.size());
    watch.follow(http);
    if (status != HTTP_STATUS_CONTINUE || watch.expired()) return fail_exchange(http, watch), -1;
    context->page_sent = true;
    return 1;
  }

  int end_doc(DeviceContext dc) override {
    Context* context = find(dc);
    if (context == nullptr) return -1;
    if (context->job_id <= 0 || !context->document_open) {
      return fail(kErrorInvalidParameter, "no page was sent"), -1;
    }
    context->document_open = false;
    auto watch = deadline_.watch();
    http_t* http = context->http.get();
    watch.follow(http);
    IppMessage response(cupsGetResponse(http, context->facts.address.resource.c_str()));
    watch.follow(http);
    context->job_id = 0;
    // Only the scheduler's answer to this document counts: when it never comes (the scheduler
    // died, restarted or stopped answering), CUPS hands back the status of the previous request.
    if (!response || watch.expired() || !exchange_answered(http) ||
        ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      return fail_exchange(http, watch), -1;
    }
    if (httpGetState(http) != HTTP_STATE_WAITING) httpFlush(http);
    return 1;
  }

  int abort_doc(DeviceContext dc) override {
    Context* context = find(dc);
    if (context == nullptr) return -1;
    if (context->job_id <= 0) return fail(kErrorInvalidParameter, "no document is open"), -1;
    return cancel(*context) ? 1 : -1;
  }

  bool delete_dc(DeviceContext dc) override {
    auto it = contexts_.find(dc);
    if (it == contexts_.end()) return fail(kErrorInvalidHandle, "invalid handle");
    // A document that was neither ended nor aborted is cancelled, as deleting its context does
    // on the system spooler.
    if (it->second.job_id > 0) (void)cancel(it->second);
    contexts_.erase(it);
    return true;
  }

  std::uint32_t last_error() const override { return last_error_; }

  std::optional<std::string> error_message(std::uint32_t code) const override {
    auto it = messages_.find(code);
    if (it == messages_.end()) return std::nullopt;
    return it->second;
  }

 private:
  PrinterHandle next_handle() { return ++handle_counter_; }

  Context* find(DeviceContext dc) {
    auto it = contexts_.find(dc);
    if (it == contexts_.end()) {
      fail(kErrorInvalidHandle, "invalid handle");
      return nullptr;
    }
    return &it->second;
  }

  bool fail(std::uint32_t code, std::string message) {
    last_error_ = code;
    messages_[code] = std::move(message);
    return false;
  }

  CupsConnection connect(AnswerDeadline::Watch& watch) {
    CupsConnection http = connect_print_server(watch);
    if (!http) fail(kErrorServerUnavailable, print_service_unreachable_text());
    return http;
  }

  // The latest request on `http` failed: the deadline, the connection or the scheduler's answer
  // says why.
  bool fail_exchange(http_t* http, const AnswerDeadline::Watch& watch) {
    if (watch.expired()) return fail(kErrorCallFailed, "The print server did not answer");
    if (!exchange_answered(http)) return fail(kErrorCallFailed, unanswered_exchange_text(http));
    ipp_status_t status = cupsLastError();
    const char* text = cupsLastErrorString();
    std::string message = text != nullptr && *text != '\0' ? text : ippErrorString(status);
    std::uint32_t code = kErrorGenFailure;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
      code = kErrorInvalidPrinterName;
    } else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
      code = kErrorServerUnavailable;
    }
    return fail(code, std::move(message));
  }

  bool fail_lookup(http_t* http, LookupFailure failure, const AnswerDeadline::Watch& watch) {
    if (failure == LookupFailure::Unknown) {
      return fail(kErrorInvalidPrinterName, "The printer or class does not exist.");
    }
    return fail_exchange(http, watch);
  }

  // Cancels the context's job within the short bound of clearing up, over a fresh connection: the
  // context's own may hold a document abandoned half-sent, or have been cut by the deadline.
  bool cancel(Context& context) {
    int job_id = context.job_id;
    context.job_id = 0;
    context.in_page = false;
    context.document_open = false;
    auto watch = cleanup_deadline_.watch();
    context.http = connect(watch);
    if (!context.http) return false;
    IppMessage request = queue_request(IPP_OP_CANCEL_JOB, context.facts.address);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    IppMessage response = exchange(context.http.get(), std::move(request),
                                   context.facts.address.resource, watch);
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
      return fail_exchange(context.http.get(), watch);
    }
    return true;
  }

  // Cancels the jobs of ours named `title` that wait on the queue without any document: what a
  // job creation whose answer was lost leaves behind. A fresh connection and a short bound of
  // its own, so that an unreachable scheduler keeps no one waiting; the error of the failed
  // call is kept.
  void cancel_documentless_jobs(const Context& context, const std::string& title) {
    AnswerDeadline::Watch watch = cleanup_deadline_.watch();
    CupsConnection http = connect_print_server(watch);
    if (!http) return;
    static const char* const kAttributes[] = {"job-id", "job-name", "number-of-documents"};
    IppMessage request = queue_request(IPP_OP_GET_JOBS, context.facts.address);
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    IppMessage jobs = exchange(http.get(), std::move(request), context.facts.address.resource, watch);
    if (!jobs) return;
    std::vector<int> documentless;
    int job_id = 0;
    bool named = false;
    int documents = 0;
    const auto take = [&] {
      if (job_id > 0 && named && documents == 0) documentless.push_back(job_id);
      job_id = 0;
      named = false;
      documents = 0;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(jobs.get()); attr != nullptr;
         attr = ippNextAttribute(jobs.get())) {
      const char* name = ippGetName(attr);
      if (name == nullptr) {
        take();  // the end of a job's group
        continue;
      }
      const std::string_view attribute = name;
      if (attribute == "job-id") {
        job_id = ippGetInteger(attr, 0);
      } else if (attribute == "job-name") {
        const char* value = ippGetString(attr, 0, nullptr);
        named = value != nullptr && title == value;
      } else if (attribute == "number-of-documents") {
        documents = ippGetInteger(attr, 0);
      }
    }
    take();
    for (int id : documentless) {
      IppMessage cancel = queue_request(IPP_OP_CANCEL_JOB, context.facts.address);
      ippAddInteger(cancel.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
      if (!exchange(http.get(), std::move(cancel), context.facts.address.resource, watch)) return;
    }
  }

  static DeviceMode driver_defaults(const std::string& name, const PrinterFacts& printer) {
    DeviceMode mode{};
    // The name in UTF-16 as the print sequence gave it, cut to what leaves room for the
    // terminator and never inside a surrogate pair.
    const std::u16string device_name = utf16_from_utf8_lossy(name);
    constexpr std::size_t kRoom = std::size(mode.dmDeviceName) - 1;
    std::size_t length = 0;
    for_each_character(std::u16string_view(device_name),
                       [&](const DecodedCharacter& c, std::size_t at) {
                         if (at + c.length <= kRoom) length = at + c.length;
                       });
    std::copy_n(device_name.data(), length, mode.dmDeviceName);
    mode.dmSpecVersion = 0x0401;
    mode.dmSize = sizeof(DeviceMode);
    mode.dmFields = kDmOrientation | kDmPaperSize | kDmPaperLength | kDmPaperWidth | kDmCopies |
                    kDmPrintQuality | kDmYResolution;
    mode.dmOrientation = kDmOrientPortrait;
    mode.dmPaperSize = 256;  // a size of the driver's own, not a predefined form
    mode.dmPaperWidth = static_cast<std::int16_t>(std::clamp(printer.default_width_tenths, 0, 32767));
    mode.dmPaperLength =
        static_cast<std::int16_t>(std::clamp(printer.default_length_tenths, 0, 32767));
    mode.dmScale = 100;
    mode.dmCopies = 1;
    mode.dmPrintQuality = static_cast<std::int16_t>(std::clamp(printer.dpi, 0, 32767));
    mode.dmYResolution = mode.dmPrintQuality;
    return mode;
  }

  // Takes the fields that `input` marks into `settings`; false for values the driver refuses.
  static bool merge(const DeviceMode& input, DeviceMode& settings) {
    if ((input.dmFields & kDmOrientation) != 0) {
      if (input.dmOrientation != kDmOrientPortrait && input.dmOrientation != kDmOrientLandscape) {
        return false;
      }
      settings.dmOrientation = input.dmOrientation;
    }
    // No predefined forms: a size is the driver's own (256) or given by width and length (0).
    if ((input.dmFields & kDmPaperSize) != 0) {
      if (input.dmPaperSize != 0 && input.dmPaperSize != 256) return false;
      settings.dmPaperSize = input.dmPaperSize;
    } else {
      settings.dmPaperSize = 0;
    }
    if ((input.dmFields & kDmPaperWidth) != 0) {
      if (input.dmPaperWidth <= 0) return false;
      settings.dmPaperWidth = input.dmPaperWidth;
    }
    if ((input.dmFields & kDmPaperLength) != 0) {
      if (input.dmPaperLength <= 0) return false;
      settings.dmPaperLength = input.dmPaperLength;
    }
    if ((input.dmFields & kDmCopies) != 0) {
      if (input.dmCopies < 1) return false;
      settings.dmCopies = input.dmCopies;
    }
    return true;
  }

  AnswerDeadline deadline_;
  AnswerDeadline cleanup_deadline_;  // for clearing up after a call the deadline cut
  std::map<PrinterHandle, OpenPrinter> printers_;
  // The printer whose handle was closed last, until the next call: a print reads the printer's
  // paper settings through a handle, closes it and at once makes its device context for the
  // same printer, which then takes the scheduler's answer just given instead of asking again.
  // Opening any printer drops it, so no answer outlives the print that asked for it.
  std::optional<OpenPrinter> just_closed_;
  std::map<DeviceContext, Context> contexts_;
  std::uintptr_t handle_counter_ = 0;
  std::uint32_t last_error_ = 0;
  std::map<std::uint32_t, std::string> messages_;
};

}  // namespace

std::unique_ptr<Spooler> cups_spooler(std::chrono::milliseconds answer_timeout) {
  return std::make_unique<CupsSpooler>(answer_timeout);
}

}  // namespace quorvane::platform
