// The main window: construction, layout and the deferred start-up.
#include "app/main_window.h"

#include "util/atomic_file.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/image.h>

#include <sigc++/adaptors/bind_return.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "tools/command_line.h"
#include "tools/session.h"
#include "app/window_geometry.h"
#include "dialogs/print_preview.h"
#include "dialogs/prompt_dialog.h"
#include "dialogs/text_display.h"
#include "util/file_checks.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/phase_trace.h"
#include "util/settings.h"
#include "util/text.h"

extern "C" GResource* kxbrowser_resources_get_resource();

namespace app {
namespace {

constexpr int kTopBarHeight = 61;
constexpr int kStatusBarHeight = 19;
constexpr int kPickListTop = 78;  // from the top of the client area
constexpr int kMostTabRowsHeight = 280;  // about 12 rows of tabs; more scroll

// Compact buttons, so that the toolbar keeps its designed widths.
constexpr const char* kStyle = R"(
  #TopBar button { padding: 1px 3px; min-height: 0; min-width: 0; }
  #TopBar { border-bottom: 1px solid alpha(black, 0.2); }
  combobox { -GtkComboBox-appears-as-list: 1; }
  #TopBar flowboxchild { padding: 0; }
)";

Glib::RefPtr<Gdk::Monitor> MainMonitor() {
  auto display = Gdk::Display::get_default();
  if (!display) return {};
  auto monitor = display->get_primary_monitor();
  if (!monitor && display->get_n_monitors() > 0) monitor = display->get_monitor(0);
  return monitor;
}

Gdk::Rectangle ScreenArea() {
  Gdk::Rectangle area(0, 0, 1024, 768);
  if (auto monitor = MainMonitor()) monitor->get_geometry(area);
  return area;
}

// The screen less the desktop's panels.
WindowBounds WorkArea() {
  Gdk::Rectangle area = ScreenArea();
  if (auto monitor = MainMonitor()) monitor->get_workarea(area);
  return {area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

// The address list's names: its non-empty lines.
std::vector<std::string> AddressListItems(const std::string& text) {
  std::vector<std::string> items = util::SplitLines(text);
  std::erase(items, std::string());
  return items;
}

}  // namespace

MainWindow::MainWindow(host::BrowserFactory factory, std::vector<std::string> args,
                       std::optional<EarlyPage> early)
    : factory_(std::move(factory)),
      args_(std::move(args)),
      unattended_run_(!args_.empty() && tools::IsUnattendedRequest(tools::CommandLineAddress(args_))),
      layout_(Gtk::ORIENTATION_VERTICAL),
      top_row_(Gtk::ORIENTATION_HORIZONTAL),
      button_row_(Gtk::ORIENTATION_HORIZONTAL) {
  set_title(kMainCaption);
  MakeTabs(std::move(early));
  if (!unattended_run_) SetWindowIcon();  // nobody sees an unattended run's window
  set_default_size(kDesignClientSize.width, kDesignClientSize.height);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_screen(get_screen(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  switching_pages_ = true;  // the strip changes pages by itself while it is built
  BuildTopBar();
  BuildPageArea();
  util::TracePhase("tabs made");
  ui_.StatusBar.set_size_request(-1, kStatusBarHeight);
  layout_.pack_start(ui_.TopBar, Gtk::PACK_SHRINK);
  layout_.pack_start(ui_.PageArea, Gtk::PACK_EXPAND_WIDGET);
  layout_.pack_start(tab_rows_, Gtk::PACK_SHRINK);
  layout_.pack_start(ui_.BottomBars, Gtk::PACK_SHRINK);
  layout_.pack_start(ui_.StatusBar, Gtk::PACK_SHRINK);
  add(layout_);
  // An unattended run's window is laid out but never realized, let alone shown: nobody sees it.
  if (unattended_run_) {
    layout_.show_all();
  } else {
    show_all();
  }
  for (auto& tab : tabs_) tab->Page().hide();
  ui_.PickListFrame.hide();
  ui_.StopButton.set_sensitive(false);
  current_ = &TabAt(1);
  switching_pages_ = false;

  const Gdk::Rectangle screen = ScreenArea();
  const WindowSize size = WindowSizeForScreen(screen.get_width(), screen.get_height());
  resize(size.width, size.height);
  move(screen.get_x() + (screen.get_width() - size.width) / 2,
       screen.get_y() + (screen.get_height() - size.height) / 2);
  if (unattended_run_) {
    // Not on screen, the window is laid out by nobody else: now, and whenever a tab is shown.
    for (auto& tab : tabs_) tab->Page().signal_show().connect([this] { LayOutOffScreen(); }, true);
    LayOutOffScreen();
  }

  // The close hides the window itself once the session is saved.
  signal_delete_event().connect([this](GdkEventAny*) {
    BeginClose();
    return true;
  });
  keys_.Connect([this](GdkEventKey* event) {
    const auto state = static_cast<GdkModifierType>(event->state);
    return RunShortcut(event->keyval, state) || RunFocusedButtonMenu(event->keyval, state);
  });
  keys_.signal_strings_wanted().connect([this] { timers_.StringsTimer.Start(); });
  ui_.Pages.signal_size_allocate().connect([this](Gtk::Allocation&) { FitPickListToPage(); });

  timers_.BusyIndicatorTimer.SetInterval(500);
  timers_.BusyIndicatorTimer.OnTimer = [this] { UpdateBusyIndicator(); };
  timers_.BusyIndicatorTimer.Start();
  timers_.StringsTimer.SetInterval(70);
  timers_.StringsTimer.OnTimer = [this] {
    timers_.StringsTimer.Stop();
    strings_.Run();
  };
  timers_.StartupTimer.SetInterval(200);
  timers_.StartupTimer.OnTimer = [this] { RunStartup(); };
  timers_.ScrollRestoreTimer.SetInterval(500);
  timers_.ScrollRestoreTimer.OnTimer = [this] { RestoreScrollPosition(); };
  // The deferred start-up waits 200 ms for the window to settle on screen; an unattended run
  // shows no window and starts as soon as the loop runs, before any engine event about its page.
  if (unattended_run_) {
    startup_at_once_ = Glib::signal_idle().connect(
        sigc::bind_return(sigc::mem_fun(*this, &MainWindow::RunStartup), false),
        Glib::PRIORITY_HIGH);
  } else {
    timers_.StartupTimer.Start();
    // The first slot's page is made while the window waits, so that its load starts warm.
    Glib::signal_idle().connect_once(
        sigc::track_obj([this] { TabAt(1).Browser().Prepare(); }, *this));
  }

  lookup_.ConnectButtons({ui_.SearchButton, ui_.DictionaryButton, ui_.OpenFileButton},
                         [this](Gtk::Button& button, std::function<void()> action) {
                           OnRightClick(button, std::move(action));
                         });
  ui_.ReadAloudButton.signal_clicked().connect([this] { ReadAloud(); });
  OnRightClick(ui_.ReadAloudButton, [this] { NextVoice(); });
  ConnectPageTools();
  NameControls();
}

void MainWindow::on_map() {
  if (unattended_run_) return;  // laid out, never on screen
  Gtk::Window::on_map();
}

void MainWindow::LayOutOffScreen() {
  int width = 0, height = 0;
  get_size(width, height);  // the size asked for: no display answers for a window not shown
  Gtk::Allocation allocation(0, 0, width, height);
  size_allocate(allocation);
}

void MainWindow::ObtainVoicesWhenIdle() {
  if (!voices_due_) return;
  voices_due_ = false;
  // Outside the engine's event: the engine may ask whether to go on without its voices.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { read_aloud_.ObtainVoices(); }, *this));
}

void MainWindow::SetWindowIcon() {
  kxbrowser_resources_get_resource();  // the artwork compiled into the program
  try {
    set_icon(Gdk::Pixbuf::create_from_resource("/kxbrowser/kxbrowser.svg", 64, 64));
  } catch (const Glib::Error&) {
    set_icon_name("web-browser");  // no SVG support: the theme's browser icon
  }
}

MainWindow::~MainWindow() {
  for (WindowTimer* timer : {&timers_.BusyIndicatorTimer, &timers_.StringsTimer,
                             &timers_.StartupTimer, &timers_.ScrollRestoreTimer}) {
    timer->Stop();
  }
  // Pages leave the strip before their widgets and tab labels are destroyed.
  for (auto& tab : tabs_) ui_.Pages.remove(tab->Page());
}

void MainWindow::SetupButton(Gtk::Button& button, const char* caption, const char* icon,
                         const char* hint, int width) {
  if (caption) button.set_label(caption);
  if (icon) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
    button.set_image(*image);
    button.set_always_show_image(true);
  }
  if (hint) button.set_tooltip_text(hint);
  button.set_size_request(width, 25);
  AddToButtonRow(button);
}

void MainWindow::AddToButtonRow(Gtk::Widget& control) {
  button_flow_.add(control);
  // The buttons themselves take the focus, not the places that hold them.
  if (auto* place = dynamic_cast<Gtk::FlowBoxChild*>(control.get_parent())) place->set_can_focus(false);
}

void MainWindow::OnRightClick(Gtk::Button& button, std::function<void()> action) {
  right_click_actions_.emplace_back(&button, action);
  button.signal_button_press_event().connect(
      [action = std::move(action)](GdkEventButton* event) {
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        action();
        return true;  // no context menu
      },
      false);
}

bool MainWindow::RunFocusedButtonMenu(unsigned keyval, GdkModifierType state) {
  const bool menu_key = keyval == GDK_KEY_Menu || (keyval == GDK_KEY_F10 && (state & GDK_SHIFT_MASK));
  if (!menu_key) return false;
  const Gtk::Widget* focus = get_focus();
  for (const auto& [button, action] : right_click_actions_) {
    if (button == focus) {
      action();
      return true;
    }
  }
  return false;
}

void MainWindow::NameControls() {
  const std::pair<Gtk::Widget*, const char*> names[] = {
      {ui_.AddressBox.get_entry(), "Address"},
      {&ui_.GoButton, "Go"},
      {&ui_.BackButton, "Back"},
      {&ui_.ForwardButton, "Forward"},
      {&ui_.HomeButton, "Home"},
      {&ui_.FavouritesButton, "Favourites"},
      {&ui_.AddFavouriteButton, "Add to Favourites"},
      {&ui_.HistoryButton, "History"},
      {&ui_.StringsButton, "Strings"},
      {&ui_.StopButton, "Stop"},
      {&ui_.PrintButton, "Print Preview"},
      {&ui_.ReadAloudButton, "Read Aloud"},
      {&ui_.OpenFileButton, "Open an HTML Document"},
      {&ui_.DictionaryButton, "Dictionary"},
      {&ui_.SearchButton, "Web Search"},
      {&ui_.SilentCheck, "Silent"},
      {&ui_.CloseTabButton, "Close Tab"},
  };
  for (const auto& [control, name] : names) control->get_accessible()->set_name(name);
}

void MainWindow::BuildTopBar() {
  ui_.TopBar.set_name("TopBar");
  ui_.TopBar.set_size_request(-1, kTopBarHeight);
  ui_.AddressBox.set_entry_text_column(0);
  ui_.AddressBox.set_tooltip_text(
      "Ctrl+Enter .COM\nCtrl+Alt+Enter .BIZ\nAlt+Enter .CO.UK\nCtrl+Shift+Enter .ORG\n"
      "Shift+Enter .ORG.UK\nAlt+Shift+Enter .NET\nEsc Restore Current URL");
  // The address box spans the bar less 13 pixels: 4 on the left, 9 on the right.
  ui_.AddressBox.set_margin_start(4);
  ui_.AddressBox.set_margin_end(9);
  ui_.AddressBox.set_margin_top(3);
  top_row_.pack_start(ui_.AddressBox, Gtk::PACK_EXPAND_WIDGET);
  ui_.TopBar.pack_start(top_row_, Gtk::PACK_SHRINK);

  button_row_.set_margin_start(4);
  button_row_.set_margin_top(2);
  // On a narrow screen the buttons wrap onto further rows instead of widening the window.
  button_flow_.set_selection_mode(Gtk::SELECTION_NONE);
  button_flow_.set_homogeneous(false);
  button_flow_.set_min_children_per_line(8);  // two rows at the narrowest
  button_flow_.set_max_children_per_line(32);
  button_flow_.set_row_spacing(0);
  button_flow_.set_column_spacing(0);
  button_flow_.set_valign(Gtk::ALIGN_START);
  button_row_.pack_start(button_flow_, Gtk::PACK_EXPAND_WIDGET);
  SetupButton(ui_.GoButton, "Go", "go-jump", "Right-Click for Page Source", 45);
  SetupButton(ui_.BackButton, nullptr, "go-previous", "Go to Previous Page\nRight-Click to Top of Page", 25);
  SetupButton(ui_.ForwardButton, nullptr, "go-next", "Go to Next Page\nRight-Click to go to Bottom of Page",
              25);
  SetupButton(ui_.HomeButton, "Home", "go-home", "Right-Click to Go to\nFirst Page of this Session", 61);
  SetupButton(ui_.FavouritesButton, nullptr, "user-bookmarks",
              "Favourite Websites\nRight-Click to Save Page as File(s)", 25);
  SetupButton(ui_.AddFavouriteButton, "Add Favs.", "bookmark-new",
              "Add to Favourites\nRight-Click to Set as Default Browser", 76);
  SetupButton(ui_.HistoryButton, nullptr, "document-open-recent", "History of Unique\nWebsites Visited", 25);
  SetupButton(ui_.StringsButton, "Strings", "accessories-text-editor",
              "View/Edit Strings that are\nTyped into Web Pages\nwhen F9 is Pressed\n"
              "over an Input Field.\nUp/Down/Enter to Pick,\nEscape to Close the List.\n"
              "Strings are Stored Scrambled\nbeside the Program.",
              65);
  // The Stop button leaves room at its left for the activity clip.
  Gtk::Box* stop_box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  stop_box->pack_start(ui_.BusyAnimation, Gtk::PACK_SHRINK, 2);
  auto* stop_label = Gtk::make_managed<Gtk::Label>("Stop");
  stop_box->pack_start(*stop_label, Gtk::PACK_SHRINK, 2);
  ui_.StopButton.add(*stop_box);
  ui_.StopButton.set_size_request(64, 25);
  AddToButtonRow(ui_.StopButton);
  SetupButton(ui_.PrintButton, nullptr, "document-print-preview",
              "Print Preview\nRight-Click to Snapshot an Image", 25);
  SetupButton(ui_.ReadAloudButton, nullptr, "audio-volume-high",
              "Read Out Selected Text\nRight-Click to Change Voice Used", 25);
  SetupButton(ui_.OpenFileButton, nullptr, "document-open",
              "Open an HTML Document\nRight-Click to Launch Selected Text", 25);
  SetupButton(ui_.DictionaryButton, nullptr, "accessories-dictionary",
              "Look Up Highlighted\nWord in Dictionary/Thesaurus.\nRight-Click to Google\n"
              "Translate Selected Text.",
              25);
  SetupButton(ui_.SearchButton, nullptr, "edit-find", "Google Search\nRight-Click to Search this Page", 25);
  ui_.SilentCheck.set_label("Silent");
  ui_.SilentCheck.set_tooltip_text("Prevent Dialog Boxes");
  ui_.SilentCheck.set_active(true);
  ui_.SilentCheck.set_margin_start(4);
  AddToButtonRow(ui_.SilentCheck);
  ui_.CloseTabButton.set_image_from_icon_name("window-close", Gtk::ICON_SIZE_SMALL_TOOLBAR);
  ui_.CloseTabButton.set_tooltip_text("Close Tab/Browser\nRight-Click to Re-open Last Closed Tab");
  ui_.CloseTabButton.set_size_request(25, 25);
  ui_.CloseTabButton.set_margin_end(4);
  button_row_.pack_end(ui_.CloseTabButton, Gtk::PACK_SHRINK);  // anchored to the right
  ui_.TopBar.pack_start(button_row_, Gtk::PACK_SHRINK);

  ui_.GoButton.signal_clicked().connect([this] { GoToTypedAddress(); });
  ui_.BackButton.signal_clicked().connect([this] { GoBack(); });
  ui_.ForwardButton.signal_clicked().connect([this] { GoForward(); });
  ui_.HomeButton.signal_clicked().connect([this] { GoHome(); });
  ui_.StopButton.signal_clicked().connect([this] { StopLoading(); });
  ui_.OpenFileButton.signal_clicked().connect([this] { OpenHtmlDocument(); });
  ui_.SilentCheck.signal_toggled().connect([this] { ApplySilent(); });
  OnRightClick(ui_.BackButton, [this] { ScrollPageToTop(); });
  OnRightClick(ui_.ForwardButton, [this] { ScrollPageToBottom(); });
  OnRightClick(ui_.HomeButton, [this] { GoToFirstPage(); });
  ui_.CloseTabButton.signal_clicked().connect([this] { CloseTabOrProgram(); });
  OnRightClick(ui_.CloseTabButton, [this] { ReopenLowestClosedTab(); });
  ui_.HistoryButton.signal_clicked().connect([this] { ShowHistory(); });
  ui_.FavouritesButton.signal_clicked().connect([this] { ShowFavourites(); });
  ui_.AddFavouriteButton.signal_clicked().connect([this] { AddFavourite(); });
  OnRightClick(ui_.AddFavouriteButton, [this] { MakeDefaultBrowser(); });

  Gtk::Entry* entry = ui_.AddressBox.get_entry();
  entry->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval == GDK_KEY_Escape) {
          RestoreCurrentAddress();
          return true;
        }
        return OnAddressEnter(event->keyval, static_cast<Gdk::ModifierType>(event->state));
      },
      false);
  entry->signal_button_press_event().connect(
      [entry](GdkEventButton* event) {
        if (event->type != GDK_2BUTTON_PRESS || event->button != 1) return false;
        entry->select_region(0, -1);
        return true;
      },
      false);
}

