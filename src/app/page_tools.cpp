// MainWindow: print preview, the snapshot tool, save page and page source.
#include <glib/gstdio.h>

#include <cstdio>
#include <glibmm/fileutils.h>
#include <gtkmm/filechooserdialog.h>

#include "app/main_window.h"
#include "app/page_capture.h"
#include "dialogs/print_preview.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "dialogs/edit_controls.h"
#include "tools/page_source.h"
#include "tools/snapshot.h"
#include "util/files.h"
#include "util/launch.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/text.h"

namespace app {
namespace {

// Every pattern goes into the same filter, so a file that matches any one of them is shown.
Glib::RefPtr<Gtk::FileFilter> Filter(const std::string& name, std::initializer_list<const char*> patterns) {
  auto filter = Gtk::FileFilter::create();
  filter->set_name(name);
  for (const char* pattern : patterns) filter->add_pattern(pattern);
  return filter;
}

// Only the name part is checked, and a dot must come after its first character: "shot.png" is
// true, while "shot", ".hidden" and "dir.v/shot" are false.
bool HasExtension(const std::string& path) {
  const std::string name = util::ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot > 0;
}

}  // namespace

// Right-clicks give three buttons a second action: Print takes a snapshot, Favourites saves the
// page, and Go shows the source.
void MainWindow::ConnectPageTools() {
  ui_.PrintButton.signal_clicked().connect([this] { ShowPrintPreview(); });
  OnRightClick(ui_.PrintButton, [this] { SnapshotToChosenFile(); });
  OnRightClick(ui_.FavouritesButton, [this] { SavePageAs(); });
  OnRightClick(ui_.GoButton, [this] { ShowPageSource(); });
}

void MainWindow::ShowPrintPreview() {
  // The page is laid out for print into a file only its owner can read, read back whole and
  // removed before the preview shows it.
  gchar* path = nullptr;
  GError* failure = nullptr;
  // g_file_open_tmp replaces the XXXXXX with a unique part; on failure its GError message is
  // reported and then freed.
  const int fd = g_file_open_tmp("kxbrowser-preview-XXXXXX.pdf", &path, &failure);
  if (fd < 0) {
    util::ReportMessage(std::string("Could not Preview the Page\r\n") +
                        (failure ? failure->message : ""));
    if (failure) g_error_free(failure);
    return;
  }
  // Only the path is needed, so the descriptor is closed straight away, before the page is printed
  // into the file.
  g_close(fd, nullptr);
  const std::string file = path;
  // The path is copied into a std::string before GLib's buffer is freed, because the callback
  // keeps that copy.
  g_free(path);
  host::BrowserControl* browser = CurrentBrowser();
  // The PDF is produced asynchronously. The callback captures the browser and the file name, so
  // the preview goes with the tab that asked for it.
  browser->PrintToPdf(file, [this, browser, file](const std::string& layout_error) {
    ShowPreviewDocument(*browser, file, layout_error);
  });
}

void MainWindow::ShowPreviewDocument(host::BrowserControl& browser, const std::string& file,
                                     const std::string& layout_error) {
  // The preview window is made once. Its Print button acts on previewed_browser_, the browser of
  // the last preview shown, not on the current tab.
  if (!print_preview_) {
    print_preview_ = std::make_unique<dialogs::PrintPreviewWindow>(this);
    print_preview_->signal_print().connect([this] {
      if (previewed_browser_) previewed_browser_->ShowPrintDialog(this);
    });
  }
  std::string error = layout_error;
  // When layout already failed, ShowDocument is skipped and the layout error is reported; in
  // either case the temporary file is removed after the attempt.
  const bool shown = error.empty() && print_preview_->ShowDocument(file, error);
  std::remove(file.c_str());
  if (!shown) {
    util::ReportMessage("Could not Preview the Page\r\n" + error);
    return;
  }
  // The browser is recorded only after a successful show, so Print always goes to the page that is
  // on view.
  previewed_browser_ = &browser;
  print_preview_->present();
}

void MainWindow::ReadPageScrollSize() { page_scroll_size_ = PageScrollSize(*CurrentBrowser()); }

void MainWindow::SnapshotToChosenFile() {
  // The scroll size is read before the dialog, so the area prompt can offer the page's dimensions.
  ReadPageScrollSize();
  Gtk::FileChooserDialog dialog(*this, "Choose File for Browser Image :-",
                                Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Save", Gtk::RESPONSE_OK);
  dialog.add_filter(Filter("All (*.jpg;*.jpeg;*.bmp;*.png)", {"*.jpg", "*.jpeg", "*.bmp", "*.png"}));
  dialog.add_filter(Filter("JPEG Image File (*.jpg;*.jpeg)", {"*.jpg", "*.jpeg"}));
  dialog.add_filter(Filter("Bitmaps (*.bmp)", {"*.bmp"}));
  dialog.add_filter(Filter("PNG Files (*.png)", {"*.png"}));
  dialog.add_filter(Filter("All Files (*.*)", {"*"}));
  dialog.set_current_folder(".");
  dialog.set_do_overwrite_confirmation(true);
  // The window may have begun to close while the dialog was up.
  if (dialog.run() != Gtk::RESPONSE_OK || closing_) return;
  std::string file = dialog.get_filename();
  dialog.hide();
  if (file.empty()) return;
  // With no extension, "shot" becomes "shot.png". The dialog's overwrite check only covered the
  // name as chosen, so the changed name is asked about again.
  if (!HasExtension(file)) {  // the default extension
    file += ".png";
    if (Glib::file_test(file, Glib::FILE_TEST_EXISTS) &&
        !util::AskQuestion(file + " already exists.\r\nDo you want to replace it?")) {
      return;
    }
  }
  SnapshotToFile(file);
}

void MainWindow::SnapshotToFile(const std::string& file) {
  const std::string caption = "Screen Area for " + file;
  const std::string prompt =
      tools::SnapshotAreaPrompt(page_scroll_size_.width, page_scroll_size_.height);
  std::string area = last_snapshot_area_;
  // The first prompt that exists is used: the prompt_for_area_ hook, then prompt_, then a plain
  // input box. The area starts as the last text entered and is edited in place.
  const bool confirmed = prompt_for_area_ ? prompt_for_area_(caption, prompt, area)
                         : prompt_      ? prompt_->PromptForText(caption, prompt, area)
                                  : dialogs::PromptDialog::PlainInputBox(this, caption, prompt, area);
  if (!confirmed) return;
  ApplySnapshotArea(area);
  std::string error;
  if (CapturePage(*CurrentBrowser(), snapshot_area_, file, &error)) {
    // A saved picture is opened with the desktop's default program for its file type; any failure
    // is shown with its reason.
    util::LaunchDocument(file);
  } else {
    util::ReportMessage(error);
  }
}

void MainWindow::ApplySnapshotArea(const std::string& area) {
  // The normalised text is kept to be offered next time and is then parsed against the page's
  // scroll size, so the stored text and the area that is used agree.
  last_snapshot_area_ = tools::NormaliseSnapshotArea(area);
  snapshot_area_ = tools::ParseSnapshotArea(last_snapshot_area_, page_scroll_size_.width,
                                            page_scroll_size_.height);
}

void MainWindow::SavePageAs() {
  // Without a location there is nothing to save.
  if (CurrentBrowser()->LocationURL().empty()) return;
  Gtk::FileChooserDialog dialog(*this, "Save Web Page", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Save", Gtk::RESPONSE_OK);
  auto complete = Filter("Web Page, complete (*.mhtml)", {"*.mhtml", "*.mht"});
  auto html = Filter("Web Page, HTML only (*.html;*.htm)", {"*.html", "*.htm"});
  dialog.add_filter(complete);
  dialog.add_filter(html);
  dialog.set_current_folder(".");
  // The suggested name is the trimmed tab title with each '/' made '_', since a file name cannot
  // hold one: "A/B" gives "A_B.mhtml", and an empty title gives "page.mhtml".
  std::string name = util::Trim(CurrentTab().Title());
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  dialog.set_current_name((name.empty() ? "page" : name) + ".mhtml");
  dialog.set_do_overwrite_confirmation(true);
  // The page of the tab current when asked, even if another tab opened meanwhile (a page
  // handed over by a new start); nothing once the window has begun to close.
  Tab& tab = CurrentTab();
  if (dialog.run() != Gtk::RESPONSE_OK || closing_) return;
  // The filters are compared by identity, so only the HTML-only filter saves bare HTML; any other
  // choice saves the complete page.
  const bool whole = dialog.get_filter() != html;
  std::string file = dialog.get_filename();
  dialog.hide();
  if (file.empty()) return;
  if (!HasExtension(file)) file += whole ? ".mhtml" : ".html";
  std::string error;
  if (!tab.Browser().SavePage(file, whole, error)) {
    util::ReportMessage("Could not save " + file + "\r\n" + error);
  }
}

void MainWindow::ShowPageSource() {
  const std::string address = ui_.AddressBox.get_entry()->get_text();
  // Nothing happens for an empty address or while a page is loading.
  if (address.empty() || CurrentBrowser()->Busy()) return;
  // The text viewer gets the file as one argument, through the desktop's default program for
  // text; where none can show it, the program's own text display window does.
  if (tools::IsLocalAddress(address)) {
    // For a local address the source file itself is opened; if no program takes it, its text is
    // read into the window.
    const std::string file = tools::LocalSourcePath(address);
    if (!util::OpenAsText(file)) ShowPageSourceInWindow(address, util::ReadTextFile(file));
    return;
  }
  const std::optional<std::string> source = CurrentBrowser()->PageSource();
  if (!source) return;
  // A fetched page's source is written to a fixed file in the program folder, replacing it each
  // time; if writing or opening fails, the window shows the text.
  const std::string copy = util::ProgramFolder() + "kxqbrows.htm";
  if (util::WriteDocumentFile(copy, *source) && util::OpenAsText(copy)) return;
  ShowPageSourceInWindow(address, *source);
}

void MainWindow::ShowPageSourceInWindow(const std::string& address, const std::string& source) {
  // Without a text display window nothing is shown. The window is made read-only with its button
  // row hidden, and its text is replaced before it is raised.
  if (!text_display_) return;
  dialogs::TextDisplayWindow& display = *text_display_;
  display.set_title("KXBrowser - Page Source");
  display.SetTitleText(address);
  display.TextArea.set_editable(false);
  display.ButtonRow.hide();
  dialogs::ReplaceEditText(display.TextArea, source);
  display.show();
  display.present();
}

}  // namespace app
