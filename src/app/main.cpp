// kxbrowser: a compact tabbed web browser around WebKitGTK.
#include <glibmm/exceptionhandler.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include <unistd.h>

#include "tools/command_line.h"
#include "app/display_loss.h"
#include "app/gtk_presenter.h"
#include "app/main_window.h"
#include "app/single_instance.h"
#include "dialogs/find_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "host/webkit_browser.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/phase_trace.h"
#include "util/termination.h"
#include "util/text.h"

namespace {

// Ends the process at once with its output flushed: an unattended run has written its picture,
// its session and its history when its window closes, and nobody waits while the window and the
// engine are taken apart piece by piece.
[[noreturn]] void EndUnattendedRun(int status) {
  util::TracePhase("exit");
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << tools::UsageText();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << tools::VersionText();
    return 0;
  }
  util::TracePhase("main entered");
  util::LibraryStartup();

  // A browser already running from this folder opens the address itself.
  const std::string current_folder = Glib::get_current_dir();
  const std::string address =
      tools::AbsoluteStartAddress(tools::CommandLineAddress({argv + 1, argv + argc}), current_folder);
  const bool unattended = tools::IsUnattendedRequest(address);
  if (!unattended && app::HandToRunningInstance(util::ProgramFolder(), address)) return 0;

  // An unattended run has no user to serve: no accessibility bus is started for it.
  if (unattended) setenv("NO_AT_BRIDGE", "1", 0);
  // Without compositing the engine needs far less memory (10 pages: about half the proportional
  // memory) and time (no software GL in the page's process). The environment's own setting wins.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(&argc, &argv);  // takes the toolkit's own options out of the command line
  Gtk::Main::init_gtkmm_internals();
  util::TracePhase("toolkit ready");
  std::vector<std::string> args(argv + 1, argv + argc);
  // A file named relative to the current folder opens that file, not a site of that name.
  if (const std::string given = tools::CommandLineAddress(args);
      tools::AbsoluteStartAddress(given, current_folder) != given) {
    args = {tools::AbsoluteStartAddress(given, current_folder)};
  }

  // An unattended run's page is asked for first: the engine starts while the window is made.
  std::optional<app::EarlyPage> early;
  if (unattended) early = app::RequestPageEarly(host::MakeWebKitBrowser, args);
  app::MainWindow window(host::MakeWebKitBrowser, args, std::move(early));
  util::TracePhase("widgets built");
  std::optional<app::InstanceListener> listener;
  if (!unattended) {
    listener.emplace(
        util::ProgramFolder(),
        [&window](const std::string& handed) {
          window.OpenInNewTab(handed);
          window.present();
        },
        [](const std::string& refusal) { util::ReportMessage(refusal); });
  }
  // The window's own dialogs; an unattended run has nobody to answer them.
  std::optional<dialogs::PromptDialog> prompt;
  std::optional<dialogs::FindDialog> find;
  std::optional<dialogs::TextDisplayWindow> display;
  if (!unattended) {
    prompt.emplace(&window);
    find.emplace(&window);
    display.emplace(*find, &window);
    window.SetDialogs(&*prompt, &*display, &*find);
  }
  app::GtkPresenter presenter(window);
  util::SetMessagePresenter(&presenter);
  Glib::add_exception_handler([] {
    try {
      throw;
    } catch (const std::exception& error) {
      util::ReportMessage(error.what());
    } catch (const Glib::Exception& error) {
      util::ReportMessage(error.what());
    }
  });
  // Ended by the system (logout, kill): closed as on a close, the session saved.
  util::OnTerminationSignal([&window] { window.RequestClose(); });
  // The desktop session ends and the display goes with it: the session is saved from what the
  // window knows.
  app::OnDisplayLoss([&window] { window.SaveSessionAtDisplayLoss(); });
  // The program ends when its window has closed.
  window.signal_closed().connect([] { gtk_main_quit(); });
  gtk_main();
  util::TracePhase("main loop left");
  util::SetMessagePresenter(nullptr);
  if (unattended) EndUnattendedRun(window.ExitStatus());
  const int status = window.ExitStatus();
  util::TracePhase("exit");
  return status;
}
