// The browser control over one WebKitWebView. The view is created the first time the control is
// used, so the 100 slots of the main window cost almost nothing until a page is opened.
#pragma once

#include <gtkmm/box.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "host/browser_control.h"

namespace host {

class WebKitBrowser : public BrowserControl {
 public:
  WebKitBrowser();
  ~WebKitBrowser() override;
  WebKitBrowser(const WebKitBrowser&) = delete;
  WebKitBrowser& operator=(const WebKitBrowser&) = delete;

  Gtk::Widget& Widget() override { return container_; }
  void Navigate(const std::string& text) override;
  void GoBack() override;
  void GoForward() override;
  void GoHome() override;
  void Stop() override;
  void Reload(bool bypass_cache) override;
  bool Busy() const override;
  std::string LocationURL() const override;
  void SetSilent(bool silent) override { silent_ = silent; }
  bool ScriptDialogOpen() const override;
  double Zoom() const override { return view_ ? webkit_web_view_get_zoom_level(view_) : 1.0; }
  void SetZoom(double zoom) override { webkit_web_view_set_zoom_level(View(), zoom); }
  std::optional<std::string> RunScript(const std::string& script) override;
  void RunScriptLater(const std::string& script, ScriptDone done) override;
  bool CopySelection() override;  // webkit_clipboard.cpp
  void FindText(const std::string& text, bool match_case) override;  // webkit_find.cpp
  void FindNext() override;
  void FindPrevious() override;
  void FindFinish() override;
  void SetLayoutSize(int width, int height) override;  // webkit_capture.cpp
  void RestoreLayout() override;
  bool DrawPage(int left, int top, int width, int height, std::uint32_t* pixels,
                int stride) override;
  bool DrawPageInBands(int left, int top, int width, int height, const BandSink& sink) override;
  void ShowPrintDialog(Gtk::Window* parent) override;  // webkit_print.cpp
  bool PrintPage(const std::string& printer, std::string& error) override;
  void PrintToPdf(const std::string& file, std::function<void(const std::string&)> done) override;
  bool SavePage(const std::string& file, bool complete, std::string& error) override;
  std::optional<std::string> PageSource() override;  // webkit_save.cpp
  void Prepare() override;
  void WatchLoadErrors() override;  // webkit_load_errors.cpp
  std::string LoadError() const override;
  int DownloadsInProgress() const override;  // webkit_downloads.cpp
  void CancelDownloads() override;

  // The web view, created on first use.
  WebKitWebView* View();

 private:
  // Replaces the view by a new one related to opener (sharing its process and window.opener);
  // it is packed into the tab when the page is ready to show.
  WebKitWebView* ReplaceWithRelatedView(WebKitWebView* opener);
  void Attach(WebKitWebView* view);
  // Lets go of the view; keep_until_idle keeps it alive until the main loop is idle, for a view
  // that may be inside one of its own signals.
  void DropView(bool keep_until_idle = false);
  void Pack();

  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void OnReadyToShow(WebKitWebView*, gpointer self);
  static void OnClose(WebKitWebView*, gpointer self);
  static void OnTitle(GObject*, GParamSpec*, gpointer self);
  static void OnProgress(GObject*, GParamSpec*, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult*, guint, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                 gpointer self);
  static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest*, gpointer self);

  Gtk::Box container_;
  WebKitWebView* view_ = nullptr;  // our own reference; the container holds another once packed
  bool silent_ = false;
  // Lives exactly as long as this control: engine jobs that outlive it hold it weakly.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // While the page is laid out for a snapshot: the window that holds it and where it sat in its
  // tab (webkit_capture.cpp).
  struct SnapshotLayout;
  std::unique_ptr<SnapshotLayout, void (*)(SnapshotLayout*)> snapshot_layout_{nullptr, nullptr};
  // Downloads, crashes, certificate errors, authentication and file prompts: handlers connected
  // by Attach (webkit_downloads.cpp, webkit_failures.cpp).
  struct DownloadEvents;
  struct FailureEvents;
  void ConnectEngineEvents();
  void ConnectFailureEvents();
  void DisconnectEngineEvents();
  // Parts of OnDecidePolicy: a response the view cannot show becomes a download; the click on
  // an error page's "Proceed" link. True when the decision was taken.
  bool DecideResponse(WebKitPolicyDecision* decision);
  bool DecideProceed(WebKitPolicyDecision* decision);
  struct DownloadList;
  std::unique_ptr<DownloadList, void (*)(DownloadList*)> downloads_{nullptr, nullptr};
  // Searching as the user types: the engine's answers still to come, and the count that follows
  // a pause in the typing (webkit_find.cpp).
  struct FindState;
  std::unique_ptr<FindState, void (*)(FindState*)> find_{nullptr, nullptr};
  FindState& Find();
};

// The factory the program passes to its main window.
std::unique_ptr<BrowserControl> MakeWebKitBrowser();

// The engine's context of this program: its own data (local storage, cookies, HSTS, ...) and
// cache live in the program's folder ("kxbrowser.webdata/", "kxbrowser.webcache/", readable by
// the owner only), so a copy of the program in a folder of its own is a browser of its own.
// Made on first use, after the program's folder is fixed.
WebKitWebContext* ProgramWebContext();

}  // namespace host
