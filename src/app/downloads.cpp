// MainWindow: downloads (where to save them, their progress in the status bar, their end) and the
// user name and password a server asks for.
#include <glib.h>

#include "app/auth_dialog.h"
#include "app/main_window.h"
#include "util/messages.h"

namespace app {
namespace {

std::string FormatSize(std::uint64_t bytes) {
  gchar* text = g_format_size(bytes);
  std::string result = text;
  g_free(text);
  return result;
}

std::string BaseName(const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  std::string result = name;
  g_free(name);
  return result;
}

// A name offered by a server, made safe as a file name in a folder.
std::string SafeFileName(const std::string& suggested) {
  std::string name = suggested;
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "download";
  return name;
}

}  // namespace

std::string MainWindow::DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

void MainWindow::ConnectDownloadEvents(host::BrowserControl& browser) {
  browser.signal_download_started().connect([this](host::BrowserControl&, const std::string& suggested) {
    const std::string name = SafeFileName(suggested);
    if (choose_download_file_) return choose_download_file_(name);
    Gtk::FileChooserDialog dialog(*this, "Save Download", Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    dialog.set_current_folder(DownloadFolder());
    dialog.set_current_name(name);
    dialog.set_do_overwrite_confirmation(true);
    if (dialog.run() != Gtk::RESPONSE_OK) return std::string();
    return std::string(dialog.get_filename());
  });
  browser.signal_download_progress().connect([this](host::BrowserControl&, const std::string& file,
                                      std::uint64_t received, std::uint64_t total) {
    std::string text = "Downloading " + BaseName(file) + ": ";
    if (total > 0 && received <= total) {
      text += std::to_string(received * 100 / total) + "% of " + FormatSize(total);
    } else {
      text += FormatSize(received);
    }
    ui_.StatusBar.remove_all_messages();
    ui_.StatusBar.push(text);
  });
  browser.signal_download_finished().connect([this](host::BrowserControl&, const std::string& file) {
    ui_.StatusBar.remove_all_messages();
    ui_.StatusBar.push("Downloaded " + file);
  });
  browser.signal_download_failed().connect([this](host::BrowserControl&, const std::string& file,
                                    const std::string& reason) {
    ui_.StatusBar.remove_all_messages();
    ui_.StatusBar.push("Download failed: " + BaseName(file));
    util::ReportMessage("Could not download " + file + "\r\n" + reason);
  });
  browser.signal_authenticate().connect([this](host::BrowserControl&, const std::string& host,
                                  const std::string& realm) {
    if (ask_credentials_) return ask_credentials_(host, realm);
    return AskForCredentials(*this, host, realm);
  });
}

bool MainWindow::ConfirmCloseWithDownloads() {
  int running = 0;
  for (int n = 1; n <= kSlotCount; ++n) running += TabAt(n).Browser().DownloadsInProgress();
  if (running == 0) return true;
  const std::string question =
      running == 1 ? "A download is still running. Cancel it and close the program?"
                   : std::to_string(running) +
                         " downloads are still running. Cancel them and close the program?";
  if (!util::AskQuestion(question)) return false;
  for (int n = 1; n <= kSlotCount; ++n) {
    host::BrowserControl& browser = TabAt(n).Browser();
    if (browser.DownloadsInProgress() > 0) browser.CancelDownloads();
  }
  return true;
}

}  // namespace app
