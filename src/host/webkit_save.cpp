// WebKitBrowser: the page saved as files, and the page as the server sent it.
#include <gio/gio.h>

#include <memory>

#include "host/webkit_browser.h"
#include "host/webkit_wait.h"
#include "util/atomic_file.h"

namespace host {
namespace {

// One minute, in milliseconds, for the engine to deliver the page's data or to finish saving;
// RunUntil turns it into microseconds on the monotonic clock.
constexpr int kSaveWaitMs = 60000;

}  // namespace

// Asks the engine for the main resource's bytes and keeps the main context running until the
// callback answers. The result is nullopt when there is no view, no main resource or no data. It
// is also nullopt when the wait runs out, because only the callback ever sets data.
std::optional<std::string> WebKitBrowser::PageSource() {
  if (!view_) return std::nullopt;
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
  if (!resource) return std::nullopt;
  struct Answer {
    bool done = false;
    std::optional<std::string> data;
  };
  // Kept on the heap behind shared ownership: if RunUntil gives up, the callback can still arrive
  // later and must find its Answer alive through its own reference.
  const auto answer = std::make_shared<Answer>();
  webkit_web_resource_get_data(
      resource, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<Answer> owner = FromCallback<Answer>(data);
        gsize length = 0;
        GError* error = nullptr;
        guchar* bytes =
            webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
        // The bytes are copied into the string before g_free, and a failed fetch leaves data
        // empty.
        if (bytes) owner->data = std::string(reinterpret_cast<const char*>(bytes), length);
        g_free(bytes);
        if (error) g_error_free(error);
        owner->done = true;
      },
      ShareWithCallback(answer));
  // Other handlers on the main context may run during this wait.
  RunUntil([&] { return answer->done; }, kSaveWaitMs);
  return answer->data;
}

// A complete save asks the engine for an MHTML archive. Otherwise the page's own source is written
// atomically. error is filled on every false return.
bool WebKitBrowser::SavePage(const std::string& file, bool complete, std::string& error) {
  if (!view_ || LocationURL().empty()) {
    error = "There is no page to save";
    return false;
  }
  if (!complete) {
    const std::optional<std::string> source = PageSource();
    if (!source) {
      error = "The page's data is not available";
      return false;
    }
    // A document of the user's: its permissions are the user's umask's.
    return util::ReplaceFileAtomically(file, *source, &error, util::FileAccess::UserDocument);
  }
  struct Answer {
    bool done = false;
    std::string error;
  };
  const auto answer = std::make_shared<Answer>();
  GFile* target = g_file_new_for_path(file.c_str());
  webkit_web_view_save_to_file(
      view_, target, WEBKIT_SAVE_MODE_MHTML, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<Answer> owner = FromCallback<Answer>(data);
        GError* failure = nullptr;
        if (!webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &failure)) {
          owner->error = failure ? failure->message : "The page could not be saved";
        }
        if (failure) g_error_free(failure);
        owner->done = true;
      },
      ShareWithCallback(answer));
  g_object_unref(target);
  // On a timeout the late callback still owns its Answer, so returning here leaves nothing
  // dangling.
  if (!RunUntil([&] { return answer->done; }, kSaveWaitMs)) {
    error = "Saving the page took too long";
    return false;
  }
  // The callback leaves error empty only when the save succeeded, so an empty string means true.
  error = answer->error;
  return error.empty();
}

}  // namespace host
