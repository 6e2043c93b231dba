// TForm1: print preview, the snapshot tool, save page and page source.
#include <glibmm/fileutils.h>
#include <gtkmm/filechooserdialog.h>

#include "app/main_window.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "util/edit_controls.h"
#include "tools/page_source.h"
#include "tools/snapshot.h"
#include "util/files.h"
#include "util/launch.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/text.h"

namespace app {
namespace {

Glib::RefPtr<Gtk::FileFilter> Filter(const std::string& name, std::initializer_list<const char*> patterns) {
  auto filter = Gtk::FileFilter::create();
  filter->set_name(name);
  for (const char* pattern : patterns) filter->add_pattern(pattern);
  return filter;
}

bool HasExtension(const std::string& path) {
  const std::string name = util::ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot > 0;
}

}  // namespace

void TForm1::ConnectPageTools() {
  prtbtn.signal_clicked().connect([this] { prtbtnClick(); });
  OnRightClick(prtbtn, [this] { prtbtnContextPopup(); });
  OnRightClick(BitBtn4, [this] { BitBtn4ContextPopup(); });
  OnRightClick(Button1, [this] { Button1ContextPopup(); });
}

void TForm1::prtbtnClick() { CurrentBrowser->ShowPrintDialog(this); }

void TForm1::prtbtnContextPopup() {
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
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string file = dialog.get_filename();
  dialog.hide();
  if (file.empty()) return;
  if (!HasExtension(file)) {  // the default extension
    file += ".png";
    if (Glib::file_test(file, Glib::FILE_TEST_EXISTS) &&
        !util::AskQuestion(file + " already exists.\r\nDo you want to replace it?")) {
      return;
    }
  }
  SnapshotToFile(file);
}

void TForm1::SnapshotToFile(const std::string& file) {
  const std::string caption = "Screen Area for " + file;
  const std::string prompt = tools::SnapshotAreaPrompt(PageScrollWidth, PageScrollHeight);
  std::string area = LastSnapshotArea;
  const bool confirmed = PromptForArea ? PromptForArea(caption, prompt, area)
                         : Prompt      ? Prompt->PromptForText(caption, prompt, area)
                                  : dialogs::Tkxgrabstr::PlainInputBox(this, caption, prompt, area);
  if (!confirmed) return;
  ApplySnapshotArea(area);
  SizeBrowserForSnapshot();
  SnapshotFile = file;
  // Pages loading meanwhile must not take this for an unattended snapshot request.
  SnapshotInProgress = true;
  std::string error;
  const bool taken = TakeSnapshot(&error);
  SnapshotInProgress = false;
  if (taken) {
    util::LaunchDocument(SnapshotFile);
  } else {
    util::ReportMessage(error);
  }
  SnapshotFile.clear();
}

void TForm1::ApplySnapshotArea(const std::string& area) {
  LastSnapshotArea = tools::NormaliseSnapshotArea(area);
  const tools::SnapshotArea parsed =
      tools::ParseSnapshotArea(LastSnapshotArea, PageScrollWidth, PageScrollHeight);
  SnapshotWidth = parsed.width;
  SnapshotHeight = parsed.height;
  SnapshotLeft = parsed.left;
  SnapshotTop = parsed.top;
}

void TForm1::BitBtn4ContextPopup() {
  if (CurrentBrowser->LocationURL().empty()) return;
  Gtk::FileChooserDialog dialog(*this, "Save Web Page", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button("_Save", Gtk::RESPONSE_OK);
  auto complete = Filter("Web Page, complete (*.mhtml)", {"*.mhtml", "*.mht"});
  auto html = Filter("Web Page, HTML only (*.html;*.htm)", {"*.html", "*.htm"});
  dialog.add_filter(complete);
  dialog.add_filter(html);
  dialog.set_current_folder(".");
  std::string name = util::Trim(TabTitle[SlotOf(*CurrentBrowser) > 0 ? SlotOf(*CurrentBrowser) : 1]);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  dialog.set_current_name((name.empty() ? "page" : name) + ".mhtml");
  dialog.set_do_overwrite_confirmation(true);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  const bool whole = dialog.get_filter() != html;
  std::string file = dialog.get_filename();
  dialog.hide();
  if (file.empty()) return;
  if (!HasExtension(file)) file += whole ? ".mhtml" : ".html";
  std::string error;
  if (!CurrentBrowser->SavePage(file, whole, error)) {
    util::ReportMessage("Could not save " + file + "\r\n" + error);
  }
}

void TForm1::Button1ContextPopup() {
  const std::string address = Edit1.get_entry()->get_text();
  if (address.empty() || CurrentBrowser->Busy()) return;
  // The text viewer gets the file as one argument, through the desktop's default program for
  // text; where none can show it, the program's own text display window does.
  if (tools::IsLocalAddress(address)) {
    const std::string file = tools::LocalSourcePath(address);
    if (!util::OpenAsText(file)) ShowPageSource(address, util::ReadTextFile(file));
    return;
  }
  const std::optional<std::string> source = CurrentBrowser->PageSource();
  if (!source) return;
  const std::string copy = util::ProgramFolder() + "kxqbrows.htm";
  if (util::WriteDocumentFile(copy, *source) && util::OpenAsText(copy)) return;
  ShowPageSource(address, *source);
}

void TForm1::ShowPageSource(const std::string& address, const std::string& source) {
  if (!TextDisplay) return;
  dialogs::Tkxdsply& display = *TextDisplay;
  display.set_title("KXBrowser - Page Source");
  display.SetTitleText(address);
  display.Memo1.set_editable(false);
  display.buttonpanel.hide();
  util::ReplaceEditText(display.Memo1, source);
  display.show();
  display.present();
}

}  // namespace app
