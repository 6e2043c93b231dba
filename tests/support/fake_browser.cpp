/*
 * FakeBrowser stands in for a page view. Each command it receives is appended to calls as readable
 * text, and public fields such as navigation_error, script_result, script_handler, print_error,
 * page_colour and selection decide what those commands return. The Raise methods emit the page's
 * signals the way an engine would, so a test can drive the window from the page side. Its widget
 * counts the key presses and scrolls it receives. FakeBrowserFactory's closure keeps a raw pointer
 * to every browser it makes and returns the unique_ptr to the caller.
 */
#include "support/fake_browser.h"

#include <gtkmm/clipboard.h>

#include <stdexcept>

namespace testsupport {

FakeBrowser::FakeBrowser() {
  // Focus and the event masks let the widget receive the key presses and scrolls it counts.
  widget_.set_can_focus(true);
  widget_.add_events(Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK);
  widget_.signal_key_press_event().connect([this](GdkEventKey* event) {
    keys_received.push_back(event->keyval);
    // Returning true stops the key from reaching any other handler.
    return true;
  });
  widget_.signal_scroll_event().connect([this](GdkEventScroll*) {
    ++scrolls_received;
    return true;
  });
}

void FakeBrowser::Navigate(const std::string& text) {
  calls.push_back("Navigate " + text);
  // The call is recorded before the throw, so a failed navigation still shows in calls.
  if (!navigation_error.empty()) throw std::runtime_error(navigation_error);
}

void FakeBrowser::Stop() {
  calls.push_back("Stop");
  busy = false;
}

std::optional<std::string> FakeBrowser::RunScript(const std::string& script) {
  calls.push_back("RunScript " + script);
  // A handler, when set, takes priority; otherwise an empty script_result means no result.
  if (script_handler) return script_handler(script);
  if (script_result.empty()) return std::nullopt;
  return script_result;
}

void FakeBrowser::SetLayoutSize(int width, int height) {
  calls.push_back("SetLayoutSize " + std::to_string(width) + "x" + std::to_string(height));
}

bool FakeBrowser::DrawPage(int left, int top, int width, int height, std::uint32_t* pixels,
                           int stride) {
  calls.push_back("DrawPage " + std::to_string(left) + "," + std::to_string(top) + "," +
                  std::to_string(width) + "," + std::to_string(height));
  for (int y = 0; y < height; ++y) {
    // Stride is in bytes, so each row is found through a byte pointer; row 2 with stride 400
    // starts 800 bytes in.
    auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) row[x] = page_colour;
  }
  return true;
}

bool FakeBrowser::PrintPage(const std::string& printer, std::string& error) {
  calls.push_back("PrintPage " + printer);
  error = print_error;
  return print_error.empty();
}

bool FakeBrowser::SavePage(const std::string& file, bool complete, std::string&) {
  calls.push_back(std::string(complete ? "SavePage complete " : "SavePage html ") + file);
  return true;
}

void FakeBrowser::RaiseTitle(const std::string& title) {
  signal_title().emit(*this, title);
}

void FakeBrowser::RaiseStatus(const std::string& text) {
  signal_status_text().emit(*this, text);
}

void FakeBrowser::RaiseComplete(const std::string& address) {
  location = address;
  signal_document_complete().emit(*this, address);
}

host::BrowserControl* FakeBrowser::RaiseNewWindow() {
  return signal_new_window().emit(*this);
}

std::vector<std::string> FakeBrowser::Navigations() const {
  std::vector<std::string> result;
  for (const auto& call : calls) {
    // rfind at position 0 is a prefix test; substr(9) drops "Navigate " and keeps the address.
    if (call.rfind("Navigate ", 0) == 0) result.push_back(call.substr(9));
  }
  return result;
}

host::BrowserFactory FakeBrowserFactory::Factory() {
  return [this] {
    auto browser = std::make_unique<FakeBrowser>();
    // Keeps a raw pointer for tests to inspect; the closure captures this, so the factory must
    // outlive its use.
    made_.push_back(browser.get());
    return browser;
  };
}

}  // namespace testsupport

namespace testsupport {

bool FakeBrowser::CopySelection() {
  calls.push_back("CopySelection");
  // The clipboard is overwritten even with empty text; the result tells whether anything was
  // copied.
  Gtk::Clipboard::get()->set_text(selection);
  return !selection.empty();
}

void FakeBrowser::FindText(const std::string& text, bool match_case) {
  calls.push_back(std::string(match_case ? "FindText Case " : "FindText ") + text);
}

void FakeBrowser::RaiseFindMatches(unsigned matches) {
  signal_find_matches().emit(*this, matches);
}

}  // namespace testsupport
