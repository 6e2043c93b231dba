// TForm1: the main window. A top bar of tools, the tab strip of 100 slots (each one tab page and
// its browser control), the status bar, and the handlers that tie them together.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/statusbar.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/key_filter.h"
#include "app/slot_array.h"
#include "app/window_timer.h"
#include "host/browser_control.h"
#include "host/speech_voice.h"

namespace dialogs {
class Tkxgrabstr;
class Tkxdsply;
class Tkxfind;
}  // namespace dialogs

namespace app {

class FindBar;

inline constexpr const char* kMainCaption = "VE Dadad Uduzovu";
inline constexpr const char* kCaptionPrefix = "KX Browser - ";

class TForm1 : public Gtk::Window {
 public:
  // args: the command-line arguments after the program name.
  TForm1(host::BrowserFactory factory, std::vector<std::string> args);
  ~TForm1() override;

  // --- Controls -------------------------------------------------------------------------------
  Gtk::Box Panel1;
  Gtk::ComboBoxText Edit1;
  Gtk::Button Button1, Button2, Button3, Button4, Button5;
  Gtk::Button BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6;
  Gtk::Button prtbtn, saybtn, opfil, dictbtn;
  Gtk::CheckButton silent;
  Animation Animate1;
  Gtk::Overlay PageArea;
  Gtk::Notebook PageControl1;
  SlotArray<Gtk::Box> TabSheet;
  SlotArray<Gtk::Label> TabLabel;  // shows the caption with "&&" as "&"
  Gtk::Box BottomBars{Gtk::ORIENTATION_VERTICAL};  // bars above the status bar (find bar, …)
  Gtk::Statusbar StatusBar1;
  Gtk::Frame GroupBox1;
  Gtk::ScrolledWindow ListBox1Scroller;
  Gtk::ListBox ListBox1;
  // Timer1 … Timer6 are Timer[1] … Timer[6].
  std::array<WindowTimer, 7> Timer;

  // --- State ----------------------------------------------------------------------------------
  SlotArray<std::string> TabUrl;
  SlotArray<std::string> TabTitle;
  SlotArray<int> TabScroll;
  SlotArray<bool> TabHighlighted;
  host::BrowserControl* CurrentBrowser = nullptr;
  std::string FirstPage;
  std::string HistoryFile, FavouritesFile, StringsFile, SessionFile, AddressListFile;
  std::string SnapshotFile;
  int SnapshotWidth = 0, SnapshotHeight = 0, SnapshotLeft = 0, SnapshotTop = 0;
  int PageScrollHeight = 0, PageScrollWidth = 0;
  bool PrintMode = false, SnapshotInProgress = false, CloseTabRequested = false;
  int ExitStatus = 0;  // the program's exit status: 1 after an unattended run failed
  std::string PrinterName;
  // Windows that stop key rerouting while they are on screen (set by whoever creates them).
  Gtk::Window* TextDisplayWindow = nullptr;
  Gtk::Window* PromptWindow = nullptr;

  // --- Slots ----------------------------------------------------------------------------------
  // The browser of slot n (1 … 100).
  host::BrowserControl& CppWebBrowser(int slot) { return *browsers_[slot]; }
  int SlotOf(const host::BrowserControl& browser) const;
  bool SlotShown(int slot) { return TabSheet[slot].get_visible(); }
  int ActiveSlot();

  // --- Start-up -------------------------------------------------------------------------------
  void Timer5Timer();
  void FormResize();
  // Start-up step: the installed voices (read_aloud.cpp).
  void ObtainVoices();
  // Start-up step: a snapshot "{…}" or print "[…]" request in the start address; replaces it by
  // the page's address and returns true when there is one (unattended.cpp).
  bool ReadUnattendedRequest(std::string& start);
  // The program's icon, compiled into it.
  void SetWindowIcon();
  // A new strings file: the user's full name and organisation, or the start address.
  void CreateStringsFile(const std::string& start);

  // --- Shutdown (shutdown.cpp) ----------------------------------------------------------------
  // Any request to close the window; false refuses it (a tab was closed instead).
  bool FormCloseQuery();
  // The session file's text for the window as it is now (reads each shown tab's scroll position).
  std::string BuildSession();
  // The current page's vertical scroll position: read, or (restore) set to the slot's waiting
  // TabScroll; -1 for a page that is not an HTML document, 0 for a tab that never loaded.
  int PageScrollPosition(bool restore);
  void Timer3Timer();  // snapshot or print request done: snapshot, then close
  void Timer4Timer();  // print request: print without a dialog
  void Timer6Timer();  // restores the current tab's saved scroll position once

  // --- Unattended requests (unattended.cpp) ---------------------------------------------------
  // A snapshot request with a delay of 0 or less waits for the page to finish loading.
  bool SnapshotWhenLoaded = false;
  // Ends an unattended run that is still going after its deadline.
  WindowTimer UnattendedDeadline;
  // Ends an unattended run that cannot finish: the reason on standard error, the session saved,
  // and the process ends with a failure status.
  void FailUnattendedRun(const std::string& reason);

