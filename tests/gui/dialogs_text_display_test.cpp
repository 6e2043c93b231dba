// The text display window: copy, sorting selected lines, word wrap, ending the window, and
// printing (the selection, exported to a PDF file instead of a printer).
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/printsettings.h>

#include <cstdio>

#include "dialogs/find_dialog.h"
#include "dialogs/text_display.h"
#include "support/recording_presenter.h"
#include "unit/util_test_helpers.h"
#include "dialogs/edit_controls.h"
#include "util/paths.h"

namespace {

// Fixture with a shown text display window. The find dialog is declared before the window because
// the window's constructor receives it.
class TextDisplayTest : public ::testing::Test {
 protected:
  TextDisplayTest() { display.show(); }
  ~TextDisplayTest() override { display.hide(); }

  // Replaces the whole text, then selects length characters from the character offset start.
  void Load(const std::string& text, int start, int length) {
    dialogs::ReplaceEditText(display.TextArea, text);
    dialogs::SetSelection(display.TextArea, start, length);
  }
  std::string Text() { return dialogs::EditText(display.TextArea); }

  testsupport::RecordingPresenter presenter;
  dialogs::FindDialog find;
  dialogs::TextDisplayWindow display{find};
};

TEST_F(TextDisplayTest, CopyTakesTheSelectionOrTheWholeTextWhenNothingIsSelected) {
  Load("one two\r\nthree", 4, 3);
  display.CopyText();
  // A selection of 3 characters from offset 4 copies just "two".
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "two");
  Load("one two\r\nthree", 2, 0);
  display.CopyText();
  // The desktop's clipboard carries line breaks as LF.
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "one two\nthree");
}

