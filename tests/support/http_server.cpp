#include "support/http_server.h"

#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

// Made once with: openssl req -x509 -newkey rsa:2048 -nodes -days 36500
//   -subj "/CN=kx-test.invalid" -addext "subjectAltName=IP:127.0.0.1"
// Self-signed, so the engine rejects it until the user accepts it for the host.
constexpr const char* kCertificateAndKey =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDKDCCAhCgAwIBAgIUTRIqRJjU4L2fk3ufohSsnqHAyv0wDQYJKoZIhvcNAQEL\n"
    "BQAwGjEYMBYGA1UEAwwPa3gtdGVzdC5pbnZhbGlkMCAXDTI2MTIxMjE1NDgyNVoY\n"
    "DzIxMjYxMTE4MTU0ODI1WjAaMRgwFgYDVQQDDA9reC10ZXN0LmludmFsaWQwggEi\n"
    "MA0GCSqGSIb3DQEBAQUAA4IBDwAwggEKAoIBAQDb66pqGCIr1Gev4z7uSsc6PKb6\n"
    "1RizAMAPDrvjII8fmkKNycBP+BTD9ajSUhea/GjGYNzy2y2E7cu8BB37y3ZjgyTs\n"
    "5fbJQJoOmO0ele577eb8hIlHfgZwdHcB851SoVQBAMsjmMGiBoRMTJ7ViFhijmFG\n"
    "HefyvJg2i6xKVH9Z6s5ecpIdfWfqNXj+EnPOx37bOGORDBgeY6XAbqRB55gG1oFA\n"
    "Oc9qfpBnp7F7dFAtC/MPBRz+N9UIiPHgJ5qBiMpHNuDzSCBr1lAf7xCII+XuIKkq\n"
    "6+fYm4k2C6XkdO2DuXGdflL7aKEzu47J0X6+Ny29XFtqMyCDTlvRnrgMrfAVAgMB\n"
    "AAGjZDBiMB0GA1UdDgQWBBSDHmr7Qe6wyUKK5xhuQxRNBa6dxjAfBgNVHSMEGDAW\n"
    "gBSDHmr7Qe6wyUKK5xhuQxRNBa6dxjAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQI\n"
    "MAaHBH8AAAEwDQYJKoZIhvcNAQELBQADggEBAIMWB+pBhmd1gnCLIapwPc6q9HOC\n"
    "3PL9TNdqCI/AV2mXwrXLZrHN8iGrCeF/5zI6txlqGMiS2o3/zJBkoacL2n8CTDHq\n"
    "/5b/s64mXOYM+Jud+4hZYd5CRgVhEuLfVtPBIYeDQc5cXDwCtqcTASKMpYp0DWSK\n"
    "ont7jdDRUMTDXZean37OCsdhVuxfNitLc5DmrrXYUSf411rdbhnUwQzT5ATgX+Zl\n"
    "nUGhb0EyDrRe9ERAsyHhoOPUWfBBp7y9tQADi2lkxZMRtf3ZTqfAUnPbnVt8v0tU\n"
    "m9gswldSMD3m7k2Fjzei5RL6HZshhhCmelNXXCEzM87bahYHAXae93L3IWs=\n"
    "-----END CERTIFICATE-----\n"
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvgIBADANBgkqhkiG9w0BAQEFAASCBKgwggSkAgEAAoIBAQDb66pqGCIr1Gev\n"
    "4z7uSsc6PKb61RizAMAPDrvjII8fmkKNycBP+BTD9ajSUhea/GjGYNzy2y2E7cu8\n"
    "BB37y3ZjgyTs5fbJQJoOmO0ele577eb8hIlHfgZwdHcB851SoVQBAMsjmMGiBoRM\n"
    "TJ7ViFhijmFGHefyvJg2i6xKVH9Z6s5ecpIdfWfqNXj+EnPOx37bOGORDBgeY6XA\n"
    "bqRB55gG1oFAOc9qfpBnp7F7dFAtC/MPBRz+N9UIiPHgJ5qBiMpHNuDzSCBr1lAf\n"
    "7xCII+XuIKkq6+fYm4k2C6XkdO2DuXGdflL7aKEzu47J0X6+Ny29XFtqMyCDTlvR\n"
    "nrgMrfAVAgMBAAECggEAZRyDg/bnkxY7u9rzvpSD58smDJI4Imi4ZNPl36XDGAkR\n"
    "C2aUdE//oB8MyPI0Zy4gsACt5TyPP5wjPST5ciCYJGWR7xdF8T6x9f8qmhLeDH2T\n"
    "Y0s+YK/ZHw/0/WE31ltVJ4bpXsrnT+rGHdxmdI+U72892wJ595jtNLrf8mbKDJj1\n"
    "rJ6tr/tSAiS8JQAQvWVarefXT4A0xfPbDvd31Ymqy8DU5BXuxuDhZCyLcGi91bcw\n"
    "tE2pJpzQgccOtcRytjelzf7Y09i2jhrMCnhK80gV6Z9Z3WgzfsfL8skYMz486aiA\n"
    "oGTFgRJ4FaQIOi6wjOsIRiZl6/AwZm01wXMwkV1DawKBgQDtqruicE/wveXUsh+V\n"
    "mrTextbmc2up44gnH12sX2FVeRWz46aws2nbvexjd+QGtyNK772QTAe7YAgkCK1W\n"
    "kW38wVmbxo5WXGqFVzVJ41MMeWMwoBLgvfo4OcrWSoyp06z17EcP0Nz2/sXPb71r\n"
    "re4qihyke7+DcdyuuQ/I/0ZohwKBgQDs4n23eTT55O7w6ZVajF0ENlxa8h9PE+BQ\n"
    "6t4LXt+NEtj7GMcBvJFpzseHl6Lf1DtylHIsxMK5iohaWxbXDPM7ahXHe1xo2o9E\n"
    "LaBuyyiLYSD/mkE+8vFCJXAHMUhd20X6YfK87eRmpjY8+SfcIZdOfbLci4faRM1P\n"
    "KFPaEQm1gwKBgQDIp8QA8ffcFkfLmpNl+JbKG3BmYn48kfhqp2Wr2V9RDYjQNtyO\n"
    "BPvT5XaFyDwBm281nlEaWcaRYROecKEAHIqSwh9IkIutyBq69xTri/ya5IVlEVC+\n"
    "5EY0YD6rS4eU/jzh6Bla9gkIk7MoXnu7RL52teJW0I+xh1k9Pstf9H5aUwKBgQC3\n"
    "MsJ/LmHmEUMpVbyH9p3JMDFktHO6OGj2q21l5c2F0Nm194eQtEDRT3XIS2FPMVd4\n"
    "WY2jSdg+ngCtwFx9nCpP/M8zIxhojv7Vf2Pfy4ZjpI5cnvNut3wV59Yn+dk5nOcV\n"
    "qMKNkn1dVZYEubw15lSaA2RcZByAlU0ittGCiEK1+QKBgDOm9Ynkye5edJDcQOHO\n"
    "yhAktTpFfvaHDXJ7ty+8wfTJ6TRHzE4JKO7N2TLLFXA/blNy0ruRmSgdXdRqywig\n"
    "jciW6m0CXkPtlT1+ilb4ssy4GSu+jHPN2FfQpXw5QNhWtoE9FWd3Xo/xExkMWaOs\n"
    "CqF5ZtjOZHtUI2iiCy0e1ijF\n"
    "-----END PRIVATE KEY-----\n";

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

