/*
 * Hosts a WebKitGTK web view inside a GTK box and turns the view's signals into the browser's own
 * signals. Views come from NewView: View makes one lazily, and a page opening a window gets one
 * related to its opener. Attach connects every handler with the browser as data, and DropView
 * disconnects them and releases the view, so one view is attached at a time. Views without a
 * related view share one web context, whose data and cache live beside the program. Pages listed
 * as script-free have scripts written into them turned off on each navigation.
 */
#include "host/webkit_browser.h"
#include "host/webkit_wait.h"

#include <glib.h>

#include <stdexcept>

#include "host/engine_barrier.h"
#include "util/typed_address.h"
#include "util/paths.h"
#include "util/phase_trace.h"
#include "util/settings.h"

namespace host {
namespace {

// How long RunScript waits for an answer before returning without one.
constexpr int kScriptTimeoutMs = 5000;

// The data pointer every handler is connected with is the browser itself.
WebKitBrowser& Self(gpointer self) { return *static_cast<WebKitBrowser*>(self); }

// File URIs set by SetScriptFreeFiles, kept in a function-local static so the list exists before
// its first use.
std::vector<std::string>& ScriptFreeUris() {
  static std::vector<std::string> uris;
  return uris;
}

bool IsScriptFree(const char* uri) {
  if (!uri) return false;
  std::string page = uri;
  page = page.substr(0, page.find_first_of("?#"));
  for (const auto& free_uri : ScriptFreeUris()) {
    if (page == free_uri) return true;
  }
  return false;
}

WebKitWebView* NewView(WebKitWebView* related) {
  // A related view shares the context of the view it is related to.
  GtkWidget* widget = related ? webkit_web_view_new_with_related_view(related)
                              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                        ProgramWebContext(), nullptr));
  // Takes the floating reference, so the browser owns one reference, released in DropView, that
  // keeps the view alive even after it leaves its container.
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(widget));
  util::TracePhase("view created");
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  return view;
}

}  // namespace

WebKitWebContext* ProgramWebContext() {
  // Made on the first call and kept for the process. The folders are created owner-only before
  // WebKit uses them, and existing folders are left as they are.
  static WebKitWebContext* const context = [] {
    const std::string folder = util::ProgramFolder();
    const std::string data = folder + "kxbrowser.webdata";
    const std::string cache = folder + "kxbrowser.webcache";
    g_mkdir_with_parents(data.c_str(), 0700);
    g_mkdir_with_parents(cache.c_str(), 0700);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds the manager, so this reference is no longer needed.
    g_object_unref(manager);
    return made;
  }();
  return context;
}

// Replaces the whole list. Paths that g_filename_to_uri refuses, such as relative ones, are left
// out without an error.
void SetScriptFreeFiles(std::vector<std::string> paths) {
  ScriptFreeUris().clear();
  for (const auto& path : paths) {
    if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
      ScriptFreeUris().emplace_back(uri);
      g_free(uri);
    }
  }
}

WebKitBrowser::WebKitBrowser() : container_(Gtk::ORIENTATION_VERTICAL) {}

WebKitBrowser::~WebKitBrowser() { DropView(); }

// Creates and packs a view on first need. Navigate and GoHome go through here, while GoBack, Stop
// and the other calls do nothing without a view.
WebKitWebView* WebKitBrowser::View() {
  if (!view_) {
    Attach(NewView(nullptr));
    Pack();
  }
  return view_;
}

void WebKitBrowser::Prepare() {
  // Making the view starts the engine's network process; a script on its still empty page
  // starts its web process, which the first load then takes over (no page, no history entry).
  webkit_web_view_evaluate_javascript(View(), "0", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Any previous view is dropped first, so this browser gets signals from one view only. Every
// handler carries this as data, which DropView uses to disconnect them all at once.
void WebKitBrowser::Attach(WebKitWebView* view) {
  DropView();
  view_ = view;
  g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_, "ready-to-show", G_CALLBACK(OnReadyToShow), this);
  g_signal_connect(view_, "close", G_CALLBACK(OnClose), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(OnPermission), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  ConnectEngineEvents();  // webkit_downloads.cpp, webkit_failures.cpp
}

void WebKitBrowser::DropView(bool keep_until_idle) {
  if (!view_) return;
  // Disconnected before the release, so no handler runs for a view being dropped.
  g_signal_handlers_disconnect_by_data(view_, this);
  DisconnectEngineEvents();
  GtkWidget* widget = GTK_WIDGET(view_);
  if (gtk_widget_get_parent(widget)) {
    gtk_container_remove(GTK_CONTAINER(container_.gobj()), widget);
  }
  // Deferring the release keeps the view alive until the main loop is idle, for a view that is
  // still inside one of its own signals.
  if (keep_until_idle) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer view) {
          g_object_unref(view);
          return G_SOURCE_REMOVE;
        },
        view_, nullptr);
  } else {
    g_object_unref(view_);
  }
  view_ = nullptr;
}

