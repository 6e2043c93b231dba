// TForm1: construction, layout and the deferred start-up.
#include "app/main_window.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>

#include <algorithm>

#include "tools/command_line.h"
#include "tools/session.h"
#include "app/window_geometry.h"
#include "util/file_checks.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "util/settings.h"
#include "util/text.h"

extern "C" GResource* kxbrowser_resources_get_resource();

namespace app {
namespace {

constexpr int kTopBarHeight = 61;
constexpr int kStatusBarHeight = 19;
constexpr int kPickListTop = 78;  // from the top of the client area

// Compact buttons, so that the toolbar keeps its designed widths.
constexpr const char* kStyle = R"(
  #Panel1 button { padding: 1px 3px; min-height: 0; min-width: 0; }
  #Panel1 { border-bottom: 1px solid alpha(black, 0.2); }
)";

Gdk::Rectangle ScreenArea() {
  Gdk::Rectangle area(0, 0, 1024, 768);
  auto display = Gdk::Display::get_default();
  if (!display) return area;
  auto monitor = display->get_primary_monitor();
  if (!monitor && display->get_n_monitors() > 0) monitor = display->get_monitor(0);
  if (monitor) monitor->get_geometry(area);
  return area;
}

// The address list's names: its non-empty lines.
std::vector<std::string> AddressListItems(const std::string& text) {
  std::vector<std::string> items = util::SplitLines(text);
  std::erase(items, std::string());
  return items;
}

}  // namespace

TForm1::TForm1(host::BrowserFactory factory, std::vector<std::string> args)
    : Panel1(Gtk::ORIENTATION_VERTICAL),
      Edit1(true),
      factory_(std::move(factory)),
      args_(std::move(args)),
      layout_(Gtk::ORIENTATION_VERTICAL),
      top_row_(Gtk::ORIENTATION_HORIZONTAL),
      button_row_(Gtk::ORIENTATION_HORIZONTAL) {
  set_title(kMainCaption);
  SetWindowIcon();
  set_default_size(kDesignClientSize.width, kDesignClientSize.height);
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_screen(get_screen(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  switching_pages_ = true;  // the strip changes pages by itself while it is built
  BuildTopBar();
  BuildPageArea();
  StatusBar1.set_size_request(-1, kStatusBarHeight);
  layout_.pack_start(Panel1, Gtk::PACK_SHRINK);
  layout_.pack_start(PageArea, Gtk::PACK_EXPAND_WIDGET);
  layout_.pack_start(BottomBars, Gtk::PACK_SHRINK);
  layout_.pack_start(StatusBar1, Gtk::PACK_SHRINK);
  add(layout_);
  show_all();
  for (int n = 1; n <= kSlotCount; ++n) {
    TabSheet[n].hide();
    TabScroll[n] = -1;
  }
  GroupBox1.hide();
  BitBtn2.set_sensitive(false);
  CurrentBrowser = &CppWebBrowser(1);
  switching_pages_ = false;

  const Gdk::Rectangle screen = ScreenArea();
  const WindowSize size = WindowSizeForScreen(screen.get_width(), screen.get_height());
  resize(size.width, size.height);
  move(screen.get_x() + (screen.get_width() - size.width) / 2,
       screen.get_y() + (screen.get_height() - size.height) / 2);

  signal_delete_event().connect([this](GdkEventAny*) { return !FormCloseQuery(); });
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (RunShortcut(event->keyval, static_cast<GdkModifierType>(event->state))) return true;
        return AppMessage(reinterpret_cast<GdkEvent*>(event)) != KeyRoute::Leave;
      },
      false);
  signal_scroll_event().connect(
      [this](GdkEventScroll* event) {
        return AppMessage(reinterpret_cast<GdkEvent*>(event)) != KeyRoute::Leave;
      },
      false);
  PageControl1.signal_size_allocate().connect([this](Gtk::Allocation&) { FormResize(); });

  Timer[1].SetInterval(500);
  Timer[1].OnTimer = [this] { Timer1Timer(); };
  Timer[1].Start();
  Timer[2].SetInterval(70);
  Timer[2].OnTimer = [this] { Timer2Timer(); };
  Timer[3].SetInterval(5000);
  Timer[3].OnTimer = [this] { Timer3Timer(); };
  Timer[4].SetInterval(5000);
  Timer[4].OnTimer = [this] { Timer4Timer(); };
  Timer[5].SetInterval(200);
  Timer[5].OnTimer = [this] { Timer5Timer(); };
  Timer[6].SetInterval(500);
  Timer[6].OnTimer = [this] { Timer6Timer(); };
  Timer[5].Start();

  ConnectStringsTool();
  ConnectLookupButtons();
  ConnectPageTools();
}

