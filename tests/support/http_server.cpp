#include "support/http_server.h"

#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

HttpServer::HttpServer() {
  service_ = g_threaded_socket_service_new(16);
  GError* error = nullptr;
  port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, &error);
  if (error) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("loopback server: " + message);
  }
  g_signal_connect(service_, "run", G_CALLBACK(OnConnection), this);
  g_socket_service_start(service_);
}

HttpServer::~HttpServer() {
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_signal_handlers_disconnect_by_data(service_, this);
  g_object_unref(service_);
}

void HttpServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

gboolean HttpServer::OnConnection(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                                  gpointer self) {
  static_cast<HttpServer*>(self)->Serve(connection);
  return TRUE;
}

void HttpServer::Serve(GSocketConnection* connection) {
  GInputStream* raw_in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  std::unique_ptr<GDataInputStream, GObjectUnref> in(g_data_input_stream_new(raw_in));
  g_data_input_stream_set_newline_type(in.get(), G_DATA_STREAM_NEWLINE_TYPE_ANY);

  std::string target;
  for (bool first = true;; first = false) {
    gsize length = 0;
    gchar* line = g_data_input_stream_read_line(in.get(), &length, nullptr, nullptr);
    if (!line) return;
    const std::string text(line, length);
    g_free(line);
    if (text.empty()) break;
    if (first) {
      const auto start = text.find(' ');
      const auto end = text.rfind(' ');
      if (start != std::string::npos && end > start) target = text.substr(start + 1, end - start - 1);
    }
  }

  Response response;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(target);
    const auto route = routes_.find(target.substr(0, target.find('?')));
    if (route != routes_.end()) {
      response = route->second;
    } else {
      response.status = 404;
      response.body = "<html><head><title>Not here</title></head><body>404</body></html>";
    }
  }

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                     "\r\nContent-Type: " + response.content_type +
                     "\r\nContent-Length: " +
                     std::to_string(response.content_length >= 0
                                        ? static_cast<unsigned long long>(response.content_length)
                                        : response.body.size()) +
                     "\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  g_output_stream_write_all(out, head.data(), head.size(), nullptr, nullptr, nullptr);
  g_output_stream_flush(out, nullptr, nullptr);
  if (response.delay_ms > 0) g_usleep(gulong(response.delay_ms) * 1000);
  g_output_stream_write_all(out, response.body.data(), response.body.size(), nullptr, nullptr,
                            nullptr);
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
}

}  // namespace testsupport