// Does nothing for a view already in the container, so OnReadyToShow and View can both call it;
// the view expands to fill the box.
void WebKitBrowser::Pack() {
  GtkWidget* widget = GTK_WIDGET(view_);
  if (gtk_widget_get_parent(widget)) return;
  gtk_box_pack_start(GTK_BOX(container_.gobj()), widget, TRUE, TRUE, 0);
  gtk_widget_show(widget);
}

WebKitWebView* WebKitBrowser::ReplaceWithRelatedView(WebKitWebView* opener) {
  // The view replaced may be the opener itself (a page opening a window into its own tab, when
  // every slot is shown): it is inside its "create" signal now and must outlive it.
  WebKitWebView* related = NewView(opener);
  // The new view is built from the opener, which may be the old view, so it is made before the old
  // one is dropped. It is returned to WebKit from "create" and packed only when its page is ready
  // to show.
  DropView(true);
  Attach(related);
  return view_;
}

void WebKitBrowser::Navigate(const std::string& text) {
  // Text that yields no address, or an address GLib does not parse as a URI, throws instead of
  // loading.
  const std::string address = util::AddressFromTypedText(text, util::SearchBase());
  if (address.empty() || !g_uri_is_valid(address.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr)) {
    throw std::runtime_error("Cannot open the address " + text);
  }
  webkit_web_view_load_uri(View(), address.c_str());
  util::TracePhase("load asked for");
}

void WebKitBrowser::GoBack() {
  if (view_) webkit_web_view_go_back(view_);
}

void WebKitBrowser::GoForward() {
  if (view_) webkit_web_view_go_forward(view_);
}

void WebKitBrowser::GoHome() { webkit_web_view_load_uri(View(), util::StartPage().c_str()); }

void WebKitBrowser::Stop() {
  if (view_) webkit_web_view_stop_loading(view_);
}

void WebKitBrowser::Reload(bool bypass_cache) {
  if (!view_) return;
  if (bypass_cache) {
    webkit_web_view_reload_bypass_cache(view_);
  } else {
    webkit_web_view_reload(view_);
  }
}

bool WebKitBrowser::Busy() const { return view_ && webkit_web_view_is_loading(view_); }

std::string WebKitBrowser::LocationURL() const {
  const gchar* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

std::optional<std::string> WebKitBrowser::RunScript(const std::string& script) {
  // Without a view there is nothing to run, so there is no answer.
  if (!view_) return std::nullopt;
  // The answer outlives this call when it comes too late, so it is shared with the callback.
  struct Answer {
    bool done = false;
    std::optional<std::string> text;
  };
  const auto mine = std::make_shared<Answer>();
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<Answer> owner = FromCallback<Answer>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          // Undefined, null and a failed script all give no text, which the caller cannot tell
          // apart from a time-out.
          if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            gchar* text = jsc_value_to_string(value);
            owner->text = text ? text : "";
            g_free(text);
          }
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        owner->done = true;
      },
      ShareWithCallback(mine));
  // Waits through RunUntil until the callback marks the answer done or kScriptTimeoutMs passes. On
  // a time-out the text is still empty, and a late answer lands in the record the callback keeps
  // alive.
  RunUntil([&] { return mine->done; }, kScriptTimeoutMs);
  return mine->text;
}

// Never waits: done is called from the callback, through CallFromEngine, with the script's text or
// nullopt. Without a view it is called before this returns, with nullopt.
void WebKitBrowser::RunScriptLater(const std::string& script, ScriptDone done) {
  if (!view_) {
    CallFromEngine("script result", [&] { done(std::nullopt); });
    return;
  }
  struct Pending {
    ScriptDone done;
  };
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back ownership of the record made for this call, so done is destroyed right after
        // it is called.
        const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> text;
        if (value) {
          if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            gchar* answer = jsc_value_to_string(value);
            text = answer ? answer : "";
            g_free(answer);
          }
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        CallFromEngine("script result", [&] { pending->done(text); });
      },
      new Pending{std::move(done)});
}

