// The main window: a top bar of tools, the tab strip of 100 slots (one Tab each), the status bar,
// and the handlers that tie them together.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/flowbox.h>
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
#include <optional>
#include <string>
#include <vector>

#include "app/animation.h"
#include "app/downloads.h"
#include "app/early_page.h"
#include "app/key_router.h"
#include "app/lookup.h"
#include "app/key_filter.h"
#include "app/read_aloud.h"
#include "app/session_keeper.h"
#include "app/site_lists.h"
#include "app/strings_tool.h"
#include "app/tab.h"
#include "app/tab_strip.h"
#include "app/unattended_run.h"
#include "app/window_geometry.h"
#include "app/window_timer.h"
#include "host/browser_control.h"
#include "host/speech_voice.h"
#include "tools/session.h"
#include "tools/tab_slots.h"

namespace dialogs {
class PromptDialog;
class TextDisplayWindow;
class FindDialog;
class PrintPreviewWindow;
}  // namespace dialogs

namespace app {

class FindBar;

inline constexpr const char* kMainCaption = "VE Dadad Uduzovu";
inline constexpr const char* kCaptionPrefix = "KX Browser - ";

class MainWindow : public Gtk::Window {
 public:
  // args: the command-line arguments after the program name; early: an unattended run's page,
  // asked for before the window was made.
  MainWindow(host::BrowserFactory factory, std::vector<std::string> args,
             std::optional<EarlyPage> early = std::nullopt);
  ~MainWindow() override;

  // The window's widgets, reachable for the program entry and for tests that drive them.
  struct Controls {
    Gtk::Box TopBar{Gtk::ORIENTATION_VERTICAL};
    Gtk::ComboBoxText AddressBox{true};
    Gtk::Button GoButton, BackButton, ForwardButton, HomeButton, SearchButton;
    Gtk::Button CloseTabButton, StopButton, HistoryButton, FavouritesButton, AddFavouriteButton,
        StringsButton;
    Gtk::Button PrintButton, ReadAloudButton, OpenFileButton, DictionaryButton;
    Gtk::CheckButton SilentCheck;
    Animation BusyAnimation;
    Gtk::Overlay PageArea;
    Gtk::Notebook Pages;               // one page per slot; its own tabs are not shown
    TabStrip Tabs{tools::kSlotCount};         // below the pages: the tabs, on as many rows as they need
    Gtk::Box BottomBars{Gtk::ORIENTATION_VERTICAL};  // bars above the status bar (find bar, …)
    Gtk::Statusbar StatusBar;
    Gtk::Frame PickListFrame;
    Gtk::ScrolledWindow PickListScroller;
    Gtk::ListBox PickList;
  };
  Controls& Ui() { return ui_; }

  // The window's timers.
  struct Timers {
    WindowTimer BusyIndicatorTimer;  // every 500 ms: the Stop button and the busy clip follow the page
    WindowTimer StringsTimer;        // 70 ms after F9: the strings pick list
    WindowTimer StartupTimer;        // 200 ms after construction: the deferred start-up
    WindowTimer ScrollRestoreTimer;  // 500 ms after a page completes: its saved scroll position
    WindowTimer SessionSaveTimer;    // a changed session is due to be saved
  };
  Timers& Clock() { return timers_; }

  // --- What the window knows --------------------------------------------------------------------
  const std::string& FirstPage() const { return first_page_; }
  const std::string& HistoryFile() const { return site_lists_.HistoryFile(); }
  const std::string& FavouritesFile() const { return site_lists_.FavouritesFile(); }
  const std::string& SessionFile() const { return session_.File(); }
  // The area the snapshot tool last took.
  const tools::SnapshotArea& SnapshotArea() const { return snapshot_area_; }
  const std::string& LastSnapshotArea() const { return last_snapshot_area_; }
  // The snapshot or print run of a "{…}" or "[…]" start address.
  UnattendedRun& Unattended() { return unattended_; }
  int ExitStatus() const { return unattended_.ExitStatus(); }  // 1 after an unattended run failed
  host::SpeechVoice& Voice() { return read_aloud_.Voice(); }
  const std::vector<host::VoiceInfo>& Voices() const { return read_aloud_.Voices(); }
  int VoiceIndex() const { return read_aloud_.VoiceIndex(); }
  const std::string& SpeechStartFailure() const { return read_aloud_.StartFailure(); }

  // Questions the window asks, replaceable (the program's dialogs otherwise): caption, prompt,
  // value in and out, true when confirmed.
  using TextQuestion = std::function<bool(const std::string&, const std::string&, std::string&)>;
  void SetAreaPrompt(TextQuestion ask) { prompt_for_area_ = std::move(ask); }
  // Where to save a download offered under this name; "" cancels it.
  void SetDownloadChooser(Downloads::Chooser choose) { downloads_.SetChooser(std::move(choose)); }
  // A user name and password for a server; nothing cancels.
  void SetCredentialsPrompt(Downloads::CredentialsQuestion ask) {
    downloads_.SetCredentialsPrompt(std::move(ask));
  }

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
  // The program's icon, compiled into it.
  void SetWindowIcon();