void MainWindow::BuildPageArea() {
  ui_.Pages.set_show_tabs(false);
  ui_.Pages.set_show_border(true);  // the frame the pages always had: snapshots keep their width
  ui_.Pages.set_can_focus(false);
  for (auto& tab : tabs_) ui_.Pages.append_page(tab->Page());  // its tab is in the strip
  ui_.Pages.signal_switch_page().connect(
      [this](Gtk::Widget*, guint) {
        if (!switching_pages_) OnTabChanging();
      },
      false);
  ui_.Pages.signal_switch_page().connect(
      [this](Gtk::Widget*, guint page) {
        ui_.Tabs.SetCurrent(static_cast<int>(page) + 1);
        if (!switching_pages_) OnTabChanged();
      },
      true);
  // Choosing a tab switches pages as the strip's own tabs did, through the same handlers.
  ui_.Tabs.signal_chosen().connect([this](int slot) { ui_.Pages.set_current_page(slot - 1); });
  ui_.Tabs.signal_new_tab_wanted().connect([this] { NewTabOnHomePage(); });
  ui_.PageArea.add(ui_.Pages);
  // The strip takes the rows its tabs need; only a window too low for them scrolls them.
  tab_rows_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  tab_rows_.set_propagate_natural_height(true);
  tab_rows_.set_max_content_height(kMostTabRowsHeight);
  tab_rows_.set_shadow_type(Gtk::SHADOW_NONE);
  tab_rows_.add(ui_.Tabs);

  ui_.PickListFrame.set_label(" Pick a String to Type in :-    ");
  ui_.PickListFrame.set_halign(Gtk::ALIGN_START);
  ui_.PickListFrame.set_valign(Gtk::ALIGN_START);
  ui_.PickListFrame.set_margin_top(kPickListTop - kTopBarHeight);
  ui_.PickList.set_tooltip_text("Press Escape to Close or\nUp/Down/Enter to Select");
  ui_.PickListScroller.add(ui_.PickList);
  ui_.PickListFrame.add(ui_.PickListScroller);
  ui_.PageArea.add_overlay(ui_.PickListFrame);
}

