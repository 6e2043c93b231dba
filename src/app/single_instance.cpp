#include "app/single_instance.h"

#include <gio/gunixsocketaddress.h>

namespace app {
namespace {

constexpr gsize kMaxMessage = 64 * 1024;

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// An abstract socket (no file to leave behind) named after the folder.
GSocketAddress* FolderAddress(const std::string& program_folder) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, program_folder.c_str(), -1);
  const std::string name = std::string("kxbrowser-") + digest;
  g_free(digest);
  return g_unix_socket_address_new_with_type(name.c_str(), -1, G_UNIX_SOCKET_ADDRESS_ABSTRACT);
}

// One message in flight: the bytes read so far from one connection.
struct Incoming {
  GSocketConnection* connection;
  std::function<void(const std::string&)>* on_address;
  std::string text;
  char buffer[4096];
};

}  // namespace

bool HandToRunningInstance(const std::string& program_folder, const std::string& address) {
  std::unique_ptr<GSocketAddress, Unref> target(FolderAddress(program_folder));
  std::unique_ptr<GSocketClient, Unref> client(g_socket_client_new());
  GSocketConnection* raw = g_socket_client_connect(
      client.get(), G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
  if (!raw) return false;
  std::unique_ptr<GSocketConnection, Unref> connection(raw);
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
  // The address and then an end mark, so that the listener knows the message is whole.
  const std::string message = address + '\n';
  const bool sent = g_output_stream_write_all(out, message.data(), message.size(), nullptr,
                                              nullptr, nullptr) &&
                    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  return sent;
}

InstanceListener::InstanceListener(const std::string& program_folder,
                                   std::function<void(const std::string&)> on_address)
    : on_address_(std::move(on_address)) {
  std::unique_ptr<GSocketAddress, Unref> address(FolderAddress(program_folder));
  GSocketService* service = g_socket_service_new();
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address.get(),
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, nullptr)) {
    g_object_unref(service);
    return;
  }
  service_ = service;
  g_signal_connect(service_, "incoming", G_CALLBACK(OnIncoming), this);
  g_socket_service_start(service_);
}

InstanceListener::~InstanceListener() {
  if (!service_) return;
  g_signal_handlers_disconnect_by_data(service_, this);
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
}

gboolean InstanceListener::OnIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                                      gpointer self) {
  auto* incoming = new Incoming{G_SOCKET_CONNECTION(g_object_ref(connection)),
                                &static_cast<InstanceListener*>(self)->on_address_, {}, {}};
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  g_input_stream_read_async(in, incoming->buffer, sizeof incoming->buffer, G_PRIORITY_DEFAULT,
                            nullptr, OnRead, incoming);
  return TRUE;
}

// Reads until the sender closes; then the message (without its end mark) is one address.
void InstanceListener::OnRead(GObject* stream, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Incoming> incoming(static_cast<Incoming*>(data));
  const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
  if (count > 0 && incoming->text.size() < kMaxMessage) {
    incoming->text.append(incoming->buffer, static_cast<std::size_t>(count));
    Incoming* next = incoming.release();
    g_input_stream_read_async(G_INPUT_STREAM(stream), next->buffer, sizeof next->buffer,
                              G_PRIORITY_DEFAULT, nullptr, OnRead, next);
    return;
  }
  std::string text = incoming->text;
  g_object_unref(incoming->connection);
  if (text.empty() || text.back() != '\n') return;  // not a whole message
  text.pop_back();
  (*incoming->on_address)(text);
}

}  // namespace app