void TForm1::SetWindowIcon() {
  kxbrowser_resources_get_resource();  // the artwork compiled into the program
  try {
    set_icon(Gdk::Pixbuf::create_from_resource("/kxbrowser/kxbrowser.svg", 64, 64));
  } catch (const Glib::Error&) {
    set_icon_name("web-browser");  // no SVG support: the theme's browser icon
  }
}

TForm1::~TForm1() {
  for (auto& timer : Timer) timer.Stop();
  // Pages leave the strip before their widgets and tab labels are destroyed.
  for (int n = 1; n <= kSlotCount; ++n) PageControl1.remove(TabSheet[n]);
}

void TForm1::SetupButton(Gtk::Button& button, const char* caption, const char* icon,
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
  button_row_.pack_start(button, Gtk::PACK_SHRINK);
}

void TForm1::OnRightClick(Gtk::Button& button, std::function<void()> action) {
  button.signal_button_press_event().connect(
      [action = std::move(action)](GdkEventButton* event) {
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        action();
        return true;  // no context menu
      },
      false);
}

void TForm1::BuildTopBar() {
  Panel1.set_name("Panel1");
  Panel1.set_size_request(-1, kTopBarHeight);
  Edit1.set_entry_text_column(0);
  Edit1.set_tooltip_text(
      "Ctrl+Enter .COM\nCtrl+Alt+Enter .BIZ\nAlt+Enter .CO.UK\nCtrl+Shift+Enter .ORG\n"
      "Shift+Enter .ORG.UK\nAlt+Shift+Enter .NET\nEsc Restore Current URL");
  // Edit1 spans the bar less 13 pixels: 4 on the left, 9 on the right.
  Edit1.set_margin_start(4);
  Edit1.set_margin_end(9);
  Edit1.set_margin_top(3);
  top_row_.pack_start(Edit1, Gtk::PACK_EXPAND_WIDGET);
  Panel1.pack_start(top_row_, Gtk::PACK_SHRINK);

  button_row_.set_margin_start(4);
  button_row_.set_margin_top(2);
  SetupButton(Button1, "Go", "go-jump", "Right-Click for Page Source", 45);
  SetupButton(Button2, nullptr, "go-previous", "Go to Previous Page\nRight-Click to Top of Page", 25);
  SetupButton(Button3, nullptr, "go-next", "Go to Next Page\nRight-Click to go to Bottom of Page",
              25);
  SetupButton(Button4, "Home", "go-home", "Right-Click to Go to\nFirst Page of this Session", 61);
  SetupButton(BitBtn4, nullptr, "user-bookmarks",
              "Favourite Websites\nRight-Click to Save Page as File(s)", 25);
  SetupButton(BitBtn5, "Add Favs.", "bookmark-new",
              "Add to Favourites\nRight-Click to Set as Default Browser", 76);
  SetupButton(BitBtn3, nullptr, "document-open-recent", "History of Unique\nWebsites Visited", 25);
  SetupButton(BitBtn6, "Strings", "accessories-text-editor",
              "View/Edit Strings that are\nTyped into Web Pages\nwhen F9 is Pressed\n"
              "over an Input Field.\nUp/Down/Enter to Pick,\nEscape to Close the List.\n"
              "Strings are Stored Scrambled\nbeside the Program.",
              65);
  // The Stop button leaves room at its left for the activity clip.
  Gtk::Box* stop_box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  stop_box->pack_start(Animate1, Gtk::PACK_SHRINK, 2);
  auto* stop_label = Gtk::make_managed<Gtk::Label>("Stop");
  stop_box->pack_start(*stop_label, Gtk::PACK_SHRINK, 2);
  BitBtn2.add(*stop_box);
  BitBtn2.set_size_request(64, 25);
  button_row_.pack_start(BitBtn2, Gtk::PACK_SHRINK);
  SetupButton(prtbtn, nullptr, "document-print-preview",
              "Print Preview\nRight-Click to Snapshot an Image", 25);
  SetupButton(saybtn, nullptr, "audio-volume-high",
              "Read Out Selected Text\nRight-Click to Change Voice Used", 25);
  SetupButton(opfil, nullptr, "document-open",
              "Open an HTML Document\nRight-Click to Launch Selected Text", 25);
  SetupButton(dictbtn, nullptr, "accessories-dictionary",
              "Look Up Highlighted\nWord in Dictionary/Thesaurus.\nRight-Click to Google\n"
              "Translate Selected Text.",
              25);
  SetupButton(Button5, nullptr, "edit-find", "Google Search\nRight-Click to Search this Page", 25);
  silent.set_label("Silent");
  silent.set_tooltip_text("Prevent Dialog Boxes");
  silent.set_active(true);
  silent.set_margin_start(4);
  button_row_.pack_start(silent, Gtk::PACK_SHRINK);
  BitBtn1.set_image_from_icon_name("window-close", Gtk::ICON_SIZE_SMALL_TOOLBAR);
  BitBtn1.set_tooltip_text("Close Tab/Browser\nRight-Click to Re-open Last Closed Tab");
  BitBtn1.set_size_request(25, 25);
  BitBtn1.set_margin_end(4);
  button_row_.pack_end(BitBtn1, Gtk::PACK_SHRINK);  // anchored to the right
  Panel1.pack_start(button_row_, Gtk::PACK_SHRINK);

  Button1.signal_clicked().connect([this] { Button1Click(); });
  Button2.signal_clicked().connect([this] { Button2Click(); });
  Button3.signal_clicked().connect([this] { Button3Click(); });
  Button4.signal_clicked().connect([this] { Button4Click(); });
  BitBtn2.signal_clicked().connect([this] { BitBtn2Click(); });
  opfil.signal_clicked().connect([this] { opfilClick(); });
  silent.signal_toggled().connect([this] { silentClick(); });
  OnRightClick(Button2, [this] { Button2ContextPopup(); });
  OnRightClick(Button3, [this] { Button3ContextPopup(); });
  OnRightClick(Button4, [this] { Button4ContextPopup(); });
  BitBtn1.signal_clicked().connect([this] { BitBtn1Click(); });
  OnRightClick(BitBtn1, [this] { BitBtn1ContextPopup(); });
  BitBtn3.signal_clicked().connect([this] { BitBtn3Click(); });
  BitBtn4.signal_clicked().connect([this] { BitBtn4Click(); });
  BitBtn5.signal_clicked().connect([this] { BitBtn5Click(); });
  OnRightClick(BitBtn5, [this] { BitBtn5ContextPopup(); });

  Gtk::Entry* entry = Edit1.get_entry();
  entry->signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval == GDK_KEY_Escape) {
          Edit1Escape();
          return true;
        }
        return Edit1KeyDown(event->keyval, static_cast<Gdk::ModifierType>(event->state));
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

