// kxbrowser: a compact tabbed web browser around WebKitGTK.
#include <glibmm/exceptionhandler.h>
#include <gtkmm/application.h>

#include <cstdlib>
#include <exception>

#include "app/gtk_presenter.h"
#include "app/main_window.h"
#include "dialogs/find_dialog.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "host/webkit_browser.h"
#include "util/messages.h"
#include "util/text.h"

int main(int argc, char* argv[]) {
  // Software rendering without compositing needs less memory and is as fast on a desktop page.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  util::LibraryStartup();
  gtk_init(&argc, &argv);  // takes the toolkit's own options out of the command line
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto application = Gtk::Application::create("", Gio::APPLICATION_NON_UNIQUE);

  app::TForm1 form(host::MakeWebKitBrowser, args);
  dialogs::Tkxgrabstr prompt(&form);
  dialogs::Tkxfind find(&form);
  dialogs::Tkxdsply display(find, &form);
  form.SetDialogs(&prompt, &display, &find);
  app::GtkPresenter presenter(form);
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
  const int status = application->run(form);
  util::SetMessagePresenter(nullptr);
  return status;
}