HttpServer::HttpServer(Transport transport) {
  GError* error = nullptr;
  if (transport == Transport::Tls) {
    certificate_ = g_tls_certificate_new_from_pem(kCertificateAndKey, -1, &error);
    if (!certificate_) {
      const std::string message = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      throw std::runtime_error("test certificate: " + message);
    }
  }
  service_ = g_threaded_socket_service_new(16);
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
  if (certificate_) g_object_unref(certificate_);
}

void HttpServer::Route(const std::string& path, Response response) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(response);
}

std::string HttpServer::Url(const std::string& path) const {
  return (certificate_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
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
  std::unique_ptr<GIOStream, GObjectUnref> stream(G_IO_STREAM(g_object_ref(connection)));
  if (certificate_) {
    stream.reset(g_tls_server_connection_new(G_IO_STREAM(connection), certificate_, nullptr));
    // A client that refuses the certificate ends the handshake: nothing to serve.
    if (!stream || !g_tls_connection_handshake(G_TLS_CONNECTION(stream.get()), nullptr, nullptr)) {
      return;
    }
  }
  GInputStream* raw_in = g_io_stream_get_input_stream(stream.get());
  GOutputStream* out = g_io_stream_get_output_stream(stream.get());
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
  g_io_stream_close(stream.get(), nullptr, nullptr);
}

}  // namespace testsupport
