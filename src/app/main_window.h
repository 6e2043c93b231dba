// The main window: a top bar of tools, the tab strip of 100 slots (one Tab each), the status bar,
// and the handlers that tie them together.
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

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/key_filter.h"
#include "app/slot_array.h"
#include "app/tab.h"
#include "app/window_timer.h"
#include "host/browser_control.h"
#include "host/speech_voice.h"
#include "tools/tab_slots.h"

namespace dialogs {
class PromptDialog;
class TextDisplayWindow;
class FindDialog;
}  // namespace dialogs

namespace app {

class FindBar;

inline constexpr const char* kMainCaption = "VE Dadad Uduzovu";
inline constexpr const char* kCaptionPrefix = "KX Browser - ";

class MainWindow : public Gtk::Window {
 public:
  // args: the command-line arguments after the program name.
  MainWindow(host::BrowserFactory factory, std::vector<std::string> args);
  ~MainWindow() override;

  // --- Controls -------------------------------------------------------------------------------
  Gtk::Box TopBar;
  Gtk::ComboBoxText AddressBox;
  Gtk::Button GoButton, BackButton, ForwardButton, HomeButton, SearchButton;
  Gtk::Button CloseTabButton, StopButton, HistoryButton, FavouritesButton, AddFavouriteButton,
      StringsButton;
  Gtk::Button PrintButton, ReadAloudButton, OpenFileButton, DictionaryButton;
  Gtk::CheckButton SilentCheck;
  Animation BusyAnimation;
  Gtk::Overlay PageArea;
  Gtk::Notebook TabStrip;
  Gtk::Box BottomBars{Gtk::ORIENTATION_VERTICAL};  // bars above the status bar (find bar, …)
  Gtk::Statusbar StatusBar;
  Gtk::Frame PickListFrame;
  Gtk::ScrolledWindow PickListScroller;
  Gtk::ListBox PickList;

  // --- Timers ---------------------------------------------------------------------------------
  WindowTimer BusyIndicatorTimer;  // every 500 ms: the Stop button and the busy clip follow the page
  WindowTimer StringsTimer;        // 70 ms after F9: the strings pick list
  WindowTimer SnapshotTimer;       // an unattended snapshot (or the end of a print run) is due
  WindowTimer PrintTimer;          // an unattended print is due
  WindowTimer StartupTimer;        // 200 ms after construction: the deferred start-up
  WindowTimer ScrollRestoreTimer;  // 500 ms after a page completes: its saved scroll position

  // --- State ----------------------------------------------------------------------------------
  std::string FirstPage;
  std::string HistoryFile, FavouritesFile, StringsFile, SessionFile, AddressListFile;
  std::string SnapshotFile;
  int SnapshotWidth = 0, SnapshotHeight = 0, SnapshotLeft = 0, SnapshotTop = 0;
  int PageScrollHeight = 0, PageScrollWidth = 0;
  bool PrintMode = false, SnapshotInProgress = false, CloseTabRequested = false;
  int ExitStatus = 0;  // the program's exit status: 1 after an unattended run failed
  std::string PrinterName;

  // --- Tabs -----------------------------------------------------------------------------------
  // The tab of slot n (1 … 100).
  Tab& TabAt(int slot) { return *tabs_.at(static_cast<std::size_t>(slot - 1)); }
  // The browser of the current tab.
  host::BrowserControl* CurrentBrowser() const { return current_ ? &current_->Browser() : nullptr; }
  Tab& CurrentTab() { return *current_; }
  bool SlotShown(int slot) const { return slots_.Shown(slot); }
  // The slot whose page the strip shows; 0 when none.
  int ActiveSlot();

