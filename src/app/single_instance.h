// One running program per program folder: a later start hands its address to the running one
// through a local socket named after the folder, and ends. The unattended snapshot and print
// requests never take part: they always run in a process of their own.
//
// The socket is an abstract Unix socket, which has no file permissions: any local user can
// connect. So both ends check who is at the other end (the peer's credentials), and the
// listener bounds what a connection may cost: its message length, its idle time and the number
// of connections open at once.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <list>
#include <string>

namespace app {

// The abstract socket's name for a program folder.
std::string HandOverSocketName(const std::string& program_folder);

// Sends the address ("" only brings the window forward) to the program this user runs from
// this folder; false when there is none (or the socket is held by another user's process).
bool HandToRunningInstance(const std::string& program_folder, const std::string& address);

// What one hand-over connection may cost the running browser.
struct HandOverLimits {
  std::size_t max_message = 64 * 1024;  // bytes, the end mark included
  std::size_t max_connections = 8;      // open at once; a new one ends the oldest
  unsigned idle_ms = 2000;              // a connection that sends nothing for this long ends
};

// Listens for later starts from the same folder while it lives.
class InstanceListener {
 public:
  // on_address runs on the main loop for every acceptable address received from this user;
  // on_refused with the reason for an address of this user's that is not opened (another
  // user's connections are only logged). Owning the socket fails quietly (another program took
  // it first); the program then simply runs on its own.
  InstanceListener(const std::string& program_folder,
                   std::function<void(const std::string&)> on_address,
                   std::function<void(const std::string&)> on_refused, HandOverLimits limits = {});
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  bool Listening() const { return service_ != nullptr; }
  std::size_t OpenConnections() const { return open_.size(); }

 private:
  struct Connection;
  static gboolean OnIncoming(GSocketService*, GSocketConnection*, GObject*, gpointer self);
  static void OnRead(GObject* stream, GAsyncResult* result, gpointer data);
  static gboolean OnIdle(gpointer data);
  void ReadMore(Connection* connection);
  // Takes the connection out of the open ones; its pending read ends (and frees it) later.
  void Drop(Connection* connection);
  void Deliver(const std::string& message);
  void Refuse(const std::string& reason, bool tell_user);

  GSocketService* service_ = nullptr;
  std::function<void(const std::string&)> on_address_;
  std::function<void(const std::string&)> on_refused_;
  HandOverLimits limits_;
  std::list<Connection*> open_;  // oldest first
  std::chrono::steady_clock::time_point last_logged_refusal_{};
  int unlogged_refusals_ = 0;
  bool telling_user_ = false;  // a refusal's message box is up
};

}  // namespace app