  // --- Snapshot, print preview, save page, page source (tools/snapshot.cpp, page_tools.cpp) ---
  std::string LastSnapshotArea;  // the last screen area entered, offered again
  void ReadPageScrollSize();
  void StyleBodyForSnapshot(bool after);
  void SizeBrowserForSnapshot();
  // Saves the region of the current page into SnapshotFile; false with the reason otherwise.
  bool TakeSnapshot(std::string* error = nullptr);
  void prtbtnClick();          // print preview
  void prtbtnContextPopup();   // snapshot tool
  // The snapshot tool once the file is chosen: asks for the area and saves and opens the image.
  void SnapshotToFile(const std::string& file);
  // Takes an entered area text ("W, H, L, T"; ";" as ",") into LastSnapshotArea and the
  // snapshot fields.
  void ApplySnapshotArea(const std::string& area);
  // Asks for the screen area: caption, prompt, value in and out; true when confirmed. The input
  // prompt unless replaced.
  std::function<bool(const std::string&, const std::string&, std::string&)> PromptForArea;
  void BitBtn4ContextPopup();  // save page
  void Button1ContextPopup();  // page source
  // Connects the snapshot, print preview, save page and page source buttons.
  void ConnectPageTools();

  // --- Navigation -----------------------------------------------------------------------------
  void Button1Click();  // Go
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button2ContextPopup();
  void Button3ContextPopup();
  void Button4ContextPopup();
  void BitBtn2Click();  // Stop
  void opfilClick();
  // Enter in the address box with the held modifiers; true when the key was consumed.
  bool Edit1KeyDown(unsigned keyval, Gdk::ModifierType state);
  // Esc in the address box: back to the current page's address.
  void Edit1Escape();
  const std::vector<std::string>& AddressList() const { return address_list_; }
  void SetAddressList(std::vector<std::string> items);
  KeyRoute AppMessage(GdkEvent* event);

  // --- Browser events -------------------------------------------------------------------------
  host::BrowserControl* UpdateSlotInfo(host::BrowserControl& sender, const std::string& title);
  static std::string MakeTabCaption(const std::string& title);
  void CppWebBrowser1StatusTextChange(host::BrowserControl& sender, const std::string& text);
  void CppWebBrowser1TitleChange(host::BrowserControl& sender, const std::string& title);
  host::BrowserControl* CppWebBrowser1NewWindow2(host::BrowserControl& sender);
  void CppWebBrowser1DocumentComplete(host::BrowserControl& sender, const std::string& address);
  // The current page's load progress, shown in the status bar while it loads.
  void CppWebBrowser1ProgressChange(host::BrowserControl& sender, double progress);
  void PlayAnimation(const std::string& clip) { Animate1.Play(clip); }
  void Timer1Timer();
  void silentClick();

  // --- Tabs -----------------------------------------------------------------------------------
  void NewTab();
  void OpenInNewTab(const std::string& address);
  void PageControl1Change();
  void PageControl1Changing();
  void SetTabCaption(int slot, const std::string& caption);
  const std::string& TabCaption(int slot) const { return tab_captions_[slot]; }
  void SetHighlight(int slot, bool highlighted);
  void SetWindowCaption(const std::string& title);
  // Hides the current tab, keeping its page; false when it is the only one shown.
  bool CloseCurrentTab();
  void BitBtn1Click();             // close the tab, or the program with the last tab
  void BitBtn1ContextPopup();      // re-open the lowest closed tab
  void PageControl1ContextPopup();  // a new tab on the home page
  // A page asked to close itself: its own tab closes, never the program.
  void CloseRequestedBy(host::BrowserControl& sender);
  // Shows slot n's tab and makes it current.
  void ShowSlot(int slot);
  // Shows again the most recently closed tab that is still hidden.
  void ReopenClosedTab();
  // Makes the next (step 1) or previous (step -1) shown tab current, round the strip.
  void MoveToShownTab(int step);

  // --- Keyboard shortcuts (shortcuts.cpp) -----------------------------------------------------
  // Runs the shortcut of a key press; false when the key is not one.
  bool RunShortcut(unsigned keyval, GdkModifierType state);

  // --- History and favourites (site_lists.cpp) ------------------------------------------------
  // True while the current tab shows the history, the favourites or a dictionary page.
  bool IsOwnPage();
  // Appends the visit to the history page when it passes the recording rule.
  void RecordVisitIfWanted(host::BrowserControl& sender, const std::string& title);
  void BitBtn3Click();         // show the history page
  void BitBtn4Click();         // show the favourites page
  void BitBtn5Click();         // add the current page to the favourites
  void BitBtn5ContextPopup();  // make this the default browser
  std::string LastRecordedUrl = "different";
  std::string LastFavouriteUrl = "different";