  // --- Start-up -------------------------------------------------------------------------------
  void RunStartup();
  // Keeps the strings pick list over the right half of the page.
  void FitPickListToPage();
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
  bool QueryClose();
  // The session file's text for the window as it is now (reads each shown tab's scroll position).
  std::string BuildSession();
  // The vertical scroll position of a tab's page; -1 for a page that is not an HTML document, 0
  // for a tab that never loaded.
  int PageScrollPosition(Tab& tab);
  void OnSnapshotDue();         // snapshot or print request done: snapshot, then close
  void FinishUnattendedRun();   // the picture taken (none for a print run), then close
  void OnPrintDue();            // print request: print without a dialog
  // Sets the current page's scroll position to its tab's saved one, once; does not wait for it.
  void RestoreScrollPosition();

  // --- Unattended requests (unattended.cpp) ---------------------------------------------------
  // A snapshot request with a delay of 0 or less waits for the page to finish loading.
  bool SnapshotWhenLoaded = false;
  // Ends an unattended run that is still going after its deadline.
  WindowTimer UnattendedDeadline;
  // Ends an unattended run that cannot finish: the reason on standard error, the session saved,
  // and the process ends with a failure status.
  void FailUnattendedRun(const std::string& reason);

  // --- Snapshot, print preview, save page, page source (snapshot_steps.cpp, page_tools.cpp) ---
  std::string LastSnapshotArea;  // the last screen area entered, offered again
  void ReadPageScrollSize();
  void StyleBodyForSnapshot(bool after);
  void SizeBrowserForSnapshot();
  // Saves the region of the current page into SnapshotFile; false with the reason otherwise.
  bool TakeSnapshot(std::string* error = nullptr);
  void ShowPrintPreview();
  // The snapshot tool: asks for a file, then for the area, and saves and opens the image.
  void SnapshotToChosenFile();
  // The snapshot tool once the file is chosen: asks for the area and saves and opens the image.
  void SnapshotToFile(const std::string& file);
  // Takes an entered area text ("W, H, L, T"; ";" as ",") into LastSnapshotArea and the
  // snapshot fields.
  void ApplySnapshotArea(const std::string& area);
  // Asks for the screen area: caption, prompt, value in and out; true when confirmed. The input
  // prompt unless replaced.
  std::function<bool(const std::string&, const std::string&, std::string&)> PromptForArea;
  void SavePageAs();
  void ShowPageSource();
  // Connects the snapshot, print preview, save page and page source buttons.
  void ConnectPageTools();

  // --- Navigation -----------------------------------------------------------------------------
  void GoToTypedAddress();
  void GoBack();
  void GoForward();
  void GoHome();
  void ScrollPageToTop();
  void ScrollPageToBottom();
  void GoToFirstPage();
  void StopLoading();
  void OpenHtmlDocument();
  // Enter in the address box with the held modifiers; true when the key was consumed.
  bool OnAddressEnter(unsigned keyval, Gdk::ModifierType state);
  // Esc in the address box: back to the current page's address.
  void RestoreCurrentAddress();
  const std::vector<std::string>& AddressList() const { return address_list_; }
  void SetAddressList(std::vector<std::string> items);
  KeyRoute RouteWindowEvent(GdkEvent* event);

  // --- Tab events -----------------------------------------------------------------------------
  // Takes a page's address (title "") or title into its tab, the address box and the captions.
  void UpdateTabInfo(Tab& tab, const std::string& title);
  void OnStatusText(Tab& tab, const std::string& text);
  void OnTitleChange(Tab& tab, const std::string& title);
  Tab* OnNewWindow(Tab& opener);
  void OnDocumentComplete(Tab& tab);
  // The current page's load progress, shown in the status bar while it loads.
  void OnLoadProgress(Tab& tab, double progress);
  void PlayAnimation(const std::string& clip) { BusyAnimation.Play(clip); }
  void UpdateBusyIndicator();
  void ApplySilent();

  // --- Tabs -----------------------------------------------------------------------------------
  void NewTab();
  void OpenInNewTab(const std::string& address);
  void OnTabChanged();
  void OnTabChanging();
  void SetWindowCaption(const std::string& title);
  // Hides the current tab, keeping its page; false when it is the only one shown.
  bool CloseCurrentTab();
  void CloseTabOrProgram();        // close the tab, or the program with the last tab
  void ReopenLowestClosedTab();    // a new tab in the lowest hidden slot, its old page kept
  void NewTabOnHomePage();
  // A page asked to close itself: its own tab closes, never the program.
  void CloseRequestedBy(Tab& tab);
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
  void ShowHistory();
  void ShowFavourites();
  void AddFavourite();
  void MakeDefaultBrowser();
  std::string LastRecordedUrl = "different";
  std::string LastFavouriteUrl = "different";

