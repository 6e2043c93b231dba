// WebKitBrowser: downloads.
//
// A response the view cannot show, or one the server marks as an attachment, is handed to the
// engine's downloader. The program chooses the file; the engine writes into "<file>.part" in the
// same folder, which is renamed to the file once complete and removed when the download fails or
// is cancelled, so nothing incomplete ever sits under the chosen name.
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/webkit_browser.h"
#include "host/engine_barrier.h"
#include "host/webkit_wait.h"

namespace host {
namespace {

constexpr const char* kBrowserKey = "kx-browser";
constexpr int kCancelWaitMs = 3000;

bool IsAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (!headers) return false;
  char* disposition = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  const bool attachment = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

std::string FileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

// One download of this control, from the engine's start to its end. The program's answer about
// where to save it holds it weakly.
struct DownloadRun : std::enable_shared_from_this<DownloadRun> {
  WebKitBrowser* owner = nullptr;      // nullptr once the control is gone
  WebKitDownload* download = nullptr;  // our reference
  std::string file;                    // the name chosen; "" until chosen
  std::string part;                    // where the engine writes meanwhile
  bool cancelled = false;              // by the program or by the user's choice
  bool failed = false;
  bool done = false;

  ~DownloadRun() {
    g_signal_handlers_disconnect_by_data(download, this);
    if (!done && !cancelled) webkit_download_cancel(download);
    if (!done && !part.empty()) g_remove(part.c_str());
    g_object_unref(download);
  }
};

struct WebKitBrowser::DownloadList {
  std::vector<std::shared_ptr<DownloadRun>> runs;

  ~DownloadList() {
    for (auto& run : runs) run->owner = nullptr;
  }

  void Prune() {
    std::erase_if(runs, [](const std::shared_ptr<DownloadRun>& run) { return run->done; });
  }
};

struct WebKitBrowser::DownloadEvents {
  static void OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* browser = view ? static_cast<WebKitBrowser*>(
                               g_object_get_data(G_OBJECT(view), kBrowserKey))
                         : nullptr;
    if (!browser) {
      webkit_download_cancel(download);  // not one of ours: nothing is written unasked
      return;
    }
    if (!browser->downloads_) {
      browser->downloads_ = {new DownloadList, [](DownloadList* list) { delete list; }};
    }
    browser->downloads_->Prune();
    auto run = std::make_shared<DownloadRun>();
    run->owner = browser;
    run->download = WEBKIT_DOWNLOAD(g_object_ref(download));
    g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), run.get());
    g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), run.get());
    g_signal_connect(download, "failed", G_CALLBACK(OnFailed), run.get());
    g_signal_connect(download, "finished", G_CALLBACK(OnFinished), run.get());
    browser->downloads_->runs.push_back(std::move(run));
  }

  // The program answers later (a file chooser is open meanwhile): the engine waits for the
  // destination. By the time the answer comes, the download may have been cancelled, its record
  // dropped or its control destroyed.
  static gboolean OnDecideDestination(WebKitDownload*, gchar* suggested, gpointer data) {
    DownloadRun& run = *static_cast<DownloadRun*>(data);
    if (!run.owner) return FALSE;
    WebKitBrowser& owner = *run.owner;
    auto answer = std::make_shared<DestinationAnswer>(run.weak_from_this());
    const std::string name = suggested ? suggested : "";
    CallFromEngine("decide-destination", [&] {
      owner.signal_download_started().emit(
          owner, name, [answer](const std::string& file) { answer->Give(file); });
    });
    return TRUE;
  }

  // The program's one answer for a download; dropped unanswered, it cancels the download.
  class DestinationAnswer {
   public:
    explicit DestinationAnswer(std::weak_ptr<DownloadRun> run) : run_(std::move(run)) {}
    ~DestinationAnswer() { Give(""); }
    DestinationAnswer(const DestinationAnswer&) = delete;
    DestinationAnswer& operator=(const DestinationAnswer&) = delete;

    void Give(const std::string& file) {
      if (given_) return;
      given_ = true;
      const std::shared_ptr<DownloadRun> run = run_.lock();
      if (!run || run->done || run->cancelled) return;  // over while the program asked
      const std::string uri = file.empty() || !run->owner ? "" : FileUri(file + ".part");
      if (uri.empty()) {
        // Cancelled from the main loop: the answer may come from inside an engine signal.
        run->cancelled = true;
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) {
              webkit_download_cancel(WEBKIT_DOWNLOAD(data));
              return G_SOURCE_REMOVE;
            },
            g_object_ref(run->download), g_object_unref);
        return;
      }
      run->file = file;
      run->part = file + ".part";
      webkit_download_set_allow_overwrite(run->download, TRUE);  // a stale ".part" of ours
      webkit_download_set_destination(run->download, uri.c_str());
    }

   private:
    std::weak_ptr<DownloadRun> run_;
    bool given_ = false;
  };

  static void OnReceivedData(WebKitDownload* download, guint64, gpointer data) {
    auto& run = *static_cast<DownloadRun*>(data);
    if (run.file.empty() || run.cancelled || !run.owner) return;
    WebKitBrowser& owner = *run.owner;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    const guint64 received = webkit_download_get_received_data_length(download);
    CallFromEngine("received-data", [&] {
      owner.signal_download_progress().emit(owner, run.file, received, total);
    });
  }

  // Comes before "finished" when the download fails.
  static void OnFailed(WebKitDownload*, GError* error, gpointer data) {
    auto& run = *static_cast<DownloadRun*>(data);
    run.failed = true;
    if (!run.part.empty()) g_remove(run.part.c_str());
    if (run.cancelled || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                         WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      return;
    }
    run.done = true;  // the handler below may run a message loop: this run is over already
    if (!run.owner) return;
    WebKitBrowser& owner = *run.owner;
    const std::string file = run.file;
    const std::string reason = error && error->message ? error->message : "unknown error";
    CallFromEngine("download failed",
                   [&] { owner.signal_download_failed().emit(owner, file, reason); });
  }

  static void OnFinished(WebKitDownload* download, gpointer data) {
    auto& run = *static_cast<DownloadRun*>(data);
    if (run.failed || run.cancelled) {
      if (!run.part.empty()) g_remove(run.part.c_str());
      run.done = true;
      return;
    }
    run.done = true;
    if (!run.owner) {
      g_remove(run.part.c_str());
      return;
    }
    WebKitBrowser& owner = *run.owner;
    const std::string file = run.file;
    // The engine reports a connection closed early as a finished download: the size the server
    // announced tells them apart.
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
    const guint64 received = webkit_download_get_received_data_length(download);
    if (announced > 0 && received < announced) {
      g_remove(run.part.c_str());
      const std::string reason = "The connection ended after " + std::to_string(received) +
                                 " of " + std::to_string(announced) + " bytes.";
      CallFromEngine("download finished",
                     [&] { owner.signal_download_failed().emit(owner, file, reason); });
      return;
    }
    if (g_rename(run.part.c_str(), file.c_str()) != 0) {
      const std::string reason = g_strerror(errno);
      g_remove(run.part.c_str());
      CallFromEngine("download failed",
                   [&] { owner.signal_download_failed().emit(owner, file, reason); });
      return;
    }
    CallFromEngine("download finished",
                   [&] { owner.signal_download_finished().emit(owner, file); });
  }
};

