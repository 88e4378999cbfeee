/*
 * Runs the shell on GTK 3. start() builds an ephemeral WebKit context that serves the embedded
 * files under the quorvane scheme, a view whose top frame gets the bridge script, and one toplevel
 * window, then calls the set-up hook; run() then spins a GLib main loop until exit() quits it. The
 * free functions in the anonymous namespace are signal callbacks: each receives the application as
 * user data and forwards to a public member, which passes close requests, tray menu clicks and
 * page commands on to the hooks. Each page message gets a shared WebKitResponder, so the answer
 * can come after the signal handler returns. When the window is destroyed, the window, view and
 * ShellWindow pointers are cleared, so get_window then finds nothing and load_page does nothing.
 */
#include "shell/linux/gtk_desktop_application.h"

#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/os_error.h"

namespace quorvane {

namespace {

constexpr const char* kScheme = "quorvane";
// Must match the name the bridge script reads from window.webkit.messageHandlers and the detail of
// the signal connected in create_window.
constexpr const char* kMessageHandler = "quorvane";
// Each tray menu item carries its own copy of its id under this key, and on_menu_activate reads it
// back.
constexpr const char* kMenuIdKey = "quorvane-menu-id";
// write_tray_picture appends ".png", giving "<runtime dir>/quorvane-tray.png".
constexpr const char* kTrayIconName = "quorvane-tray";
// The theme's picture for a tray whose own picture cannot be written anywhere.
constexpr const char* kFallbackTrayIconName = "printer";

// Defines the page's one global object. Answers cross from the program as JSON texts, parsed
// here so that the page sees each object's members in the order the program wrote them.
// Rejections reach the page as plain texts, as the page expects them; WebKit's own rejections
// are Error objects.
constexpr const char* kBridgeScript = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.quorvane;
  function invoke(command, args) {
    return new Promise((resolve) => {
      resolve(handler.postMessage({ command: String(command), args: args === undefined ? {} : args }));
    }).then((text) => JSON.parse(text), (error) => {
      throw error instanceof Error ? error.message : String(error);
    });
  }
  Object.defineProperty(window, "quorvane", {
    value: Object.freeze({ invoke }),
    enumerable: true,
  });
})();)JS";