  // --- Shutdown (shutdown.cpp) ----------------------------------------------------------------
  // Any request to close the window: closes the current tab instead when that was asked, asks
  // whether running downloads may be cancelled, and otherwise starts the close, which saves the
  // session and then hides the window (the program ends). False when the window stays.
  bool BeginClose();
  // Closes the window as its close button does, from the main loop; also the unattended run's
  // window, which no display knows.
  void RequestClose();
  // The close has ended: the session is saved and the window hidden; the program may end.
  sigc::signal<void()>& signal_closed() { return closed_signal_; }
  // The close has started: nothing new is started.
  bool Closing() const { return closing_; }
  // The close has ended: the session is saved and the window hidden.
  bool Closed() const { return closed_; }
  // Sets the current page's scroll position to its tab's saved one, once; does not wait for it.
  void RestoreScrollPosition();

  // --- The session file -------------------------------------------------------------------------
  SessionKeeper& Session() { return session_; }
  // The session as the window has it now.
  SessionState CurrentSessionState();
  // The display went away: the session is written from what the window knows, without asking
  // the display (which is gone) or a page anything.
  void SaveSessionAtDisplayLoss();

  // --- Snapshot, print preview, save page, page source (page_tools.cpp) -----------------------
  // Measures the current page for the snapshot tool's area question.
  void ReadPageScrollSize();
  // Print preview: the page laid out for print into a PDF, shown in the preview window, whose
  // Print button opens the print dialog.
  void ShowPrintPreview();
  dialogs::PrintPreviewWindow* PrintPreview() const { return print_preview_.get(); }
  // The snapshot tool: asks for a file, then for the area, and saves and opens the image.
  void SnapshotToChosenFile();
  // The snapshot tool once the file is chosen: asks for the area and saves and opens the image.
  void SnapshotToFile(const std::string& file);
  // Takes an entered area text ("W, H, L, T"; ";" as ",") into LastSnapshotArea and
  // SnapshotArea.
  void ApplySnapshotArea(const std::string& area);
  void SavePageAs();
  void ShowPageSource();
  // The page source in the text display window, where no text viewer can show it.
  void ShowPageSourceInWindow(const std::string& address, const std::string& source);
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
  // The window's key rerouting (a key or the wheel to the page, F9 to the strings tool).
  KeyRouter& Keys() { return keys_; }

  // --- Tab events -----------------------------------------------------------------------------
  // Takes a page's address (title "") or title into its tab, the address box and the captions.
  void UpdateTabInfo(Tab& tab, const std::string& title);
  void OnStatusText(Tab& tab, const std::string& text);
  void OnTitleChange(Tab& tab, const std::string& title);
  Tab* OnNewWindow(Tab& opener);
  void OnDocumentComplete(Tab& tab);
  // The current page's load progress, shown in the status bar while it loads.
  void OnLoadProgress(Tab& tab, double progress);
  void PlayAnimation(const std::string& clip) { ui_.BusyAnimation.Play(clip); }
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

  // --- The auxiliary dialogs: made once by the program entry (or a test), live for the run ---
  // Hands the dialogs to the window; while the prompt or the text display is on screen, keys
  // are not rerouted.
  void SetDialogs(dialogs::PromptDialog* prompt, dialogs::TextDisplayWindow* display,
                  dialogs::FindDialog* find);

  // The strings tool: the F9 pick list and the Strings button's editor.
  StringsTool& Strings() { return strings_; }

  // Search and look-up of the selection or a typed phrase, and the find bar.
  LookUpTool& LookUp() { return lookup_; }

  // --- Read aloud (read_aloud.cpp) ------------------------------------------------------------
  void ReadAloud();
  void NextVoice();

  // Closing the program while downloads run: asks whether to cancel them; false keeps the
  // program (and its downloads) running.
  bool ConfirmCloseWithDownloads();
  // Replaces the status bar's line.
  void ShowStatus(const std::string& text);

