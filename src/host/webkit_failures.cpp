// WebKitBrowser: when the engine cannot show a page as asked.
//
// - The page's web process ends (crash, memory limit, killed): the tab shows an error page with a
//   Reload button, which loads the page again in a new process.
// - The server's TLS certificate is not valid: an error page names the problems and offers an
//   explicit "Proceed to <host>" link. Only a click on it (a user gesture in that very error page)
//   accepts that certificate, for that host only, and loads the page again.
// - HTTP authentication: the program is asked for a user name and password; while silent the
//   request is cancelled.
// - While silent, a page cannot open a file chooser (nor, see OnPermission, permission prompts).
#include <memory>
#include <string>

#include "host/webkit_browser.h"
#include "host/engine_barrier.h"

namespace host {
namespace {

constexpr const char* kTlsFailureKey = "kx-tls-failure";
constexpr const char* kProceedScheme = "kx-proceed:";

// The certificate a view's TLS error page is about.
struct TlsFailure {
  std::string uri;
  std::string host;
  GTlsCertificate* certificate = nullptr;
  ~TlsFailure() {
    if (certificate) g_object_unref(certificate);
  }
};

std::string Escape(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

std::string HostOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return "";
  const char* host = g_uri_get_host(parsed);
  std::string result = host ? host : "";
  g_uri_unref(parsed);
  return result;
}

std::string ErrorPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title><style>body{font-family:sans-serif;margin:3em;max-width:45em;color:#222}"
         "h1{font-size:1.4em}button,a.action{font-size:1em;padding:.4em 1.2em}</style></head>"
         "<body>" +
         body + "</body></html>";
}

std::string TlsProblems(GTlsCertificateFlags errors) {
  static const struct {
    GTlsCertificateFlags flag;
    const char* text;
  } kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by an authority this computer trusts"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "it was issued for a different site"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
      {G_TLS_CERTIFICATE_REVOKED, "it has been revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "it uses an insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
  };
  std::string list;
  for (const auto& problem : kProblems) {
    if (!(errors & problem.flag)) continue;
    list += "<li>";
    list += problem.text;
    list += "</li>";
  }
  if (list.empty()) list = "<li>it could not be checked</li>";
  return "<ul id=\"problems\">" + list + "</ul>";
}

}  // namespace

struct WebKitBrowser::FailureEvents {
  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer) {
    const gchar* current = webkit_web_view_get_uri(view);
    const std::string uri = current ? current : "";
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "it used more memory than allowed"
                          : "its process ended unexpectedly";
    // Reloading would show this page again: the button loads the page's address afresh.
    gchar* quoted = g_strescape(uri.c_str(), nullptr);
    const std::string body =
        "<h1>This page stopped working</h1><p>The page " + Escape(uri) + " is gone because " +
        why + ".</p><p><button id=\"reload\" onclick=\"" + Escape("location.replace(\"" +
        std::string(quoted) + "\")") + "\">Reload</button></p>";
    g_free(quoted);
    // Under the page's own address, which stays in the address box.
    webkit_web_view_load_alternate_html(view, ErrorPage("No page to display: page crashed", body)
                                                  .c_str(),
                                        uri.empty() ? "about:blank" : uri.c_str(), nullptr);
  }

  static gboolean OnTlsErrors(WebKitWebView* view, gchar* failing_uri,
                              GTlsCertificate* certificate, GTlsCertificateFlags errors, gpointer) {
    auto failure = std::make_unique<TlsFailure>();
    failure->uri = failing_uri ? failing_uri : "";
    failure->host = HostOf(failure->uri);
    failure->certificate = certificate ? G_TLS_CERTIFICATE(g_object_ref(certificate)) : nullptr;
    gchar* proceed = g_uri_escape_string(failure->host.c_str(), nullptr, FALSE);
    const std::string host = Escape(failure->host);
    const std::string body =
        "<h1>The connection to " + host + " is not secure</h1><p>The certificate of " + host +
        " is not valid:</p>" + TlsProblems(errors) +
        "<p>Someone may be impersonating the site to read what you send it. Go back unless you "
        "know why this happens.</p><p><a class=\"action\" id=\"proceed\" href=\"" +
        kProceedScheme + proceed + "\">Proceed to " + host + "</a></p>";
    g_free(proceed);
    const std::string uri = failure->uri;
    g_object_set_data_full(G_OBJECT(view), kTlsFailureKey, failure.release(),
                           [](gpointer data) { delete static_cast<TlsFailure*>(data); });
    webkit_web_view_load_alternate_html(
        view, ErrorPage("No page to display: certificate not valid", body).c_str(), uri.c_str(),
        nullptr);
    return TRUE;
  }