// Answers one page message through WebKit's reply object, on the main thread. A responder that
// goes away unanswered rejects, so that the page's promise always settles.
class WebKitResponder final : public CommandResponder {
 public:
  // Takes its own references to the reply and the context, so both stay valid after
  // on_page_message returns, for as long as any copy of the shared responder is alive.
  WebKitResponder(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  // Runs when the last shared owner lets go. A command that never answered is rejected here, so
  // the page's promise still settles.
  ~WebKitResponder() override {
    if (!answered_) reject("the command ended without an answer");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  WebKitResponder(const WebKitResponder&) = delete;
  WebKitResponder& operator=(const WebKitResponder&) = delete;

  // The JSON goes across as a JavaScript string built from the raw bytes, and the bridge script's
  // JSON.parse turns it into objects. answered_ is set before the reply is used, so a second
  // answer cannot reach WebKit.
  void resolve(std::string json_text) override {
    if (answered_) return;
    GBytes* bytes = g_bytes_new(json_text.data(), json_text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    answered_ = true;
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

  // Only the first answer counts. After either resolve or reject has run, both do nothing, and the
  // destructor's rejection is skipped.
  void reject(std::string message) override {
    if (answered_) return;
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, message.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

// TRUE stops GTK's default handling, so the window stays open when the hook called prevent_close.
// FALSE lets GTK destroy the window, which then reaches on_window_destroyed.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event(WindowEvent::Kind::CloseRequested);
  static_cast<GtkDesktopApplication*>(data)->deliver_window_event(event);
  return event.close_prevented() ? TRUE : FALSE;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  static_cast<GtkDesktopApplication*>(data)->forget_window();
}

// An item without the key reports an empty id, so a null pointer never reaches the std::string
// parameter.
void on_menu_activate(GtkMenuItem* item, gpointer data) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
  static_cast<GtkDesktopApplication*>(data)->deliver_menu_event(id != nullptr ? id : "");
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  static_cast<const GtkDesktopApplication*>(data)->serve_request(request);
}

// TRUE tells WebKit that this handler owns the reply; the responder answers it.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
  static_cast<GtkDesktopApplication*>(data)->receive_page_message(message, reply);
  return TRUE;
}

// Only the embedded page may be shown: the bridge must never be handed to another document.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default handling; only navigations and new-window requests are
  // checked.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const std::string prefix = std::string(kScheme) + ":";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      !std::string_view(uri).starts_with(prefix)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Wraps the pixels without copying them, so icon.rgba must stay valid while the pixbuf exists. The
// layout is 8-bit RGB with alpha, and the row stride is width * 4: 128 bytes for a 32-pixel row.
GdkPixbuf* pixbuf_of(const AppIcon& icon) {
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(icon.width),
                                                static_cast<int>(icon.height),
                                                static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// Takes ownership of the error and frees it. A failure that set no error gives "unknown error".
std::string glib_error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

// The indicator takes its picture from a file. It lives in the user's runtime folder, apart
// from the data folder, so that a data folder the program cannot use never costs the tray: the
// setup page is where that is shown. One fixed file, written afresh at every start (atomically,
// as another desktop process may be showing it), so that a killed process leaves nothing more.
std::expected<std::string, std::string> write_tray_picture(const AppIcon& icon) {
  // An existing folder is not an error; a real failure is reported through os_error_text.
  const std::filesystem::path folder = g_get_user_runtime_dir();
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) return std::unexpected(os_error_text(created.value()));
  GdkPixbuf* picture = pixbuf_of(icon);
  gchar* png = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The PNG is first encoded into memory and then written whole. g_file_set_contents writes a
  // temporary file and renames it into place, which makes the replacement atomic.
  const gboolean encoded = gdk_pixbuf_save_to_buffer(picture, &png, &size, "png", &error, nullptr);
  g_object_unref(picture);
  if (!encoded) return std::unexpected(glib_error_text(error));
  const std::string file = (folder / (std::string(kTrayIconName) + ".png")).string();
  const gboolean saved = g_file_set_contents(file.c_str(), png, static_cast<gssize>(size), &error);
  g_free(png);
  if (!saved) return std::unexpected(glib_error_text(error));
  return file;
}

// A page whose process died shows nothing until it is loaded again; the page's own start then
// asks for the current state.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  // A termination requested through the API was deliberate, so nothing is reloaded. Crashes and
  // other kills reload the page.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<GtkDesktopApplication*>(data)->load_page();
}

}  // namespace

// Wraps the single GTK toplevel without owning it. show and hide report the visibility GTK has
// afterwards; set_focus cannot tell whether it worked and reports true. forget_window destroys
// this object when the widget is destroyed.
class GtkShellWindow final : public ShellWindow {
 public:
  GtkShellWindow(std::string label, GtkWidget* window) : label_(std::move(label)), window_(window) {}
  std::string_view label() const override { return label_; }
  bool show() override {
    gtk_widget_show(window_);
    return gtk_widget_get_visible(window_) != FALSE;
  }
  bool set_focus() override {
    gtk_window_present(GTK_WINDOW(window_));
    return true;
  }
  bool hide() override {
    gtk_widget_hide(window_);
    return gtk_widget_get_visible(window_) == FALSE;
  }

 private:
  std::string label_;
  GtkWidget* window_;
};

// The loop uses the default main context. The icon pixbuf is made up front so create_window can
// set it on the window.
GtkDesktopApplication::GtkDesktopApplication(DesktopApplicationHooks hooks, AppContext context)
    : hooks_(std::move(hooks)), context_(context), loop_(g_main_loop_new(nullptr, FALSE)),
      icon_(pixbuf_of(context_.icon)) {}

// The indicator is released before the menu it shows. The menu was sunk into a strong reference,
// so it is destroyed and then unreferenced. The window is destroyed before the content manager and
// context it uses are released; its "destroy" signal reaches forget_window while this object is
// still alive.
GtkDesktopApplication::~GtkDesktopApplication() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  if (window_ != nullptr) gtk_widget_destroy(window_);
  if (content_manager_ != nullptr) g_object_unref(content_manager_);
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (icon_ != nullptr) g_object_unref(icon_);
  g_main_loop_unref(loop_);
}