void WebKitBrowser::ConnectEngineEvents() {
  static const bool connected = [] {
    g_signal_connect(ProgramWebContext(), "download-started",
                     G_CALLBACK(DownloadEvents::OnStarted), nullptr);
    return true;
  }();
  (void)connected;
  g_object_set_data(G_OBJECT(view_), kBrowserKey, this);
  ConnectFailureEvents();
}

void WebKitBrowser::DisconnectEngineEvents() {
  g_object_set_data(G_OBJECT(view_), kBrowserKey, nullptr);
}

bool WebKitBrowser::DecideResponse(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  if (!IsAttachment(response) &&
      webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
    return false;
  }
  webkit_policy_decision_download(decision);
  return true;
}

int WebKitBrowser::DownloadsInProgress() const {
  if (!downloads_) return 0;
  return static_cast<int>(std::count_if(
      downloads_->runs.begin(), downloads_->runs.end(),
      [](const std::shared_ptr<DownloadRun>& run) { return !run->done && !run->cancelled; }));
}

void WebKitBrowser::CancelDownloads() {
  if (!downloads_) return;
  // Taken out of the list, so that nothing started meanwhile can drop them while we wait.
  std::vector<std::shared_ptr<DownloadRun>> running;
  for (auto& run : downloads_->runs) {
    if (!run->done) running.push_back(std::move(run));
  }
  downloads_->runs.clear();
  for (auto& run : running) {
    run->cancelled = true;
    webkit_download_cancel(run->download);
  }
  // The engine stops writing when it reports the end; only then is the partial file gone for
  // good. Whatever has not ended by the deadline is cut off and its partial file removed.
  RunUntil(
      [&running] {
        return std::all_of(running.begin(), running.end(),
                           [](const std::shared_ptr<DownloadRun>& run) { return run->done; });
      },
      kCancelWaitMs);
}

}  // namespace host