void MainWindow::MakeTabs(std::optional<EarlyPage> early) {
  if (early) {
    early_address_ = early->address;
    early_slot_ = early->tab->Slot();
  }
  tabs_.reserve(tools::kSlotCount);
  for (int n = 1; n <= tools::kSlotCount; ++n) {
    tabs_.push_back(n == early_slot_ ? std::move(early->tab) : std::make_unique<Tab>(n, factory_()));
    Tab& tab = *tabs_.back();
    ConnectTab(tab);
    tab.SetCaption("TabSheet" + std::to_string(n));
  }
}

void MainWindow::ConnectTab(Tab& tab) {
  tab.signal_status_text().connect(sigc::mem_fun(*this, &MainWindow::OnStatusText));
  tab.signal_title().connect(sigc::mem_fun(*this, &MainWindow::OnTitleChange));
  tab.signal_new_window().connect(sigc::mem_fun(*this, &MainWindow::OnNewWindow));
  tab.signal_document_complete().connect(sigc::mem_fun(*this, &MainWindow::OnDocumentComplete));
  tab.signal_close_request().connect(sigc::mem_fun(*this, &MainWindow::CloseRequestedBy));
  tab.signal_progress().connect(sigc::mem_fun(*this, &MainWindow::OnLoadProgress));
  tab.signal_caption_changed().connect([this](Tab& changed) {
    ui_.Tabs.SetCaption(changed.Slot(), changed.LabelText());
    ui_.Tabs.SetBold(changed.Slot(), changed.Highlighted());
  });
  downloads_.Watch(tab.Browser());
  ConnectSessionAutosave(tab);
}

