#include "app/single_instance.h"

#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <memory>

#include "app/command_line.h"
#include "util/messages.h"

namespace app {
namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

GSocketAddress* FolderAddress(const std::string& program_folder) {
  const std::string name = HandOverSocketName(program_folder);
  return g_unix_socket_address_new_with_type(name.c_str(), -1, G_UNIX_SOCKET_ADDRESS_ABSTRACT);
}

// The user at the other end of a connection; -1 when the system cannot tell.
long PeerUser(GSocketConnection* connection) {
  GCredentials* credentials =
      g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
  if (!credentials) return -1;
  GError* error = nullptr;
  const uid_t user = g_credentials_get_unix_user(credentials, &error);
  g_object_unref(credentials);
  if (error) {
    g_error_free(error);
    return -1;
  }
  return static_cast<long>(user);
}

bool SameUser(GSocketConnection* connection) {
  return PeerUser(connection) == static_cast<long>(getuid());
}

}  // namespace

// One connection being read: the bytes so far. A read is pending for as long as it exists, and
// that read's end frees it; owner is null once the listener has let it go.
struct InstanceListener::Connection {
  Connection(InstanceListener* listener, GSocketConnection* incoming)
      : owner(listener), stream(G_SOCKET_CONNECTION(g_object_ref(incoming))) {}
  InstanceListener* owner;
  GSocketConnection* stream;
  GCancellable* cancellable = g_cancellable_new();
  guint idle_timer = 0;
  std::string text;
  char buffer[4096];

  ~Connection() {
    if (idle_timer) g_source_remove(idle_timer);
    g_object_unref(cancellable);
    g_object_unref(stream);
  }
};

std::string HandOverSocketName(const std::string& program_folder) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, program_folder.c_str(), -1);
  const std::string name = std::string("kxbrowser-") + digest;
  g_free(digest);
  return name;
}

bool HandToRunningInstance(const std::string& program_folder, const std::string& address) {
  std::unique_ptr<GSocketAddress, Unref> target(FolderAddress(program_folder));
  std::unique_ptr<GSocketClient, Unref> client(g_socket_client_new());
  g_socket_client_set_timeout(client.get(), 5);
  GSocketConnection* raw = g_socket_client_connect(
      client.get(), G_SOCKET_CONNECTABLE(target.get()), nullptr, nullptr);
  if (!raw) return false;
  std::unique_ptr<GSocketConnection, Unref> connection(raw);
  // Anyone can take an abstract socket's name first: the address goes only to our own user.
  if (!SameUser(connection.get())) {
    util::AppendToMessageLog("The hand-over socket of " + program_folder +
                             " belongs to another user: this browser runs on its own.");
    return false;
  }
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
  // The address and then an end mark, so that the listener knows the message is whole.
  const std::string message = address + '\n';
  const bool sent = g_output_stream_write_all(out, message.data(), message.size(), nullptr,
                                              nullptr, nullptr) &&
                    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
  return sent;
}

InstanceListener::InstanceListener(const std::string& program_folder,
                                   std::function<void(const std::string&)> on_address,
                                   std::function<void(const std::string&)> on_refused,
                                   HandOverLimits limits)
    : on_address_(std::move(on_address)), on_refused_(std::move(on_refused)), limits_(limits) {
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
  while (!open_.empty()) Drop(open_.front());
  if (!service_) return;
  g_signal_handlers_disconnect_by_data(service_, this);
  g_socket_service_stop(service_);
  g_socket_listener_close(G_SOCKET_LISTENER(service_));
  g_object_unref(service_);
}

gboolean InstanceListener::OnIncoming(GSocketService*, GSocketConnection* stream, GObject*,
                                      gpointer data) {
  auto* self = static_cast<InstanceListener*>(data);
  const long user = PeerUser(stream);
  if (user != static_cast<long>(getuid())) {
    g_io_stream_close(G_IO_STREAM(stream), nullptr, nullptr);
    self->Refuse("Refused a hand-over from user " + (user < 0 ? "unknown" : std::to_string(user)) +
                     ": only this user's own starts may hand over an address.",
                 false);
    return TRUE;
  }
  // A flood of idle connections must not take every file descriptor or shut out a real start.
  if (self->open_.size() >= self->limits_.max_connections) self->Drop(self->open_.front());
  auto* connection = new Connection(self, stream);
  self->open_.push_back(connection);
  connection->idle_timer = g_timeout_add(self->limits_.idle_ms, OnIdle, connection);
  self->ReadMore(connection);
  return TRUE;
}

void InstanceListener::ReadMore(Connection* connection) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection->stream));
  g_input_stream_read_async(in, connection->buffer, sizeof connection->buffer, G_PRIORITY_DEFAULT,
                            connection->cancellable, OnRead, connection);
}

void InstanceListener::Drop(Connection* connection) {
  open_.remove(connection);
  connection->owner = nullptr;
  if (connection->idle_timer) g_source_remove(connection->idle_timer);
  connection->idle_timer = 0;
  g_cancellable_cancel(connection->cancellable);
}

gboolean InstanceListener::OnIdle(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->idle_timer = 0;
  if (connection->owner) connection->owner->Drop(connection);
  return G_SOURCE_REMOVE;
}

// Reads until the sender closes; then the message (without its end mark) is one address.
void InstanceListener::OnRead(GObject* stream, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
  const gssize count = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
  InstanceListener* self = connection->owner;
  if (!self) return;  // dropped: idle, ousted by newer connections, or the listener has gone
  if (count > 0) {
    connection->text.append(connection->buffer, static_cast<std::size_t>(count));
    if (connection->text.size() <= self->limits_.max_message) {
      self->ReadMore(connection.release());
      return;
    }
  }
  self->Drop(connection.get());
  if (count > 0) {
    self->Refuse("Refused a hand-over longer than " + std::to_string(self->limits_.max_message) +
                     " bytes.",
                 true);
    return;
  }
  std::string message = std::move(connection->text);
  if (count < 0 || message.empty() || message.back() != '\n') return;  // not a whole message
  message.pop_back();
  self->Deliver(message);
}

void InstanceListener::Deliver(const std::string& message) {
  const std::string refusal = HandOverRefusal(message);
  if (!refusal.empty()) {
    Refuse(refusal, true);
    return;
  }
  // This runs from a GIO callback: nothing may throw through it.
  try {
    on_address_(message);
  } catch (const std::exception& error) {
    Refuse(std::string("Could not open a handed-over address: ") + error.what(), true);
  }
}

// Every refusal is logged (another user's flood at most once a second); a refusal of this
// user's address is told once, not in one box per message: while a box is up, the rest is only
// logged.
void InstanceListener::Refuse(const std::string& reason, bool tell_user) {
  const auto now = std::chrono::steady_clock::now();
  if (tell_user || now - last_logged_refusal_ >= std::chrono::seconds(1)) {
    std::string entry = reason;
    if (unlogged_refusals_ > 0) {
      entry += " (" + std::to_string(unlogged_refusals_) + " more refused before)";
    }
    util::AppendToMessageLog(entry);
    last_logged_refusal_ = now;
    unlogged_refusals_ = 0;
  } else {
    ++unlogged_refusals_;
  }
  if (!tell_user || telling_user_ || !on_refused_) return;
  telling_user_ = true;
  try {
    on_refused_(reason);
  } catch (...) {
  }
  telling_user_ = false;
}

}  // namespace app
