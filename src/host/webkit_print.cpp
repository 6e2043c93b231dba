// WebKitBrowser: the engine's print dialog, and printing without one on a printer chosen by name.
#include <gtk/gtk.h>
#include <gtkmm/window.h>

// The printer list belongs to GTK's Unix print interface, whose headers sit in a folder of their
// own beside GTK's; only the printer part is needed.
#define __GTK_UNIX_PRINT_H_INSIDE__
#include <unix-print/gtk/gtkprinter.h>
#undef __GTK_UNIX_PRINT_H_INSIDE__

#include <glibmm/main.h>

#include <functional>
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

// GTK's own printer that writes a file, found by what it does: its name is translated.
std::string FilePrinter() {
  std::string found;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) return FALSE;
        *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
        return TRUE;
      },
      &found, nullptr, TRUE);
  return found;
}

}  // namespace

void WebKitBrowser::PrintToPdf(const std::string& file,
                               std::function<void(const std::string&)> done) {
  const auto fail = [&done](const std::string& why) {
    Glib::signal_idle().connect_once([done, why] { done(why); });
  };
  if (!view_) return fail("There is no page to print");
  const std::string printer = FilePrinter();
  if (printer.empty()) return fail("There is no printer that writes files");
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return fail("Not a file name: " + file);
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, printer.c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);

  // The operation's handlers own the outcome until "finished"; done is dropped when this
  // control has gone by then.
  struct Outcome {
    std::function<void(const std::string&)> done;
    std::weak_ptr<int> control_alive;
    std::string error;
  };
  auto* outcome = new Outcome{std::move(done), alive_, ""};
  g_signal_connect(operation, "failed",
                   G_CALLBACK(+[](WebKitPrintOperation*, GError* failure, gpointer data) {
                     static_cast<Outcome*>(data)->error =
                         failure ? failure->message : "The page could not be laid out for print";
                   }),
                   outcome);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* over, gpointer data) {
                     std::unique_ptr<Outcome> outcome(static_cast<Outcome*>(data));
                     g_object_unref(over);
                     if (!outcome->control_alive.expired()) outcome->done(outcome->error);
                   }),
                   outcome);
  webkit_print_operation_print(operation);
}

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
