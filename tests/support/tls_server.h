// A small HTTPS server on the loopback interface for engine tests, with a self-signed certificate
// that no authority vouches for. Each connection is served on a worker thread of its own.
#pragma once

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>

namespace testsupport {

class TlsServer {
 public:
  TlsServer();
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  // Answers requests for path (without its query) with this HTML page; unknown paths get 404.
  void Route(const std::string& path, const std::string& html);
  // "https://127.0.0.1:port" + path.
  std::string Url(const std::string& path) const;
  // Requests whose TLS handshake succeeded and that asked for a page.
  int PagesServed();

 private:
  static gboolean OnConnection(GThreadedSocketService*, GSocketConnection*, GObject*, gpointer);
  void Serve(GSocketConnection* connection);

  GTlsCertificate* certificate_ = nullptr;
  GSocketService* service_ = nullptr;
  guint16 port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string> routes_;
  int pages_served_ = 0;
};

}  // namespace testsupport
