// Measures the tools on large inputs: recording a visit with a 10 MB history page, one find-next
// in a 10 MB text, saving a session of 100 tabs, ReplaceSubstring and UrlEncode on 10 MB.
// Prints one line per tool: "NAME MEDIAN_MS" (the median of several runs). Needs a display.
#include <gtkmm/application.h>
#include <gtkmm/textview.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/session.h"
#include "dialogs/find_dialog.h"
#include "tools/page_entries.h"
#include "util/atomic_file.h"
#include "dialogs/edit_controls.h"
#include "util/files.h"
#include "util/text.h"
#include "util/url.h"

namespace {

constexpr std::size_t kTenMegabytes = 10u << 20;
constexpr int kRuns = 5;

double MedianMs(const std::function<void(int run)>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work(run);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Report(const char* name, double ms) { std::printf("%s %.1f\n", name, ms); }

// A history page of about 10 MB: the header and one entry line per site.
std::string HistoryPage() {
  const tools::PageLayout& layout = tools::HistoryLayout();
  std::string page = layout.header_first + layout.header_second;
  page.reserve(kTenMegabytes + 200);
  for (int i = 0; page.size() < kTenMegabytes; ++i) {
    const std::string address = "http://site" + std::to_string(i) + ".example.test/";
    page += "01/02/24 10:11:12 <A HREF=\"" + address + "\">Site number " + std::to_string(i) +
            "</A> [" + address + "]<BR>\r\n";
  }
  return page;
}

// About 10 MB of prose-like text, with one needle near the end.
std::string LargeText() {
  std::string text;
  text.reserve(kTenMegabytes + 100);
  static const char* words[] = {"the ", "quick ", "brown ", "fox & ", "jumps ", "over ",
                                "a/lazy ", "dog? ", "caf\xC3\xA9 ", "100% "};
  for (int i = 0; text.size() < kTenMegabytes; ++i) {
    text += words[i % 10];
    if (i % 12 == 11) text += "\n";
  }
  return text + "\nthe needle is here\n";
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto application = Gtk::Application::create("", Gio::APPLICATION_NON_UNIQUE);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kx_tool_costs_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);

  const std::string history = folder / "kxbrowser.html";
  util::WriteTextFile(history, HistoryPage());
  Report("record_visit_10MB_history", MedianMs([&](int run) {
           tools::RecordVisit(history, "http://new" + std::to_string(run) + ".example.test/page",
                              "A new page", "01/02/24 10:11:12");
         }));

  const std::string text = LargeText();
  {
    Gtk::TextView memo;
    memo.get_buffer()->set_text(text);
    dialogs::FindDialog find;
    find.SetFindText("needle");
    find.DirDown.set_active(true);
    Report("find_next_10MB_text", MedianMs([&](int) {
             dialogs::SetSelection(memo, 0, 0);
             find.FindNext(memo);
           }));
    // The same after each change of the text, which is then read out of the widget again.
    Report("find_next_10MB_text_after_edit", MedianMs([&](int) {
             memo.get_buffer()->insert(memo.get_buffer()->end(), " ");
             dialogs::SetSelection(memo, 0, 0);
             find.FindNext(memo);
           }));
  }

  std::vector<tools::SessionTab> tabs;
  for (int n = 1; n <= 100; ++n) {
    tabs.push_back({n, "http://tab" + std::to_string(n) + ".example.test/a/long/path?query=" + std::to_string(n),
                    "The title of tab " + std::to_string(n), n * 10});
  }
  const std::string session = folder / "kxbrowser.url";
  Report("save_session_100_tabs", MedianMs([&](int) {
           util::ReplaceFileAtomically(session, tools::BuildSessionText("address", {0, 0, 800, 600}, tabs));
         }));

  Report("replace_substring_10MB", MedianMs([&](int) { util::ReplaceSubstring(text, "&", "&&", true); }));
  Report("url_encode_10MB", MedianMs([&](int) { util::UrlEncode(text); }));

  std::filesystem::remove_all(folder);
  return 0;
}
