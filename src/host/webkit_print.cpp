// WebKitBrowser: the engine's print dialog, and printing without one on a printer chosen by name.
#include <gtk/gtk.h>
#include <gtkmm/window.h>

// The printer list belongs to GTK's Unix print interface, whose headers sit in a folder of their
// own beside GTK's; only the printer part is needed.
#define __GTK_UNIX_PRINT_H_INSIDE__
#include <unix-print/gtk/gtkprinter.h>
#undef __GTK_UNIX_PRINT_H_INSIDE__

#include <memory>

#include "host/webkit_browser.h"
#include "host/webkit_wait.h"

namespace host {
namespace {

constexpr int kPrintWaitMs = 120000;

// The printer of that name, or else the default printer (or the first real one); "" when the
// system has none.
std::string ChoosePrinter(const std::string& wanted) {
  struct Search {
    const std::string& wanted;
    std::string exact, fallback;
    bool fallback_is_default = false;
  } search{wanted, "", "", false};
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        auto& search = *static_cast<Search*>(data);
        const std::string name = gtk_printer_get_name(printer);
        if (name == search.wanted) search.exact = name;
        if (gtk_printer_is_default(printer) && !search.fallback_is_default) {
          search.fallback = name;
          search.fallback_is_default = true;
        } else if (search.fallback.empty() && !gtk_printer_is_virtual(printer)) {
          search.fallback = name;
        }
        return FALSE;  // go on listing
      },
      &search, nullptr, TRUE);
  return search.exact.empty() ? search.fallback : search.exact;
}

}  // namespace

void WebKitBrowser::ShowPrintDialog(Gtk::Window* parent) {
  if (!view_) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  const WebKitPrintOperationResponse response =
      webkit_print_operation_run_dialog(operation, parent ? parent->gobj() : nullptr);
  if (response != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    g_object_unref(operation);
    return;
  }
  // The job goes on after the dialog; the operation is let go when it is over.
  g_signal_connect(operation, "finished",
                   G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) { g_object_unref(done); }),
                   nullptr);
}

bool WebKitBrowser::PrintPage(const std::string& printer, std::string& error) {
  if (!view_) {
    error = "There is no page to print";
    return false;
  }
  const std::string chosen = ChoosePrinter(printer);
  if (chosen.empty()) {
    error = "There is no printer";
    return false;
  }
  struct Job {
    bool done = false;
    std::string error;
  };
  auto job = std::make_shared<Job>();
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, chosen.c_str());
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  // The handlers hold the job until the operation ends, even when this call stopped waiting.
  auto* holder = new std::shared_ptr<Job>(job);
  g_signal_connect_data(
      operation, "failed",
      G_CALLBACK(+[](WebKitPrintOperation*, GError* failure, gpointer data) {
        auto& held = *static_cast<std::shared_ptr<Job>*>(data);
        held->error = failure ? failure->message : "The page could not be printed";
      }),
      holder, nullptr, GConnectFlags(0));
  g_signal_connect_data(
      operation, "finished",
      G_CALLBACK(+[](WebKitPrintOperation* done, gpointer data) {
        auto& held = *static_cast<std::shared_ptr<Job>*>(data);
        held->done = true;
        g_object_unref(done);
      }),
      holder,
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Job>*>(data); },
      GConnectFlags(0));
  webkit_print_operation_print(operation);
  if (!RunUntil([&] { return job->done; }, kPrintWaitMs)) {
    error = "The printer " + chosen + " did not take the page in time";
    return false;
  }
  error = job->error;
  return error.empty();
}

}  // namespace host