  // Where a synthesised key press (Home, End) or a rerouted event is delivered.
  void DeliverToPage(GdkEvent* event);
  void SendKeyToFocus(unsigned keyval);

  // --- The auxiliary dialogs: made once by the program entry (or a test), live for the run ---
  dialogs::Tkxgrabstr* Prompt = nullptr;
  dialogs::Tkxdsply* TextDisplay = nullptr;
  dialogs::Tkxfind* Find = nullptr;
  // Hands the dialogs to the window (also sets TextDisplayWindow and PromptWindow).
  void SetDialogs(dialogs::Tkxgrabstr* prompt, dialogs::Tkxdsply* display, dialogs::Tkxfind* find);

  // --- Strings tool (strings_picker.cpp) ------------------------------------------------------
  std::string ChosenString;  // the string picked in the pick list
  bool StringsBusy = false;  // a pick-and-type run is in progress
  void ConnectStringsTool();  // the Strings button and the pick list's handlers
  std::string LoadStrings();
  void Timer2Timer();
  bool ListBox1KeyPress(unsigned keyval);  // true when the key was swallowed
  void ListBox1DblClick();
  void ListBox1Exit();
  void BitBtn6Click();  // the strings editor

  // --- Search and look-up (lookup.cpp) --------------------------------------------------------
  // The page's selection, or a phrase typed into the prompt when nothing is selected; "" when
  // the prompt was cancelled. The clipboard's text is kept across the copy.
  std::string GetPhrase(const std::string& action);
  std::string LastPhrase;
  // Asks for a phrase: caption, prompt, and the value offered and answered; true when confirmed.
  // The input prompt unless replaced.
  std::function<bool(const std::string&, const std::string&, std::string&)> PromptForPhrase;
  void Button5Click();          // web search
  void Button5ContextPopup();   // the find bar for the current page
  void dictbtnClick();          // dictionary
  void dictbtnContextPopup();   // translation
  void opfilContextPopup();     // launch
  FindBar* FindBar1 = nullptr;  // made on first use; lives in BottomBars
  // Connects the look-up and read-aloud buttons.
  void ConnectLookupButtons();

  // --- Read aloud (read_aloud.cpp) ------------------------------------------------------------
  host::SpeechVoice SpVoice1;
  std::vector<host::VoiceInfo> VoiceTokens;
  int VoiceIndex = 0;
  std::string SpeechStartFailure;  // why the engine did not start, "" when it did
  void saybtnClick();
  void saybtnContextPopup();

  // --- Downloads and server questions (downloads.cpp) -----------------------------------------
  // Connects a browser's download and authentication events.
  void ConnectDownloadEvents(host::BrowserControl& browser);
  // Where to save a download offered under this name; "" cancels it. A save dialog that starts
  // in the user's download folder, unless replaced.
  std::function<std::string(const std::string& suggested_name)> ChooseDownloadFile;
  // A user name and password for a server; nothing cancels. A dialog unless replaced.
  std::function<std::optional<host::BrowserControl::Credentials>(const std::string& host,
                                                                 const std::string& realm)>
      AskCredentials;
  // Closing the program while downloads run: asks whether to cancel them; false keeps the
  // program (and its downloads) running.
  bool ConfirmCloseWithDownloads();
  // The user's download folder (the home folder when there is none).
  static std::string DownloadFolder();

 private:
  void BuildTopBar();
  void BuildPageArea();
  void ConnectBrowser(host::BrowserControl& browser);
  void SetupButton(Gtk::Button& button, const char* caption, const char* icon, const char* hint,
                   int width);
  void OnRightClick(Gtk::Button& button, std::function<void()> action);
  bool ButtonFocused();
  bool TextFieldFocused();
  void SaveAddressList();
  void ApplyCommandLine(const std::string& start);
  std::string StartAddressFromCommandLine(const std::string& session_text) const;
  void RestoreSession(const std::string& session_text, const std::string& start, bool& matched);
  // An unattended run lays its widgets out as usual but never maps the window on screen: the
  // window takes the size it asks for whenever its layout changes, as it does on screen.
  void on_map() override;
  void LayOutOffScreen();

  host::BrowserFactory factory_;
  std::vector<std::string> args_;
  // A snapshot or print request runs unattended: no waits nobody watches and no window on screen.
  const bool unattended_run_;
  SlotArray<std::unique_ptr<host::BrowserControl>> browsers_;
  Gtk::Box layout_;
  Gtk::Box top_row_, button_row_;
  SlotArray<std::string> tab_captions_;
  std::vector<int> closed_slots_;  // most recently closed last
  std::vector<std::string> address_list_;  // Edit1's items, sorted ignoring letter case
  bool switching_pages_ = false;
};

}  // namespace app
