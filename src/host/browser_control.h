// The browser control: what the program may ask of one tab's web view, and the events it raises.
// The program talks to this interface only; WebKit stays inside WebKitBrowser.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/signal.h>
#include <sigc++/slot.h>

namespace Gtk {
class Widget;
class Window;
}

namespace host {

class BrowserControl {
 public:
  virtual ~BrowserControl() = default;

  // The widget that shows the page; it fills its tab.
  virtual Gtk::Widget& Widget() = 0;

  // Loads typed text: an address with a scheme as is, an absolute local path as a file, a host
  // name over http, anything else as a web search. Throws std::runtime_error when the text
  // cannot be turned into an address.
  virtual void Navigate(const std::string& text) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void GoHome() = 0;
  virtual void Stop() = 0;
  virtual void Reload(bool bypass_cache) = 0;

  // True while a page loads.
  virtual bool Busy() const = 0;
  // The address of the page shown, "" before anything was loaded.
  virtual std::string LocationURL() const = 0;
  // True keeps the page's own dialogs (script dialogs, permission prompts) quiet.
  virtual void SetSilent(bool silent) = 0;
  // True while the page shows one of its own script dialogs (alert, confirm, prompt) inside its
  // widget, waiting for the user.
  virtual bool ScriptDialogOpen() const = 0;
  // The page's zoom factor, 1 for its natural size.
  virtual double Zoom() const = 0;
  virtual void SetZoom(double zoom) = 0;

  // Runs a script in the page and waits for its result as text, processing events meanwhile;
  // nothing when there is no page, the script fails or no answer comes in time.
  virtual std::optional<std::string> RunScript(const std::string& script) = 0;
  // Runs a script in the page without waiting: done gets the result as text later (nothing when
  // there is no page or the script fails). A slot bound to an object that is gone by then is not
  // called (sigc::trackable).
  using ScriptDone = sigc::slot<void(const std::optional<std::string>& result)>;
  virtual void RunScriptLater(const std::string& script, ScriptDone done) = 0;

  // Copies the page's selection to the clipboard (CLIPBOARD) and returns once it is there,
  // processing events meanwhile; false when nothing was copied (no page, nothing selected, or
  // no copy arrived in time).
  virtual bool CopySelection() = 0;

  // Searching the page's text: FindText highlights every match and selects the first one,
  // wrapping around; FindNext and FindPrevious move between the matches; FindFinish removes the
  // highlighting. The number of matches arrives later through OnFindMatches.
  virtual void FindText(const std::string& text, bool match_case) = 0;
  virtual void FindNext() = 0;
  virtual void FindPrevious() = 0;
  virtual void FindFinish() = 0;

  // --- The page as a picture, on paper and as files ---
  // Lays the page out at width x height pixels (the height kept within what one view can show)
  // away from its tab, which stays empty until RestoreLayout puts the page back, filling its tab.
  virtual void SetLayoutSize(int width, int height) = 0;
  virtual void RestoreLayout() = 0;
  // Draws the region (left, top, width, height) of the whole document, as laid out now, into
  // pixels (cairo's ARGB32 words, premultiplied; stride in bytes), whatever the document's
  // height. Pixels outside the document are left as they are. False when nothing could be drawn.
  virtual bool DrawPage(int left, int top, int width, int height, std::uint32_t* pixels,
                        int stride) = 0;
  // Receives a drawn region band by band, the top band first: rows of cairo's ARGB32 words
  // (premultiplied), stride bytes apart. Returning false stops the drawing.
  using BandSink = std::function<bool(const std::uint32_t* pixels, int stride, int rows)>;
  // Draws the region like DrawPage, but hands it to sink in bands of at most BandRows(width)
  // rows, so that a picture of any size never has to be in memory whole. Pixels outside the
  // document are white. False when nothing could be drawn or the sink stopped the drawing.
  virtual bool DrawPageInBands(int left, int top, int width, int height, const BandSink& sink) {
    if (width <= 0 || height <= 0) return false;
    const int rows_per_band = BandRows(width);
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * rows_per_band);
    for (int y = 0; y < height; y += rows_per_band) {
      const int rows = height - y < rows_per_band ? height - y : rows_per_band;
      std::fill(band.begin(), band.end(), 0xFFFFFFFFu);
      if (!DrawPage(left, top + y, width, rows, band.data(), width * 4) ||
          !sink(band.data(), width * 4, rows)) {
        return false;
      }
    }
    return true;
  }
  // Rows in one band of a picture width pixels wide: about 32 MB of pixels, at most 8192 rows.
  static int BandRows(int width) {
    constexpr long kBandBytes = 32L << 20;
    const long rows = width > 0 ? kBandBytes / (4L * width) : 1;
    return rows < 1 ? 1 : rows > 8192 ? 8192 : static_cast<int>(rows);
  }
  // The engine's print dialog, with its preview, over the given window.
  virtual void ShowPrintDialog(Gtk::Window* parent) = 0;
  // Lays the page out for print into a PDF file, as the print dialog would print it, without a
  // dialog; done runs on the main loop once the file is complete, with "" or the reason it is
  // not. done does not run when the control goes first.
  virtual void PrintToPdf(const std::string& file, std::function<void(const std::string&)> done) = 0;
  // Prints without a dialog on the named printer (the default printer when the name is not a
  // printer's) and waits until the job has been handed over; false with the reason otherwise.
  virtual bool PrintPage(const std::string& printer, std::string& error) = 0;
  // Saves the page: complete (MHTML, as shown now) or the HTML alone (as the server sent it).
  virtual bool SavePage(const std::string& file, bool complete, std::string& error) = 0;
  // The page as the server sent it; nothing when there is no page.
  virtual std::optional<std::string> PageSource() = 0;
  // Failed loads are noted from the first call on (for every control); LoadError tells why the
  // page shown failed to load, "" when it did not (or before watching began).
  virtual void WatchLoadErrors() = 0;
  // Starts the page's engine now rather than on first use, so that a first load starts warm.
  virtual void Prepare() {}
  virtual std::string LoadError() const = 0;
  // Downloads of this control still running; CancelDownloads stops them and removes what they
  // had written (no event follows).
  virtual int DownloadsInProgress() const = 0;
  virtual void CancelDownloads() = 0;