// The order matters. The scheme and the script must be in place before the view is created with
// them, and the policy and crash signals must be connected before load_page, so the very first
// navigation already passes through on_decide_policy.
void GtkDesktopApplication::create_window() {
  web_context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(web_context_, kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // Marks the scheme as secure, so WebKit treats the page as a secure context and not as insecure
  // content.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);

  content_manager_ = webkit_user_content_manager_new();
  // With this allow list, only documents under the scheme get the script, so no other document
  // receives window.quorvane.
  const std::string allowed = std::string(kScheme) + "://*/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_manager_, script);
  webkit_user_script_unref(script);
  // The "::quorvane" detail limits this handler to messages posted to that handler name.
  g_signal_connect(content_manager_, "script-message-with-reply-received::quorvane",
                   G_CALLBACK(on_page_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_,
                                                                         kMessageHandler, nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "user-content-manager", content_manager_, nullptr));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  const WindowConfig& config = context_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(config.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  if (config.centred) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Also sets the default icon for windows GTK creates later, such as dialogs.
  gtk_window_set_default_icon(icon_);
  gtk_window_set_icon(GTK_WINDOW(window_), icon_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroyed), this);
  shell_window_ = std::make_unique<GtkShellWindow>(std::string(config.label), window_);

  // The page starts loading before the window appears. When config.visible is false the window
  // stays hidden until show() is called.
  load_page();
  gtk_widget_show(GTK_WIDGET(view_));
  if (config.visible) gtk_window_present(GTK_WINDOW(window_));
}

void GtkDesktopApplication::load_page() {
  if (view_ == nullptr) return;
  const std::string uri = std::string(kScheme) + "://app/" + std::string(context_.window.page);
  webkit_web_view_load_uri(view_, uri.c_str());
}

// started_ is set before create_window, so a set-up hook that calls start() again builds no second
// window. A failed set-up still counts as started, so a later run() goes straight to the loop.
std::expected<void, std::string> GtkDesktopApplication::start() {
  if (started_) return {};
  started_ = true;
  create_window();
  if (hooks_.setup) return hooks_.setup(*this);
  return {};
}

std::expected<int, std::string> GtkDesktopApplication::run() {
  if (!started_) {
    if (auto started = start(); !started) return std::unexpected(started.error());
  }
  // An exit() made during set-up has already stored a code, so the loop is skipped; a quit sent to
  // a loop that is not yet running would be forgotten once it starts. A loop that ends without
  // exit() gives 0.
  if (!exit_code_) g_main_loop_run(loop_);
  return exit_code_.value_or(0);
}

// There is only one window: the label must equal the configured label, and after destruction there
// is none.
ShellWindow* GtkDesktopApplication::get_window(std::string_view label) {
  if (shell_window_ != nullptr && shell_window_->label() == label) return shell_window_.get();
  return nullptr;
}

// An icon with no pixels counts as absent.
std::optional<AppIcon> GtkDesktopApplication::default_window_icon() const {
  if (context_.icon.rgba.empty()) return std::nullopt;
  return context_.icon;
}

std::expected<void, std::string> GtkDesktopApplication::create_tray_icon(TrayIconDefinition tray) {
  // A second call fails and leaves the first indicator in place.
  if (indicator_ != nullptr) return std::unexpected(std::string("the tray icon exists already"));
  // Without a place for its picture the tray still carries the menu, the only way to quit.
  const auto file = write_tray_picture(tray.icon);
  // If the picture cannot be written, the reason is dropped and the theme's picture is used
  // instead.
  const std::string picture = file ? *file : kFallbackTrayIconName;

  menu_ = gtk_menu_new();
  // Sinking the floating reference gives this object its own hold on the menu, which the
  // destructor releases.
  g_object_ref_sink(menu_);
  for (const TrayMenuItem& entry : tray.menu) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
    // Each item owns a g_strdup copy of the id, freed with the item.
    g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_menu_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    menu_items_.push_back(item);
  }
  gtk_widget_show_all(menu_);
  menu_handler_ = std::move(tray.on_menu_event);

  // The process id makes the indicator's id unique, so two running instances register separate
  // indicators.
  const std::string id = "quorvane_tray_" + std::to_string(::getpid());
  // The picture is named by its full path: the indicator's icon theme path is not used, since
  // its search of the theme path reads past the end of the path list.
  indicator_ = app_indicator_new(id.c_str(), picture.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (indicator_ == nullptr) return std::unexpected(std::string("unable to create the tray icon"));
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

// The code is stored first: run() returns it, and it also covers an exit() made before the loop
// runs.
void GtkDesktopApplication::exit(int code) {
  exit_code_ = code;
  g_main_loop_quit(loop_);
}

// The event is dropped when there is no hook or the window is gone, so a close then goes ahead.
void GtkDesktopApplication::deliver_window_event(WindowEvent& event) {
  if (hooks_.on_window_event && shell_window_ != nullptr) {
    hooks_.on_window_event(*shell_window_, event);
  }
}

void GtkDesktopApplication::deliver_menu_event(const std::string& id) {
  if (menu_handler_) menu_handler_(*this, TrayMenuEvent{id});
}

void GtkDesktopApplication::forget_window() {
  window_ = nullptr;
  view_ = nullptr;
  shell_window_.reset();
}

// A path with no embedded file gives 404 "Not Found". A file that fails to decompress gives 500
// with the decoder's message. The configured Content-Security-Policy is attached to every answer,
// and "; charset=utf-8" is appended to every Content-Type, images included.
void GtkDesktopApplication::serve_request(WebKitURISchemeRequest* request) const {
  const char* requested = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = find_embedded_asset(requested != nullptr ? requested : "");
  int status = 200;
  const char* reason = "OK";
  std::string mime_type = "text/plain";
  std::string body;
  if (asset == nullptr) {
    status = 404;
    reason = "Not Found";
    body = "Not Found";
  } else if (auto content = decompress_asset(*asset); !content) {
    status = 500;
    reason = "Internal Server Error";
    body = content.error();
  } else {
    mime_type = asset->mime_type;
    body = std::move(*content);
  }

  // g_bytes_new copies the body, so the local string may go away when this returns while WebKit
  // still reads the stream.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", (mime_type + "; charset=utf-8").c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(context_.content_security_policy).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The responder is made first, so every path answers through it, including the early rejection.
// The message becomes compact JSON text; if conversion fails, an empty text is passed on.
void GtkDesktopApplication::receive_page_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto responder = std::make_shared<WebKitResponder>(reply, jsc_value_get_context(message));
  gchar* json = jsc_value_to_json(message, 0);
  const std::string text = json != nullptr ? json : "";
  g_free(json);
  if (!hooks_.invoke_handler) {
    responder->reject("the page's commands are not served");
    return;
  }
  dispatch_page_message(text, responder, hooks_.invoke_handler);
}

std::expected<std::unique_ptr<DesktopApplication>, std::string> build_desktop_application(
    DesktopApplicationHooks hooks, AppContext context) {
  // Initialises GTK without command-line arguments; this fails when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(std::string("cannot open the display"));
  }
  // The program name comes from the package name.
  g_set_prgname(std::string(context.package_name).c_str());
  // Empty: the tray library offers this name as the tray icon's title when the icon has none,
  // and tray hosts show that title as a tooltip.
  g_set_application_name("");
  return std::make_unique<GtkDesktopApplication>(std::move(hooks), context);
}

}  // namespace quorvane
