// The print preview: the page as it will print, laid out into a PDF document beforehand, shown
// page under page, with Print (the print dialog) and Close.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

typedef struct _PopplerDocument PopplerDocument;

namespace dialogs {

class PrintPreviewWindow : public Gtk::Window {
 public:
  explicit PrintPreviewWindow(Gtk::Window* owner = nullptr);
  ~PrintPreviewWindow() override;

  // Reads the PDF file whole (the file may go afterwards) and shows its pages; false with the
  // reason when it is not a readable PDF document.
  bool ShowDocument(const std::string& pdf_file, std::string& error);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Gtk::Button& PrintButton() { return print_; }
  Gtk::Button& CloseButton() { return close_; }

  // Print was pressed: the window has closed, the caller prints.
  sigc::signal<void()>& signal_print() { return print_wanted_; }

 private:
  class PageView;
  void DropDocument();

  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box button_row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow scroller_;
  Gtk::Box page_column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button print_{"Print"};
  Gtk::Button close_{"Close"};
  std::vector<std::unique_ptr<PageView>> pages_;
  PopplerDocument* document_ = nullptr;  // our reference
  sigc::signal<void()> print_wanted_;
};

}  // namespace dialogs