void TForm1::BuildPageArea() {
  PageControl1.set_tab_pos(Gtk::POS_BOTTOM);
  PageControl1.set_scrollable(true);
  PageControl1.set_can_focus(false);
  PageControl1.set_tooltip_text("Right-Click for New Tab");
  for (int n = 1; n <= kSlotCount; ++n) {
    browsers_[n] = factory_();
    host::BrowserControl& browser = *browsers_[n];
    browser.Tag = n;
    ConnectBrowser(browser);
    TabSheet[n].set_name("TabSheet" + std::to_string(n));
    TabSheet[n].set_orientation(Gtk::ORIENTATION_VERTICAL);
    TabSheet[n].pack_start(browser.Widget(), Gtk::PACK_EXPAND_WIDGET);
    SetTabCaption(n, "TabSheet" + std::to_string(n));
    SetHighlight(n, true);
    PageControl1.append_page(TabSheet[n], TabLabel[n]);
  }
  PageControl1.signal_switch_page().connect(
      [this](Gtk::Widget*, guint) {
        if (!switching_pages_) PageControl1Changing();
      },
      false);
  PageControl1.signal_switch_page().connect(
      [this](Gtk::Widget*, guint) {
        if (!switching_pages_) PageControl1Change();
      },
      true);
  PageControl1.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        PageControl1ContextPopup();
        return true;
      },
      false);
  PageArea.add(PageControl1);

  GroupBox1.set_label(" Pick a String to Type in :-    ");
  GroupBox1.set_halign(Gtk::ALIGN_START);
  GroupBox1.set_valign(Gtk::ALIGN_START);
  GroupBox1.set_margin_top(kPickListTop - kTopBarHeight);
  ListBox1.set_tooltip_text("Press Escape to Close or\nUp/Down/Enter to Select");
  ListBox1Scroller.add(ListBox1);
  GroupBox1.add(ListBox1Scroller);
  PageArea.add_overlay(GroupBox1);
}

void TForm1::ConnectBrowser(host::BrowserControl& browser) {
  browser.OnStatusTextChange = [this](host::BrowserControl& sender, const std::string& text) {
    CppWebBrowser1StatusTextChange(sender, text);
  };
  browser.OnTitleChange = [this](host::BrowserControl& sender, const std::string& title) {
    CppWebBrowser1TitleChange(sender, title);
  };
  browser.OnNewWindow2 = [this](host::BrowserControl& sender) {
    return CppWebBrowser1NewWindow2(sender);
  };
  browser.OnDocumentComplete = [this](host::BrowserControl& sender, const std::string& address) {
    CppWebBrowser1DocumentComplete(sender, address);
  };
  browser.OnCloseRequest = [this](host::BrowserControl& sender) { CloseRequestedBy(sender); };
  ConnectDownloadEvents(browser);  // downloads.cpp
  browser.OnProgressChange = [this](host::BrowserControl& sender, double progress) {
    CppWebBrowser1ProgressChange(sender, progress);
  };
}

