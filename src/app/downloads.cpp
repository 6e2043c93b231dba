/*
 * Handles the download and log-in requests of each browser it watches. Watch connects to the
 * browser's signals through track_obj, so the handlers go with this object. A destination or
 * credentials come from choose_ or ask_credentials_ when set; otherwise they come from a dialog
 * that ShowUntilAnswered keeps in dialogs_ until it is answered. Progress, completion and failure
 * go to show_status_. ConfirmClose counts the running downloads of all browsers and cancels them
 * once the user agrees.
 */
#include "app/downloads.h"

#include <glib.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include "app/auth_dialog.h"
#include "util/messages.h"

namespace app {
namespace {

// g_format_size gives a readable size in decimal units, such as "1.0 MB" for 1000000 bytes; the
// string it allocates is freed here.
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
  // Slashes, backslashes and control characters become '_', so "a/../b" becomes "a_.._b" and stays
  // in the folder; an empty, "." or ".." name becomes "download".
  std::string name = suggested;
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "download";
  return name;
}

}  // namespace

Downloads::Downloads(Gtk::Window& parent, std::function<void(const std::string&)> show_status)
    : parent_(parent), show_status_(std::move(show_status)) {}

std::string Downloads::Folder() {
  // Falls back to the home folder when no download folder is set or it is not a directory.
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

void Downloads::ShowUntilAnswered(std::unique_ptr<Gtk::Dialog> dialog,
                                  std::function<void(int)> answered) {
  // Kept before the move, since ownership passes to dialogs_ below.
  Gtk::Dialog* shown = dialog.get();
  shown->signal_response().connect([this, shown, answered = std::move(answered)](int response) {
    // The answer is taken first, while the dialog's widgets still exist.
    answered(response);
    // Not from inside its own signal: the dialog goes once the main loop is idle.
    shown->hide();
    // track_obj drops the idle callback if this object is destroyed before it runs.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this, shown] {
          std::erase_if(dialogs_, [shown](const auto& dialog) { return dialog.get() == shown; });
        },
        *this));
  });
  dialogs_.push_back(std::move(dialog));
  shown->show();
}

void Downloads::ChooseFile(const std::string& suggested,
                           host::BrowserControl::DownloadDestination answer) {
  const std::string name = SafeFileName(suggested);
  if (choose_) {
    answer(choose_(name));
    return;
  }
  auto dialog = std::make_unique<Gtk::FileChooserDialog>(parent_, "Save Download",
                                                         Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog->set_modal(true);
  dialog->add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog->add_button("_Save", Gtk::RESPONSE_OK);
  dialog->set_default_response(Gtk::RESPONSE_OK);
  dialog->set_current_folder(Folder());
  dialog->set_current_name(name);
  dialog->set_do_overwrite_confirmation(true);
  // The reference stays valid in the callback: the chooser is owned by dialogs_ until the idle
  // removal, which comes after the answer.
  Gtk::FileChooserDialog& chooser = *dialog;
  ShowUntilAnswered(std::move(dialog), [&chooser, answer = std::move(answer)](int response) {
    // Cancel or closing the chooser answers with an empty path.
    answer(response == Gtk::RESPONSE_OK ? std::string(chooser.get_filename()) : std::string());
  });
}

void Downloads::Watch(host::BrowserControl& browser) {
  browser.signal_download_started().connect(sigc::track_obj(
      [this](host::BrowserControl&, const std::string& suggested,
             const host::BrowserControl::DownloadDestination& answer) {
        ChooseFile(suggested, answer);
      },
      *this));
  browser.signal_download_progress().connect(sigc::track_obj(
      [this](host::BrowserControl&, const std::string& file, std::uint64_t received,
             std::uint64_t total) {
        std::string text = "Downloading " + BaseName(file) + ": ";
        // Percent only when the total is known and not exceeded, so 512 of 2048 bytes shows 25%;
        // otherwise only the received size is shown.
        if (total > 0 && received <= total) {
          text += std::to_string(received * 100 / total) + "% of " + FormatSize(total);
        } else {
          text += FormatSize(received);
        }
        show_status_(text);
      },
      *this));
  browser.signal_download_finished().connect(
      sigc::track_obj([this](host::BrowserControl&,
                             const std::string& file) { show_status_("Downloaded " + file); },
                      *this));
  browser.signal_download_failed().connect(sigc::track_obj(
      [this](host::BrowserControl&, const std::string& file, const std::string& reason) {
        show_status_("Download failed: " + BaseName(file));
        util::ReportMessage("Could not download " + file + "\r\n" + reason);
      },
      *this));
  browser.signal_authenticate().connect(sigc::track_obj(
      [this](host::BrowserControl&, const std::string& host, const std::string& realm,
             const host::BrowserControl::CredentialsAnswer& answer) {
        // ask_credentials_, when set, answers without a dialog.
        if (ask_credentials_) {
          answer(ask_credentials_(host, realm));
          return;
        }
        auto dialog = std::make_unique<CredentialsDialog>(parent_, host, realm);
        const CredentialsDialog& asked = *dialog;
        ShowUntilAnswered(std::move(dialog), [&asked, answer](int response) {
          answer(asked.Answer(response));
        });
      },
      *this));
}

bool Downloads::ConfirmClose(const std::vector<host::BrowserControl*>& browsers) {
  int running = 0;
  for (host::BrowserControl* browser : browsers) running += browser->DownloadsInProgress();
  if (running == 0) return true;
  const std::string question =
      running == 1 ? "A download is still running. Cancel it and close the program?"
                   : std::to_string(running) +
                         " downloads are still running. Cancel them and close the program?";
  // When the question is declined, nothing is cancelled and the close is refused.
  if (!util::AskQuestion(question)) return false;
  for (host::BrowserControl* browser : browsers) {
    if (browser->DownloadsInProgress() > 0) browser->CancelDownloads();
  }
  return true;
}

}  // namespace app