int MainWindow::ActiveSlot() {
  const int page = ui_.Pages.get_current_page();
  return page >= 0 && page < tools::kSlotCount ? page + 1 : 0;
}

bool MainWindow::ConfirmCloseWithDownloads() {
  std::vector<host::BrowserControl*> browsers;
  for (auto& tab : tabs_) browsers.push_back(&tab->Browser());
  return downloads_.ConfirmClose(browsers);
}

void MainWindow::ShowStatus(const std::string& text) {
  ui_.StatusBar.remove_all_messages();
  ui_.StatusBar.push(text);
}

void MainWindow::ShowTabPage(int slot) {
  slots_.Show(slot);
  TabAt(slot).Page().show();
  ui_.Tabs.SetShown(slot, true);
}

void MainWindow::HideTabPage(int slot) {
  slots_.Close(slot);
  TabAt(slot).Page().hide();
  ui_.Tabs.SetShown(slot, false);
}

void MainWindow::CaptionFromPage(Tab& tab) {
  tab.SetCaption(tools::TabCaptionFor(tab.Title().empty() ? tab.Url() : tab.Title()));
}

void MainWindow::SetStripPageQuietly(int slot) {
  switching_pages_ = true;
  ui_.Pages.set_current_page(slot - 1);
  switching_pages_ = false;
}