int TForm1::SlotOf(const host::BrowserControl& browser) const {
  const int n = browser.Tag;
  return n >= 1 && n <= kSlotCount && browsers_[n].get() == &browser ? n : 0;
}

int TForm1::ActiveSlot() {
  const int page = PageControl1.get_current_page();
  return page >= 0 && page < kSlotCount ? page + 1 : 0;
}

void TForm1::FormResize() {
  if (!CurrentBrowser) return;
  const int w = CurrentBrowser->Widget().get_allocated_width();
  const int h = CurrentBrowser->Widget().get_allocated_height();
  const int left = w / 2 - 9;
  GroupBox1.set_margin_start(std::max(left, 0));
  GroupBox1.set_size_request(std::max(w / 2 - 9, 30), std::max(h - 27, 40));
  ListBox1Scroller.set_size_request(std::max(w / 2 - 9, 30) - 16, std::max(h - 27, 40) - 27);
}

void TForm1::SetAddressList(std::vector<std::string> items) {
  std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
    return util::LowerCase(a) < util::LowerCase(b);
  });
  address_list_ = std::move(items);
  Edit1.remove_all();
  for (const auto& item : address_list_) Edit1.append(item);
}

void TForm1::CreateStringsFile(const std::string& start) {
  // The owner's full name from the password database ("Unknown" when it has none).
  const std::string real_name = g_get_real_name();
  const std::string owner = real_name == "Unknown" ? "" : real_name;
  const std::string organisation = util::GetEnvValue("ORGANIZATION");
  util::WriteTextFile(StringsFile, owner.empty() && organisation.empty()
                                       ? start
                                       : owner + "\r\n" + organisation);
}

std::string TForm1::StartAddressFromCommandLine(const std::string& session_text) const {
  if (!args_.empty()) return tools::CommandLineAddress(args_);
  if (!session_text.empty()) return tools::ParseSession(session_text).address;
  return util::StartPage();
}

void TForm1::RestoreSession(const std::string& session_text, const std::string& start,
                            bool& matched) {
  const tools::Session session = tools::ParseSession(session_text);
  int left = 0, top = 0, width = 0, height = 0;
  get_position(left, top);
  get_size(width, height);
  move(session.geometry.left.value_or(left), session.geometry.top.value_or(top));
  resize(std::max(session.geometry.width.value_or(width), 1),
         std::max(session.geometry.height.value_or(height), 1));

  for (const tools::SessionTab& tab : session.tabs) {
    TabSheet[tab.slot].show();
    TabUrl[tab.slot] = tab.url;
    TabTitle[tab.slot] = tab.title;
    TabScroll[tab.slot] = tab.scroll;
    SetTabCaption(tab.slot, MakeTabCaption(tab.title));
    if (util::EqualsNoCase(tab.url, start)) {
      switching_pages_ = true;
      PageControl1.set_current_page(tab.slot - 1);
      switching_pages_ = false;
      CurrentBrowser = &CppWebBrowser(tab.slot);
      matched = true;
    }
  }
}

void TForm1::Timer5Timer() {
  Timer[5].Stop();
  for (int n = 1; n <= kSlotCount; ++n) {
    TabUrl[n].clear();
    TabTitle[n].clear();
    TabScroll[n] = -1;
    CppWebBrowser(n).Tag = n;
  }
  CurrentBrowser = &CppWebBrowser(1);
  PlayAnimation("unsure");

  const std::string program = util::ProgramPath();
  HistoryFile = util::ChangeFileExt(program, ".html");
  FavouritesFile = util::ProgramFolder() + "KXFAVBRO.html";
  StringsFile = util::ChangeFileExt(program, ".txt");
  SessionFile = util::ChangeFileExt(program, ".url");
  AddressListFile = util::ChangeFileExt(program, ".qwd");
  host::SetScriptFreeFiles({HistoryFile, FavouritesFile});

  SetAddressList(AddressListItems(util::ReadTextFile(AddressListFile)));
  const std::string session_text = util::ReadTextFile(SessionFile);
  std::string start = StartAddressFromCommandLine(session_text);
  FirstPage = start;
  if (!tools::IsUnattendedRequest(start)) ObtainVoices();  // nothing speaks in an unattended run
  if (!ReadUnattendedRequest(start) && !util::FileExistsRetrying(StringsFile)) {
    CreateStringsFile(start);
  }

  int left = 0, top = 0;
  get_position(left, top);
  move(left, std::max(top - 10, 1));

  bool matched = false;
  if (!session_text.empty()) RestoreSession(session_text, start, matched);
  silentClick();
  if (matched) {
    Edit1.get_entry()->set_text(start);
    Button1Click();
  } else {
    OpenInNewTab(start);
  }
  FormResize();
}

}  // namespace app