  // Where a synthesised key press (Home, End) or a rerouted event is delivered.
  void DeliverToPage(GdkEvent* event);
  void SendKeyToFocus(unsigned keyval);

  // --- The auxiliary dialogs: made once by the program entry (or a test), live for the run ---
  dialogs::PromptDialog* Prompt = nullptr;
  dialogs::TextDisplayWindow* TextDisplay = nullptr;
  dialogs::FindDialog* Find = nullptr;
  // Hands the dialogs to the window; while the prompt or the text display is on screen, keys
  // are not rerouted.
  void SetDialogs(dialogs::PromptDialog* prompt, dialogs::TextDisplayWindow* display,
                  dialogs::FindDialog* find);

  // --- Strings tool (strings_picker.cpp) ------------------------------------------------------
  std::string ChosenString;  // the string picked in the pick list
  bool StringsBusy = false;  // a pick-and-type run is in progress
  void ConnectStringsTool();  // the Strings button and the pick list's handlers
  std::string LoadStrings();
  void RunStringsPickList();
  bool OnPickListKey(unsigned keyval);  // true when the key was swallowed
  void TakePickedString();
  void ClosePickList();
  void EditStrings();

  // --- Search and look-up (lookup.cpp) --------------------------------------------------------
  // The page's selection, or a phrase typed into the prompt when nothing is selected; "" when
  // the prompt was cancelled. The clipboard's text is kept across the copy.
  std::string GetPhrase(const std::string& action);
  std::string LastPhrase;
  // Asks for a phrase: caption, prompt, and the value offered and answered; true when confirmed.
  // The input prompt unless replaced.
  std::function<bool(const std::string&, const std::string&, std::string&)> PromptForPhrase;
  void WebSearch();
  void OpenFindBar();
  void LookUpInDictionary();
  void Translate();
  void LaunchSelection();
  FindBar* PageFindBar = nullptr;  // made on first use; lives in BottomBars
  // Connects the look-up and read-aloud buttons.
  void ConnectLookupButtons();

  // --- Read aloud (read_aloud.cpp) ------------------------------------------------------------
  host::SpeechVoice Voice;
  std::vector<host::VoiceInfo> Voices;
  int VoiceIndex = 0;
  std::string SpeechStartFailure;  // why the engine did not start, "" when it did
  void ReadAloud();
  void NextVoice();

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
  void ConnectTab(Tab& tab);
  void SetupButton(Gtk::Button& button, const char* caption, const char* icon, const char* hint,
                   int width);
  void OnRightClick(Gtk::Button& button, std::function<void()> action);
  bool ButtonFocused();
  bool TextFieldFocused();
  void SaveAddressList();
  void ApplyCommandLine(const std::string& start);
  std::string StartAddressFromCommandLine(const std::string& session_text) const;
  void RestoreSession(const std::string& session_text, const std::string& start, bool& matched);
  // Shows or hides a slot's tab in the strip and in the slot rules together.
  void ShowTabPage(int slot);
  void HideTabPage(int slot);
  // Makes the strip show slot n's page without running the tab-change handlers.
  void SetStripPageQuietly(int slot);

  host::BrowserFactory factory_;
  std::vector<std::string> args_;
  std::vector<std::unique_ptr<Tab>> tabs_;  // slot n at index n - 1
  tools::TabSlots slots_;
  Tab* current_ = nullptr;
  Gtk::Box layout_;
  Gtk::Box top_row_, button_row_;
  std::vector<std::string> address_list_;  // the address box's items, sorted ignoring letter case
  bool switching_pages_ = false;
  bool closed_ = false;  // the window agreed to close: nothing more is started
};

}  // namespace app