  // A user name and password for a server (HTTP authentication).
  struct Credentials {
    std::string user;
    std::string password;
  };

  // --- Events ---
  // Raised on the user-interface thread; the sender is passed so that one handler serves all.
  // Any number of handlers may listen; a handler whose object derives from sigc::trackable is
  // disconnected when that object goes. An exception thrown by a handler is reported as a
  // message and goes no further (see host/engine_barrier.h).
  using StatusTextSignal = sigc::signal<void(BrowserControl& sender, const std::string& text)>;
  using TitleSignal = sigc::signal<void(BrowserControl& sender, const std::string& title)>;
  using NewWindowSignal = sigc::signal<BrowserControl*(BrowserControl& sender)>;
  using DocumentCompleteSignal =
      sigc::signal<void(BrowserControl& sender, const std::string& address)>;
  using ProgressSignal = sigc::signal<void(BrowserControl& sender, double progress)>;
  using CloseRequestSignal = sigc::signal<void(BrowserControl& sender)>;
  using FindMatchesSignal = sigc::signal<void(BrowserControl& sender, unsigned matches)>;
  // Where a download is saved, answered once, when the program knows: a file, or "" to cancel.
  // An answer that is dropped unanswered cancels the download.
  using DownloadDestination = std::function<void(const std::string& file)>;
  using DownloadStartedSignal = sigc::signal<void(
      BrowserControl& sender, const std::string& suggested_name, DownloadDestination answer)>;
  using DownloadProgressSignal =
      sigc::signal<void(BrowserControl& sender, const std::string& file, std::uint64_t received,
                        std::uint64_t total)>;
  using DownloadFinishedSignal = sigc::signal<void(BrowserControl& sender, const std::string& file)>;
  using DownloadFailedSignal = sigc::signal<void(BrowserControl& sender, const std::string& file,
                                                 const std::string& reason)>;
  // A user name and password for a server, answered once, when the program knows; nothing
  // cancels, and so does an answer dropped unanswered.
  using CredentialsAnswer = std::function<void(const std::optional<Credentials>& credentials)>;
  using AuthenticateSignal = sigc::signal<void(BrowserControl& sender, const std::string& host,
                                               const std::string& realm, CredentialsAnswer answer)>;

  // The text of the link under the pointer ("" when it leaves a link).
  StatusTextSignal& signal_status_text() { return status_text_; }
  TitleSignal& signal_title() { return title_; }
  // A page asks for a new window; the last handler's answer is the control that takes the new
  // page (nullptr, or no handler, refuses it).
  NewWindowSignal& signal_new_window() { return new_window_; }
  // Navigation committed and document complete, both; the address is the page's.
  DocumentCompleteSignal& signal_document_complete() { return document_complete_; }
  // The page's load progress changed (0 … 1).
  ProgressSignal& signal_progress() { return progress_; }
  // The page asked to close itself (window.close()).
  CloseRequestSignal& signal_close_request() { return close_request_; }
  // The number of matches of the last FindText (0 when there are none).
  FindMatchesSignal& signal_find_matches() { return find_matches_; }
  // A response the page cannot show is downloaded once a handler answers where to save it ("",
  // no handler, or an answer dropped unanswered cancels). The download waits for the answer
  // meanwhile. The file appears under that name only once it is complete; a failed download
  // leaves nothing there.
  DownloadStartedSignal& signal_download_started() { return download_started_; }
  // Bytes received so far and the size announced by the server (0 when unknown).
  DownloadProgressSignal& signal_download_progress() { return download_progress_; }
  DownloadFinishedSignal& signal_download_finished() { return download_finished_; }
  DownloadFailedSignal& signal_download_failed() { return download_failed_; }
  // A server asks for a user name and password; the load waits for the answer, and nothing (or
  // no handler) cancels. Never asked while the control is silent: the request is cancelled.
  AuthenticateSignal& signal_authenticate() { return authenticate_; }

 private:
  StatusTextSignal status_text_;
  TitleSignal title_;
  NewWindowSignal new_window_;
  DocumentCompleteSignal document_complete_;
  ProgressSignal progress_;
  CloseRequestSignal close_request_;
  FindMatchesSignal find_matches_;
  DownloadStartedSignal download_started_;
  DownloadProgressSignal download_progress_;
  DownloadFinishedSignal download_finished_;
  DownloadFailedSignal download_failed_;
  AuthenticateSignal authenticate_;
};

using BrowserFactory = std::function<std::unique_ptr<BrowserControl>()>;

// Local files whose pages are shown without running the scripts written into them (the program's
// own pages, whose entries come from the web).
void SetScriptFreeFiles(std::vector<std::string> paths);

}  // namespace host