  // The program answers later (a dialog is open meanwhile): the load waits for the answer.
  static gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 gpointer self) {
    WebKitBrowser& browser = *static_cast<WebKitBrowser*>(self);
    if (browser.silent_ || browser.signal_authenticate().empty()) {
      webkit_authentication_request_cancel(request);
      return TRUE;
    }
    auto answer = std::make_shared<CredentialsAnswer>(request);
    const gchar* host = webkit_authentication_request_get_host(request);
    const gchar* realm = webkit_authentication_request_get_realm(request);
    CallFromEngine("authenticate", [&] {
      browser.signal_authenticate().emit(
          browser, host ? host : "", realm ? realm : "",
          [answer](const std::optional<Credentials>& credentials) { answer->Give(credentials); });
    });
    return TRUE;
  }

  // The program's one answer to a server's question; dropped unanswered, it cancels it.
  class CredentialsAnswer {
   public:
    explicit CredentialsAnswer(WebKitAuthenticationRequest* request)
        : request_(WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))) {
      // The engine may give up on the question first (the page is left or the view goes).
      g_signal_connect(request_, "cancelled",
                       G_CALLBACK(+[](WebKitAuthenticationRequest*, gpointer data) {
                         static_cast<CredentialsAnswer*>(data)->given_ = true;
                       }),
                       this);
    }
    ~CredentialsAnswer() {
      Give(std::nullopt);
      g_signal_handlers_disconnect_by_data(request_, this);
      g_object_unref(request_);
    }
    CredentialsAnswer(const CredentialsAnswer&) = delete;
    CredentialsAnswer& operator=(const CredentialsAnswer&) = delete;

    void Give(const std::optional<Credentials>& credentials) {
      if (given_) return;
      given_ = true;
      if (!credentials) {
        webkit_authentication_request_cancel(request_);
        return;
      }
      WebKitCredential* credential =
          webkit_credential_new(credentials->user.c_str(), credentials->password.c_str(),
                                WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
      webkit_authentication_request_authenticate(request_, credential);
      webkit_credential_free(credential);
    }

   private:
    WebKitAuthenticationRequest* request_;
    bool given_ = false;
  };

  static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                gpointer self) {
    if (!static_cast<WebKitBrowser*>(self)->silent_) return FALSE;  // the engine's own dialog
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
};

void WebKitBrowser::ConnectFailureEvents() {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(FailureEvents::OnTerminated),
                   this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(FailureEvents::OnTlsErrors),
                   this);
  g_signal_connect(view_, "authenticate", G_CALLBACK(FailureEvents::OnAuthenticate), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(FailureEvents::OnFileChooser), this);
}

bool WebKitBrowser::DecideProceed(WebKitPolicyDecision* decision) {
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const gchar* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!target || !g_str_has_prefix(target, kProceedScheme)) return false;
  webkit_policy_decision_ignore(decision);  // never a load of its own
  auto* failure =
      static_cast<TlsFailure*>(g_object_get_data(G_OBJECT(view_), kTlsFailureKey));
  const gchar* shown = webkit_web_view_get_uri(view_);
  // Only a click in the error page that is still shown for that certificate counts.
  if (!failure || !failure->certificate || !webkit_navigation_action_is_user_gesture(action) ||
      !shown || failure->uri != shown) {
    return true;
  }
  gchar* host = g_uri_unescape_string(target + std::char_traits<char>::length(kProceedScheme),
                                      nullptr);
  const bool same_host = host && failure->host == host;
  g_free(host);
  if (!same_host) return true;
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_),
                                                    failure->certificate, failure->host.c_str());
  const std::string uri = failure->uri;
  g_object_set_data(G_OBJECT(view_), kTlsFailureKey, nullptr);
  webkit_web_view_load_uri(view_, uri.c_str());
  return true;
}

}  // namespace host
