// A small HTTP (or HTTPS, with a self-signed certificate) server on the loopback interface for
// engine tests. Each connection is served on a worker thread of its own, so a slow answer never
// holds up the main loop the engine needs.
#pragma once

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class HttpServer {
 public:
  struct Response {
    int status = 200;
    std::string content_type = "text/html; charset=utf-8";
    std::string body;
    int delay_ms = 0;  // the body is sent this long after the headers
    std::vector<std::pair<std::string, std::string>> headers{};
    // The length announced, when not that of the body: a shorter body is a connection cut off.
    long long content_length = -1;
  };

  enum class Transport { Plain, Tls };

  explicit HttpServer(Transport transport = Transport::Plain);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Answers requests for path (without its query) with the response; unknown paths get 404.
  void Route(const std::string& path, Response response);
  // "http://127.0.0.1:port" + path ("https://…" with TLS).
  std::string Url(const std::string& path) const;
  // The request targets received so far ("/search?q=a"), in order.
  std::vector<std::string> Requests();

 private:
  static gboolean OnConnection(GThreadedSocketService*, GSocketConnection*, GObject*, gpointer);
  void Serve(GSocketConnection* connection);

  GSocketService* service_ = nullptr;
  GTlsCertificate* certificate_ = nullptr;  // only with TLS
  guint16 port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<std::string> requests_;
};

}  // namespace testsupport