void MainWindow::FitPickListToPage() {
  if (!current_) return;
  const int w = CurrentBrowser()->Widget().get_allocated_width();
  const int h = CurrentBrowser()->Widget().get_allocated_height();
  const int left = w / 2 - 9;
  ui_.PickListFrame.set_margin_start(std::max(left, 0));
  ui_.PickListFrame.set_size_request(std::max(w / 2 - 9, 30), std::max(h - 27, 40));
  ui_.PickListScroller.set_size_request(std::max(w / 2 - 9, 30) - 16, std::max(h - 27, 40) - 27);
}

void MainWindow::SetAddressList(std::vector<std::string> items) {
  // Each name's sort key is made once, not at every comparison.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys.emplace_back(util::LowerCase(items[i]), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  address_list_.clear();
  address_list_.reserve(items.size());
  for (const auto& key : keys) address_list_.push_back(std::move(items[key.second]));
  // The drop-down shows its names as a list (see kStyle): as a menu, every name added would
  // cost more the longer the list, and a long list would freeze the start-up.
  ui_.AddressBox.remove_all();
  for (const auto& item : address_list_) ui_.AddressBox.append(item);
}

void MainWindow::SetDialogs(dialogs::PromptDialog* prompt, dialogs::TextDisplayWindow* display,
                            dialogs::FindDialog* find) {
  prompt_ = prompt;
  text_display_ = display;
  find_ = find;
  keys_.SetDialogs(prompt, display);
  strings_.SetEditor(display);
  lookup_.SetPrompt(prompt);
}

