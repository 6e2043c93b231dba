// The print preview window: the pages of a laid-out document, Print and Close.
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include "dialogs/print_preview.h"
#include "unit/util_test_helpers.h"

namespace {

// A PDF document of this many A4 pages.
void WritePdf(const std::string& file, int pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
  cairo_t* context = cairo_create(surface);
  for (int page = 0; page < pages; ++page) {
    cairo_move_to(context, 72, 72);
    cairo_show_text(context, "page");
    cairo_show_page(context);
  }
  cairo_destroy(context);
  cairo_surface_destroy(surface);
}

TEST(PrintPreview, ShowsEveryPageAndPrintClosesAndAsksToPrint) {
  utiltest::TempDir dir;
  WritePdf(dir / "laid-out.pdf", 3);
  dialogs::PrintPreviewWindow preview;
  std::string error;
  ASSERT_TRUE(preview.ShowDocument(dir / "laid-out.pdf", error)) << error;
  std::filesystem::remove(dir / "laid-out.pdf");  // read whole: the file may go
  preview.show();
  EXPECT_EQ(preview.PageCount(), 3);
  EXPECT_EQ(preview.get_title(), "Print Preview");

  int prints = 0;
  preview.signal_print().connect([&] { ++prints; });
  preview.PrintButton().clicked();
  EXPECT_EQ(prints, 1);
  EXPECT_FALSE(preview.get_visible());
  EXPECT_EQ(preview.PageCount(), 0);  // the document is let go with the window
}

TEST(PrintPreview, WhatIsNotAPdfDocumentIsRefusedWithTheReason) {
  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "not.pdf", "<html>not a document</html>");
  dialogs::PrintPreviewWindow preview;
  for (const std::string& file : {dir / "not.pdf", dir / "missing.pdf"}) {
    std::string error;
    EXPECT_FALSE(preview.ShowDocument(file, error)) << file;
    EXPECT_FALSE(error.empty()) << file;
    EXPECT_EQ(preview.PageCount(), 0);
  }
}

}  // namespace