GtkWidget* WebKitBrowser::OnCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer self) {
  WebKitBrowser& opener = Self(self);
  return CallFromEngine<GtkWidget*>("create", nullptr, [&]() -> GtkWidget* {
    // The new window comes from whoever handles signal_new_window. When the handler returns
    // nothing, or a control of another kind, WebKit gets nullptr and opens no window.
    auto* target = dynamic_cast<WebKitBrowser*>(opener.signal_new_window().emit(opener));
    if (!target) return nullptr;
    return GTK_WIDGET(target->ReplaceWithRelatedView(view));
  });
}

void WebKitBrowser::OnReadyToShow(WebKitWebView*, gpointer self) {
  // A related view stays out of the box until WebKit says it is ready to show.
  CallFromEngine("ready-to-show", [&] { Self(self).Pack(); });
}

void WebKitBrowser::OnClose(WebKitWebView*, gpointer self) {
  WebKitBrowser& browser = Self(self);
  CallFromEngine("close", [&] { browser.signal_close_request().emit(browser); });
}

void WebKitBrowser::OnTitle(GObject* view, GParamSpec*, gpointer self) {
  WebKitBrowser& browser = Self(self);
  const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  // A null title is passed on as "".
  CallFromEngine("notify::title",
                 [&] { browser.signal_title().emit(browser, title ? title : ""); });
}

void WebKitBrowser::OnProgress(GObject* view, GParamSpec*, gpointer self) {
  WebKitBrowser& browser = Self(self);
  const double progress = webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(view));
  CallFromEngine("notify::estimated-load-progress",
                 [&] { browser.signal_progress().emit(browser, progress); });
}

void WebKitBrowser::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  WebKitBrowser& browser = Self(self);
  // Indexed by the load event, whose values run in this order from started to finished.
  static const char* const kLoadPhases[] = {"load started", "load redirected", "load committed",
                                            "load finished"};
  util::TracePhase(kLoadPhases[event]);
  // Completion is signalled at both commit and finish, so a load that finishes signals twice,
  // first at the committed address.
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  CallFromEngine("load-changed", [&] {
    browser.signal_document_complete().emit(browser, browser.LocationURL());
  });
}

void WebKitBrowser::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint,
                                  gpointer self) {
  WebKitBrowser& browser = Self(self);
  // Anything that is not a link clears the status text.
  const gchar* link =
      webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit)
                                                  : nullptr;
  CallFromEngine("mouse-target-changed",
                 [&] { browser.signal_status_text().emit(browser, link ? link : ""); });
}

gboolean WebKitBrowser::OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self) {
  return Self(self).silent_;  // TRUE: handled, no dialog shown
}

bool WebKitBrowser::ScriptDialogOpen() const {
  if (!view_) return false;
  // The engine draws a script dialog as an internal child of the view, there until answered.
  bool open = false;
  // gtk_container_forall, unlike foreach, also visits internal children, where the dialog lives;
  // the type name is matched by its prefix.
  gtk_container_forall(
      GTK_CONTAINER(view_),
      [](GtkWidget* child, gpointer found) {
        if (gtk_widget_get_visible(child) &&
            g_str_has_prefix(G_OBJECT_TYPE_NAME(child), "WebKitScriptDialog")) {
          *static_cast<bool*>(found) = true;
        }
      },
      &open);
  return open;
}

gboolean WebKitBrowser::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  // Responses are decided by DecideResponse; decision types other than responses and navigation
  // actions get the default.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return Self(self).DecideResponse(decision);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // When DecideProceed handles the decision, TRUE ends the handling and the script setting below
  // is left as it was.
  if (Self(self).DecideProceed(decision)) return TRUE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  // Scripts written into the page stay off for our own pages; the program's own calls still run.
  webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(view),
                                               !IsScriptFree(webkit_uri_request_get_uri(request)));
  return FALSE;  // the default decision
}

gboolean WebKitBrowser::OnPermission(WebKitWebView*, WebKitPermissionRequest* request,
                                     gpointer self) {
  // FALSE leaves the request to WebKit's default handling; a silent browser denies every request
  // outright.
  if (!Self(self).silent_) return FALSE;
  webkit_permission_request_deny(request);
  return TRUE;
}

// Hands out a fresh browser, whose view is made on first use.
std::unique_ptr<BrowserControl> MakeWebKitBrowser() { return std::make_unique<WebKitBrowser>(); }

}  // namespace host