std::string MainWindow::StartAddress(const StartPlan& plan) const {
  if (!args_.empty()) return tools::CommandLineAddress(args_);
  if (plan.has_session) return plan.session.address;
  return util::StartPage();
}

void MainWindow::RestoreSession(const tools::Session& session) {
  int left = 0, top = 0, width = 0, height = 0;
  get_position(left, top);
  get_size(width, height);
  // No smaller than the window's bars allow, so that the clamped window is the one shown.
  int least_width = 0, least_height = 0, natural = 0;
  get_preferred_width(least_width, natural);
  get_preferred_height_for_width(least_width, least_height, natural);
  const WindowBounds fitted = FitToWorkArea(
      {session.geometry.left.value_or(left), session.geometry.top.value_or(top),
       std::max(session.geometry.width.value_or(width), least_width),
       std::max(session.geometry.height.value_or(height), least_height)},
      WorkArea());
  move(fitted.left, fitted.top);
  resize(fitted.width, fitted.height);

  for (const tools::SessionTab& saved : session.tabs) {
    if (!tools::TabSlots::Valid(saved.slot)) continue;
    Tab& tab = TabAt(saved.slot);
    ShowTabPage(saved.slot);
    tab.SetUrl(saved.url);
    tab.SetTitle(saved.title);
    tab.SetSavedScroll(saved.scroll);
    CaptionFromPage(tab);
  }
}

