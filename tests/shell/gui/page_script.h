#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

namespace quorvane::testing {

// Runs the main loop until `done` holds; false when `limit` passed first.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(90)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

// Runs `body` as an async function in the page. Its result: a string as it is, another value as
// JSON, "error: ..." when the script threw, or "the page did not answer".
inline std::string run_page_function(WebKitWebView* view, const std::string& body) {
  struct Result {
    bool finished = false;
    std::string value;
  } result;
  const auto finished = [](GObject* source, GAsyncResult* async, gpointer data) {
    auto* out = static_cast<Result*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
    if (value == nullptr) {
      out->value = std::string("error: ") + (error != nullptr ? error->message : "?");
      if (error != nullptr) g_error_free(error);
    } else {
      gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
      out->value = text != nullptr ? text : "undefined";
      g_free(text);
      g_object_unref(value);
    }
    out->finished = true;
  };
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, finished, &result);
  if (!pump_until([&] { return result.finished; })) return "the page did not answer";
  return result.value;
}

}  // namespace quorvane::testing