 private:
  void BuildTopBar();
  void BuildPageArea();
  void ConnectTab(Tab& tab);
  void SetupButton(Gtk::Button& button, const char* caption, const char* icon, const char* hint,
                   int width);
  void OnRightClick(Gtk::Button& button, std::function<void()> action);
  void AddToButtonRow(Gtk::Widget& control);
  // Names for the assistive technologies, saying what each control does.
  void NameControls();
  // Shift+F10 or the Menu key on a focused toolbar button runs its right-click action.
  bool RunFocusedButtonMenu(unsigned keyval, GdkModifierType state);
  // What the key rerouting tells apart: the address box, the pick list, the toolbar's buttons.
  KeyRouter::Controls RoutedControls();
  void SaveAddressList();
  // The laid-out page is ready (or failed): into the preview window, and the file goes.
  void ShowPreviewDocument(host::BrowserControl& browser, const std::string& file,
                           const std::string& layout_error);
  // What the start-up decided: the session read at start, the start address and where its page
  // opens.
  struct StartPlan {
    bool has_session = false;  // a session file was read
    tools::Session session;
    std::string start;
    bool unattended = false;  // the start address was a snapshot or print request
    tools::StartPageSlot place;
    bool requested_early = false;  // the page was asked for before the window was built
  };
  // Reads the program's files and the session and decides the start page.
  StartPlan PlanStart();
  void OpenStartPage(const StartPlan& plan);
  // A tab opened keeps the address it was opened with until its page commits, so that a close or
  // a save before that does not lose it.
  void KeepAddressUntilCommit(Tab& opened);
  // The command line's address, else the session's, else the start page.
  std::string StartAddress(const StartPlan& plan) const;
  void RestoreSession(const tools::Session& session);
  // The tabs of the 100 slots (the early page's tab in its slot), connected to the window; their
  // pages are added to the page area when it is built.
  void MakeTabs(std::optional<EarlyPage> early);
  // Shows or hides a slot's tab in the strip and in the slot rules together.
  void ShowTabPage(int slot);
  void HideTabPage(int slot);
  // Makes the strip show slot n's page without running the tab-change handlers.
  void SetStripPageQuietly(int slot);
  // A tab's new title and completed load change the session.
  void ConnectSessionAutosave(Tab& tab);
  // The close once the window is out of its maximised state: the session saved, then hidden.
  void SaveSessionAndHide();
  // An unattended run lays its widgets out as usual but never maps the window on screen: the
  // window takes the size it asks for whenever its layout changes, as it does on screen.
  void on_map() override;
  void LayOutOffScreen();
  // Fetches the speech engine's voices once, when the loop is next idle, if the start-up left
  // them due.
  void ObtainVoicesWhenIdle();
  // The tab's caption from its title, or from its address while it has no title.
  void CaptionFromPage(Tab& tab);
  // A failed load shows the engine's error page: the page's address becomes its title.
  void TitleFromAddress(Tab& tab);

  Controls ui_;  // first: destroyed after everything that refers to the widgets
  Timers timers_;
  host::BrowserFactory factory_;
  std::vector<std::string> args_;
  // A snapshot or print request runs unattended: no waits nobody watches and no window on screen.
  const bool unattended_run_;
  sigc::connection startup_at_once_;  // an unattended run's start-up, due when the loop is idle
  std::vector<std::unique_ptr<Tab>> tabs_;  // slot n at index n - 1
  tools::TabSlots slots_;
  Tab* current_ = nullptr;
  Gtk::Box layout_;
  Gtk::Box top_row_, button_row_;
  Gtk::ScrolledWindow tab_rows_;  // holds the tab strip
  Gtk::FlowBox button_flow_;
  std::vector<std::pair<Gtk::Widget*, std::function<void()>>> right_click_actions_;  // the toolbar's buttons, wrapping; the close-tab button beside it
  std::vector<std::string> address_list_;  // the address box's items, sorted ignoring letter case
  bool switching_pages_ = false;
  bool closing_ = false;  // the window agreed to close: nothing more is started
  bool closed_ = false;   // the session is saved and the window hidden
  sigc::signal<void()> closed_signal_;

  std::string first_page_;
  std::string early_address_;  // the page asked for before the window was made, in early_slot_
  int early_slot_ = 0;
  SiteLists site_lists_;  // the history and the favourites
  std::string address_list_file_;
  SessionKeeper session_{timers_.SessionSaveTimer, [this] { return CurrentSessionState(); }};
  // The window's place and size as last read, for a session saved when the display is gone.
  tools::SessionBounds known_bounds_;
  bool display_lost_ = false;
  tools::SnapshotArea snapshot_area_;  // the snapshot tool's
  tools::SnapshotArea page_scroll_size_;  // the current page's, as last measured
  bool close_tab_requested_ = false;
  UnattendedRun unattended_{{[this]() -> host::BrowserControl& { return *CurrentBrowser(); },
                             [this] { RequestClose(); }, [this] { return closing_; }}};
  std::string last_snapshot_area_;  // the last screen area entered, offered again
  TextQuestion prompt_for_area_;
  // The auxiliary dialogs: made once by the program entry (or a test), live for the run.
  dialogs::PromptDialog* prompt_ = nullptr;
  dialogs::TextDisplayWindow* text_display_ = nullptr;
  dialogs::FindDialog* find_ = nullptr;
  ReadAloudTool read_aloud_;
  bool voices_due_ = false;  // the start-up fetches the voices once the first page is in
  std::unique_ptr<dialogs::PrintPreviewWindow> print_preview_;  // made on first use
  host::BrowserControl* previewed_browser_ = nullptr;
  Downloads downloads_{*this, [this](const std::string& text) { ShowStatus(text); }};
  KeyRouter keys_{*this, RoutedControls(), [this] { return CurrentBrowser(); }};
  StringsTool strings_{{*this, ui_.StringsButton, ui_.PickListFrame, ui_.PickList}};
  LookUpTool lookup_{{*this, ui_.BottomBars, [this] { return CurrentBrowser(); },
                      [this](const std::string& address) { OpenInNewTab(address); },
                      [this] { return closing_; }}};
};

}  // namespace app
