// A browser control for GUI tests: records every call and raises events on demand.
#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <string>
#include <vector>

#include "host/browser_control.h"

namespace testsupport {

class FakeBrowser : public host::BrowserControl {
 public:
  FakeBrowser();

  Gtk::Widget& Widget() override { return widget_; }
  void Navigate(const std::string& text) override;
  void GoBack() override { calls.push_back("GoBack"); }
  void GoForward() override { calls.push_back("GoForward"); }
  void GoHome() override { calls.push_back("GoHome"); }
  void Stop() override;
  void Reload(bool bypass_cache) override { calls.push_back(bypass_cache ? "Reload!" : "Reload"); }
  bool Busy() const override { return busy; }
  std::string LocationURL() const override { return location; }
  void SetSilent(bool value) override { silent = value; }
  bool ScriptDialogOpen() const override { return script_dialog_open; }
  double Zoom() const override { return zoom; }
  void SetZoom(double value) override { zoom = value; }
  std::optional<std::string> RunScript(const std::string& script) override;
  // Answers at once, as RunScript would.
  void RunScriptLater(const std::string& script, ScriptDone done) override { done(RunScript(script)); }
  // Puts `selection` on the clipboard; with nothing selected it empties the clipboard, as the
  // engine does.
  bool CopySelection() override;
  void FindText(const std::string& text, bool match_case) override;
  void FindNext() override { calls.push_back("FindNext"); }
  void FindPrevious() override { calls.push_back("FindPrevious"); }
  void FindFinish() override { calls.push_back("FindFinish"); }
  // Raises the match count of a search.
  void RaiseFindMatches(unsigned matches);
  // Pictures, printing and files: recorded; DrawPage paints the region in `page_colour`.
  void SetLayoutSize(int width, int height) override;
  void RestoreLayout() override { calls.push_back("RestoreLayout"); }
  bool DrawPage(int left, int top, int width, int height, std::uint32_t* pixels,
                int stride) override;
  void ShowPrintDialog(Gtk::Window*) override { calls.push_back("ShowPrintDialog"); }
  bool PrintPage(const std::string& printer, std::string& error) override;
  // Records the call; the test finishes it through pdf_done.
  void PrintToPdf(const std::string& file, std::function<void(const std::string&)> done) override {
    calls.push_back("PrintToPdf " + file);
    pdf_done = std::move(done);
  }
  std::function<void(const std::string&)> pdf_done;
  bool SavePage(const std::string& file, bool complete, std::string& error) override;
  std::optional<std::string> PageSource() override { return page_source; }
  void WatchLoadErrors() override { calls.push_back("WatchLoadErrors"); }
  void Prepare() override { calls.push_back("Prepare"); }
  std::string LoadError() const override { return load_error; }
  int DownloadsInProgress() const override { return downloads_in_progress; }
  void CancelDownloads() override {
    calls.push_back("CancelDownloads");
    downloads_in_progress = 0;
  }
  int downloads_in_progress = 0;

  // Raising events as the engine would.
  void RaiseTitle(const std::string& title);
  void RaiseStatus(const std::string& text);
  // Sets the location and raises navigate-complete.
  void RaiseComplete(const std::string& address);
  host::BrowserControl* RaiseNewWindow();

  // The navigations asked for, in order.
  std::vector<std::string> Navigations() const;

  std::vector<std::string> calls;
  std::vector<unsigned> keys_received;  // key presses delivered to the widget
  int scrolls_received = 0;
  bool busy = false;
  bool silent = false;
  bool script_dialog_open = false;  // the page shows an alert, confirm or prompt
  double zoom = 1.0;
  std::string location;
  std::string navigation_error;  // Navigate throws this when set
  std::string script_result;     // what RunScript answers, when not empty
  std::string selection;         // the page's selected text, for CopySelection
  // Answers RunScript by script when set (before script_result).
  std::function<std::optional<std::string>(const std::string& script)> script_handler;
  std::uint32_t page_colour = 0xFF336699;
  std::optional<std::string> page_source;
  std::string load_error;
  std::string print_error;  // PrintPage fails with it when set

 private:
  Gtk::EventBox widget_;
};

// Makes fake browsers and keeps a pointer to each, in the order made (slot n is made n-th).
class FakeBrowserFactory {
 public:
  host::BrowserFactory Factory();
  FakeBrowser& operator[](int slot) { return *made_.at(static_cast<std::size_t>(slot - 1)); }

 private:
  std::vector<FakeBrowser*> made_;
};

}  // namespace testsupport
