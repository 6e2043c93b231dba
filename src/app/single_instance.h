// One running program per program folder: a later start hands its address to the running one
// through a local socket named after the folder, and ends. The unattended snapshot and print
// requests never take part: they always run in a process of their own.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace app {

// Sends the address ("" only brings the window forward) to the program running from this
// folder; false when there is none.
bool HandToRunningInstance(const std::string& program_folder, const std::string& address);

// Listens for later starts from the same folder while it lives.
class InstanceListener {
 public:
  // on_address runs on the main loop for every address received. Owning the socket fails
  // quietly (another program took it first); the program then simply runs on its own.
  InstanceListener(const std::string& program_folder,
                   std::function<void(const std::string&)> on_address);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;
  bool Listening() const { return service_ != nullptr; }

 private:
  static gboolean OnIncoming(GSocketService*, GSocketConnection*, GObject*, gpointer self);
  static void OnRead(GObject* stream, GAsyncResult* result, gpointer data);

  GSocketService* service_ = nullptr;
  std::function<void(const std::string&)> on_address_;
};

}  // namespace app