MainWindow::StartPlan MainWindow::PlanStart() {
  StartPlan plan;
  for (auto& tab : tabs_) tab->Forget();
  current_ = &TabAt(1);

  const ProgramFiles files = ProgramFiles::Here();
  site_lists_.SetFiles(files.history, files.favourites);
  strings_.SetFile(files.strings);
  address_list_file_ = files.address_list;
  host::SetScriptFreeFiles({HistoryFile(), FavouritesFile()});

  const std::string session_text = session_.Open(files.session);
  plan.has_session = !session_text.empty();
  plan.session = tools::ParseSession(session_text);
  plan.start = StartAddress(plan);
  first_page_ = plan.start;
  // Failed loads are noted from the first load on: an error page's tab and caption show its
  // address rather than the previous page's title.
  CurrentBrowser()->WatchLoadErrors();
  if (std::optional<std::string> request = unattended_.Begin(plan.start)) {
    first_page_ = std::move(*request);
    plan.unattended = true;
  }
  plan.place = tools::FindStartPageSlot(plan.session.tabs, plan.start);
  if (plan.unattended) {
    current_ = &TabAt(plan.place.slot);
    // The page asked for before the window was made is this page in this slot, sized already.
    plan.requested_early = early_slot_ == plan.place.slot && early_address_ == plan.start;
    if (!plan.requested_early) unattended_.SizePage();
  }
  // The session changed between its two readings: the early page is not the start page.
  if (early_slot_ > 0 && !plan.requested_early) TabAt(early_slot_).Browser().Stop();
  return plan;
}

void MainWindow::OpenStartPage(const StartPlan& plan) {
  const int slot = plan.place.slot;
  if (plan.place.restored_at_start) {
    SetStripPageQuietly(slot);
    current_ = &TabAt(slot);
  } else if (!plan.start.empty()) {
    ShowSlot(slot);
  } else {
    return;
  }
  ui_.AddressBox.get_entry()->set_text(plan.start);
  if (plan.requested_early) {
    ui_.GoButton.grab_focus();
  } else {
    GoToTypedAddress();
  }
  KeepAddressUntilCommit(CurrentTab());
}

void MainWindow::RunStartup() {
  util::TracePhase("start-up run");
  timers_.StartupTimer.Stop();
  startup_at_once_.disconnect();
  const StartPlan plan = PlanStart();
  PlayAnimation("unsure");
  SetAddressList(AddressListItems(util::ReadTextFile(address_list_file_)));
  if (!plan.unattended && !util::FileExistsRetrying(strings_.File())) strings_.CreateFile(plan.start);

  int left = 0, top = 0;
  get_position(left, top);
  move(left, std::max(top - 10, 1));

  if (plan.has_session) RestoreSession(plan.session);
  ApplySilent();
  OpenStartPage(plan);
  FitPickListToPage();
  // The speech engine starts once the first page is in: fetching its voices (about 10 ms) any
  // sooner holds that page back. Nothing speaks in an unattended run.
  if (!plan.unattended) {
    voices_due_ = true;
    if (plan.start.empty()) ObtainVoicesWhenIdle();  // no page to wait for
  }
  util::TracePhase("start-up done");
}

}  // namespace app
