// The print preview window: the pages of a laid-out document, Print and Close.
#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "dialogs/print_preview.h"
#include "support/gui_fixture.h"
#include "unit/util_test_helpers.h"

namespace {

using testsupport::MainWindowTest;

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

// The toolbar's button: the page laid out into a temporary file of the owner's, shown, the file
// gone; Print opens the print dialog of the page previewed; a failed layout is told.
TEST_F(MainWindowTest, PrintPreviewButtonShowsThePageLaidOutAndPrintOpensThePrintDialog) {
  app::MainWindow& form = Start();
  testsupport::FakeBrowser& page = browsers[1];
  form.Ui().PrintButton.clicked();
  ASSERT_FALSE(page.calls.empty());
  ASSERT_EQ(page.calls.back().rfind("PrintToPdf ", 0), 0u) << page.calls.back();
  const std::string file = page.calls.back().substr(11);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(form.PrintPreview(), nullptr);  // nothing shows before the layout is done

  WritePdf(file, 2);
  page.pdf_done("");
  ASSERT_NE(form.PrintPreview(), nullptr);
  EXPECT_TRUE(form.PrintPreview()->get_visible());
  EXPECT_EQ(form.PrintPreview()->PageCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(presenter.messages.empty());

  form.PrintPreview()->PrintButton().clicked();
  EXPECT_EQ(page.calls.back(), "ShowPrintDialog");
  EXPECT_FALSE(form.PrintPreview()->get_visible());

  form.Ui().PrintButton.clicked();
  const std::string second = page.calls.back().substr(11);
  page.pdf_done("Printer not found");
  ASSERT_EQ(presenter.messages.size(), 1u);
  EXPECT_EQ(presenter.messages[0].text, "Could not Preview the Page\r\nPrinter not found");
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_FALSE(form.PrintPreview()->get_visible());
}

}  // namespace