TEST(SortLines, CaseIgnoredAndEveryLineEndsWithCrLf) {
  struct Case {
    const char* text;
    const char* sorted;
  };
  // CR alone and LF alone each end a line, an empty line sorts first, and every line, including
  // the last, gets a CR LF.
  const Case cases[] = {
      {"pear\r\nApple\r\nbanana", "Apple\r\nbanana\r\npear\r\n"},
      {"pear\r\nApple\r\n", "Apple\r\npear\r\n"},
      {"b\ra\nC", "a\r\nb\r\nC\r\n"},
      {"b\r\n\r\na", "\r\na\r\nb\r\n"},
      {"single", "single\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(dialogs::SortLinesNoCase(c.text), c.sorted) << c.text;
}

TEST_F(TextDisplayTest, SortingReplacesTheSelectedLinesAndKeepsTheSelection) {
  display.TextArea.set_editable(true);
  // The 19 selected characters are "pear", CR LF, "Apple", CR LF, "banana" (4+2+5+2+6).
  Load("zz\r\npear\r\nApple\r\nbanana\r\nend", 4, 19);  // "pear" … "banana", no final break
  display.SortSelectedLines();
  // Sorting adds a CR LF after "pear", so an empty line appears before "end"; the same 19
  // characters now cover "Apple" through "pear".
  EXPECT_EQ(Text(), "zz\r\nApple\r\nbanana\r\npear\r\n\r\nend");
  EXPECT_EQ(dialogs::SelStart(display.TextArea), 4);
  EXPECT_EQ(dialogs::SelLength(display.TextArea), 19);

  // The 13 characters end with the break after "Apple", so the sorted lines fit back without an
  // extra line.
  Load("zz\r\npear\r\nApple\r\nend", 4, 13);  // with its final line break
  display.SortSelectedLines();
  EXPECT_EQ(Text(), "zz\r\nApple\r\npear\r\nend");
}

TEST_F(TextDisplayTest, SortingChangesNothingWhenReadOnlyOrNothingIsSelected) {
  Load("b\r\na\r\n", 0, 6);
  // Read-only and with six characters selected, the text stays as it was.
  display.SortSelectedLines();
  EXPECT_EQ(Text(), "b\r\na\r\n");
  display.TextArea.set_editable(true);
  // Editable but with an empty selection, the text also stays as it was.
  Load("b\r\na\r\n", 3, 0);
  display.SortSelectedLines();
  EXPECT_EQ(Text(), "b\r\na\r\n");
}

TEST_F(TextDisplayTest, WordWrapKeepsTextAndSelection) {
  Load("a long line of text\r\nsecond", 2, 4);
  // Word wrap changes only how the text is shown; the text and the selected "long" stay the same.
  display.WordWrap.set_active(true);
  EXPECT_NE(display.TextArea.get_wrap_mode(), Gtk::WRAP_NONE);
  EXPECT_EQ(Text(), "a long line of text\r\nsecond");
  EXPECT_EQ(dialogs::SelectedText(display.TextArea), "long");
  display.WordWrap.set_active(false);
  EXPECT_EQ(display.TextArea.get_wrap_mode(), Gtk::WRAP_NONE);
}

TEST_F(TextDisplayTest, EscEndsAModalShowWithCancelAndAButtonGivesItsResult) {
  // The window is hidden first so that ShowModal shows it again and runs its own loop, in which
  // the idle callback sends Escape.
  display.hide();
  Glib::signal_idle().connect_once([this] {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The window gets its own reference because gdk_event_free drops the one the event holds.
    event->key.window = GDK_WINDOW(g_object_ref(display.TextArea.Gtk::Widget::get_window()->gobj()));
    event->key.keyval = GDK_KEY_Escape;
    gtk_widget_event(GTK_WIDGET(display.TextArea.gobj()), event);
    gdk_event_free(event);
  });
  EXPECT_EQ(display.ShowModal(), dialogs::mrCancel);
  EXPECT_FALSE(display.get_visible());

  display.ButtonRow.show();
  display.Buttons[1].show();
  // With the handlers cleared, the click goes through the button's entry in ButtonResults, so
  // ShowModal returns mrOK.
  display.ClearButtonHandlers();
  display.ButtonResults[1] = dialogs::mrOK;
  Glib::signal_idle().connect_once([this] { display.Buttons[1].clicked(); });
  EXPECT_EQ(display.ShowModal(), dialogs::mrOK);
}

// Runs pdftotext on the file and collects its standard output; the result is empty if the command
// cannot be started.
std::string PdfText(const std::string& pdf) {
  const std::string command = "pdftotext -layout '" + pdf + "' -";
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

TEST_F(TextDisplayTest, PrintingTheSelectionPutsCaptionTitleAndSelectedTextOnThePage) {
  utiltest::TempDir dir;
  // The job name is built from the executable's file name, so the test fixes that name to
  // "kxbrowser".
  util::SetExecutablePathForTesting(dir / "kxbrowser");
  const std::string pdf = dir / "out.pdf";
  std::string job_name;
  // Instead of a print dialog, the operation exports only the selected pages to a PDF file in the
  // temporary directory.
  display.RunPrint = [&](const Glib::RefPtr<Gtk::PrintOperation>& operation) {
    auto settings = Gtk::PrintSettings::create();
    settings->set_print_pages(Gtk::PRINT_PAGES_SELECTION);
    operation->set_print_settings(settings);
    operation->set_export_filename(pdf);
    job_name = operation->property_job_name().get_value();
    return operation->run(Gtk::PRINT_OPERATION_ACTION_EXPORT, display);
  };
  display.set_title("Printed Caption");
  display.SetTitleText("The Title Line");
  // Offset 18 skips "Unselected start" and its CR LF (16+2), and 17 characters cover "Chosen words
  // here".
  Load("Unselected start\r\nChosen words here\r\nUnselected end", 18, 17);
  display.PrintText();

  EXPECT_EQ(job_name, "Output from kxbrowser");
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Printed Caption"), std::string::npos) << text;
  EXPECT_NE(text.find("The Title Line"), std::string::npos) << text;
  EXPECT_NE(text.find("Chosen words here"), std::string::npos) << text;
  EXPECT_EQ(text.find("Unselected"), std::string::npos) << text;

  // Asking for the selection with nothing selected prints the whole text.
  Load("Unselected start\r\nChosen words here\r\nUnselected end", 3, 0);
  display.PrintText();
  EXPECT_NE(PdfText(pdf).find("Unselected end"), std::string::npos);
  // Resets the executable path so that later tests do not see the test name.
  util::SetExecutablePathForTesting("");
}

}  // namespace
