/*
 * Tests the launcher in util/launch.h: sorting typed text into a command, a document or an
 * address, joining arguments into a command line, starting programs through GLib, reporting
 * programs that fail, and making GUID text. Tests that depend on GIO's MIME associations build a
 * throwaway desktop with PrepareDesktop, point the XDG variables and PATH at it, and run their
 * checks in a death-test child. The child prints each mismatch to stderr and exits with the number
 * of failures, which EXPECT_EXIT requires to be 0. EnvironmentGuard puts the changed variables
 * back afterwards. Recording launcher and presenter objects collect launch actions and messages so
 * the tests can compare them.
 */
#include "util/launch.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/recording_launcher.h"
#include "support/recording_presenter.h"

namespace {

namespace fs = std::filesystem;

using testsupport::RecordingLauncher;

// Parent folders are created first so nested paths under a fresh temporary folder can be written.
// Binary mode keeps "\n" as written, and the temporary stream closes at the end of the statement,
// so the content is on disk before a caller changes permissions or runs the file.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void WriteProgram(const fs::path& path) {
  WriteFile(path, "#!/bin/sh\nexit 0\n");
  // owner_all grants read, write and execute to the owner, which the scripts need before they can
  // be run.
  fs::permissions(path, fs::perms::owner_all);
}

// A desktop of its own: a MIME glob list, three applications and their default types. The
// folder is named by KX_LAUNCH_TEST_DIR so that a re-run of the test in a child process finds it.
std::string PrepareDesktop() {
  // In the death-test child the variable is inherited from the parent, which set it below, so the
  // child reuses the same folder instead of building a second desktop.
  if (const char* existing = std::getenv("KX_LAUNCH_TEST_DIR")) return existing;
  // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array rather
  // than a string literal.
  char templ[] = "/tmp/kxlaunchXXXXXX";
  const std::string dir = mkdtemp(templ);
  // The same six extension patterns are written in the weighted globs2 form and in the plain globs
  // form.
  WriteFile(dir + "/data/mime/globs2",
            "50:text/html:*.htm\n50:text/html:*.html\n50:text/plain:*.txt\n"
            "50:application/x-kxtest:*.kxd\n50:application/x-kxrecord:*.kxr\n"
            "50:application/x-kxterm:*.kxt\n");
  WriteFile(dir + "/data/mime/globs",
            "text/html:*.htm\ntext/html:*.html\ntext/plain:*.txt\napplication/x-kxtest:*.kxd\n"
            "application/x-kxrecord:*.kxr\napplication/x-kxterm:*.kxt\n");
  // Records how it was started: its name, KX_MARK, its argument count and its arguments.
  const std::string record =
      "#!/bin/sh\nout=\"$KX_LAUNCH_TEST_DIR/$(basename \"$0\").out\"\n"
      "printf '%s\\n' \"${KX_MARK:-unset}\" \"$#\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
  // The script writes to a .part file and then renames it, so the .out file that RecordedLines
  // waits for only appears once it is complete. Its output is named after $0, so each copy of the
  // script writes its own file.
  WriteFile(dir + "/bin/record", record);
  fs::permissions(dir + "/bin/record", fs::perms::owner_all);
  // The terminal that a Terminal=true program is run in.
  WriteFile(dir + "/bin/gnome-terminal", record);
  // This copy of the recording script is the terminal program, so the arguments a Terminal=true
  // launch hands to the terminal end up in its own .out file.
  fs::permissions(dir + "/bin/gnome-terminal", fs::perms::owner_all);
  // The Exec line starts with env, so record prints "set" only if the whole line runs, not just
  // the program after it. %f passes one local file path as a single argument.
  WriteFile(dir + "/data/applications/kxrecord.desktop",
            "[Desktop Entry]\nType=Application\nName=Record\nExec=env KX_MARK=set " + dir +
                "/bin/record --view %f\nMimeType=application/x-kxrecord;\n");
  // Terminal=true makes the launcher start this entry inside the terminal program rather than
  // directly.
  WriteFile(dir + "/data/applications/kxterm.desktop",
            "[Desktop Entry]\nType=Application\nName=Term\nTerminal=true\nExec=" + dir +
                "/bin/record %f\nMimeType=application/x-kxterm;\n");
  WriteProgram(dir + "/bin/htmlview");
  WriteProgram(dir + "/bin/textview");
  WriteProgram(dir + "/bin/viewer.dll");
  WriteFile(dir + "/data/applications/kxhtml.desktop",
            "[Desktop Entry]\nType=Application\nName=Html\nExec=" + dir +
                "/bin/htmlview %u\nMimeType=text/html;\n");
  // textview has no folder in its Exec line, so FindAssociatedProgram has to find it on PATH,
  // which starts with this desktop's bin folder.
  WriteFile(dir + "/data/applications/kxtext.desktop",
            "[Desktop Entry]\nType=Application\nName=Text\nExec=textview %f\n"
            "MimeType=text/plain;\n");
  WriteFile(dir + "/data/applications/kxdll.desktop",
            "[Desktop Entry]\nType=Application\nName=Dll\nExec=" + dir +
                "/bin/viewer.dll %f\nMimeType=application/x-kxtest;\n");
  const std::string defaults =
      "text/html=kxhtml.desktop;\ntext/plain=kxtext.desktop;\n"
      "application/x-kxtest=kxdll.desktop;\napplication/x-kxrecord=kxrecord.desktop;\n"
      "application/x-kxterm=kxterm.desktop;\n";
  // The same defaults go into the applications cache and into mimeapps.list, so either lookup
  // finds the same program for each type.
  WriteFile(dir + "/data/applications/mimeinfo.cache", "[MIME Cache]\n" + defaults);
  WriteFile(dir + "/config/mimeapps.list", "[Default Applications]\n" + defaults);
  // The data home folder exists but stays empty, so no per-user associations are added.
  fs::create_directories(dir + "/home");
  // The recording script also reads this variable to decide where its .out file goes.
  setenv("KX_LAUNCH_TEST_DIR", dir.c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir + "/data").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (dir + "/config").c_str(), 1);
  // Prepending bin makes the fake programs win over any same-named programs already on PATH.
  setenv("PATH", (dir + "/bin:" + std::getenv("PATH")).c_str(), 1);
  return dir;
}

// One named comparison. Comparisons are collected so every mismatch is printed before the child
// exits.
struct Expectation {
  std::string what;
  std::string actual;
  std::string expected;
};

// Runs in a fresh process: GIO reads the desktop's folders once, on first use.
[[noreturn]] void CheckAssociationsAndDecisions(const std::string& dir) {
  const std::string html = dir + "/bin/htmlview";
  const std::string text = dir + "/bin/textview";
  // FindAssociatedProgram is expected to give the full path of the default application's program,
  // and "" for an extension with no type or for no extension at all.
  std::vector<Expectation> checks = {
      {"program for .htm", util::FindAssociatedProgram(".htm"), html},
      {"program for .txt, found on PATH", util::FindAssociatedProgram(".txt"), text},
      {"program for an unknown kind", util::FindAssociatedProgram(".zzq"), ""},
      {"program for no extension", util::FindAssociatedProgram(""), ""},
  };

  // Collects LaunchDocument's actions as text, "open:" plus the target for the desktop's default
  // application or "run:" plus a program, as the expectations below show.
  RecordingLauncher launcher;
  struct Decision {
    std::string target;
    std::string expected;  // "" when nothing may happen
  };
  // Blank text and quoted empty text must cause no action at all. A full path to an executable is
  // run, while Windows program names are only opened.
  const Decision decisions[] = {
      // Everything but a program of this system goes to the desktop's default application,
      // as one argument.
      {"http://example.com/a?b=1&c=2#d", "open:http://example.com/a?b=1&c=2#d"},
      {"www.example.com", "open:www.example.com"},
      {"/docs/page.html#part", "open:/docs/page.html#part"},
      {"/docs/my notes.txt", "open:/docs/my notes.txt"},
      {"\"/docs/my notes.txt\"", "open:/docs/my notes.txt"},
      // The caller's quoting is removed, and the rest is never split into options.
      {"\"a.txt\" --gtk-module=/path/evil.so b.txt", "open:a.txt --gtk-module=/path/evil.so b.txt"},
      {"/docs/it's.txt", "open:/docs/it's.txt"},
      {"setup.exe", "open:setup.exe"},
      {"/mnt/c/tools/RUN.BAT", "open:/mnt/c/tools/RUN.BAT"},
      {html, "run:" + html},
      {"   ", ""},
      {"\"\"", ""},
      {"", ""},
  };
  for (const auto& d : decisions) {
    launcher.actions.clear();
    util::LaunchDocument(d.target);
    std::string actual;
    // Actions are joined with " | ", so a second action for one target also shows up as a
    // mismatch.
    for (const auto& action : launcher.actions) actual += (actual.empty() ? "" : " | ") + action;
    checks.push_back({"LaunchDocument(" + d.target + ")", actual, d.expected});
  }


  // Failures are counted in the child because EXPECT_EXIT sees only the exit status. The parent
  // checks that this count is 0.
  int failures = 0;
  for (const auto& check : checks) {
    if (check.actual != check.expected) {
      std::fprintf(stderr, "%s: got [%s], expected [%s]\n", check.what.c_str(),
                   check.actual.c_str(), check.expected.c_str());
      ++failures;
    }
  }
  // _Exit skips stdio flushing and static destructors, so stderr is flushed first to keep the
  // report.
  std::fflush(stderr);
  std::_Exit(failures);
}

// Puts the environment variables back as they were.
class EnvironmentGuard {
 public:
  // A variable that was unset is saved as nullopt, so the destructor unsets it rather than leaving
  // an empty value. Tests create the guard before changing anything.
  EnvironmentGuard() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // The same six variables that PrepareDesktop and the PATH test change.
  static constexpr const char* kNames[] = {"KX_LAUNCH_TEST_DIR", "XDG_DATA_DIRS", "XDG_DATA_HOME",
                                           "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "PATH"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The lines a recording program wrote, once it has written them; empty after 20 s.
std::vector<std::string> RecordedLines(const std::string& file) {
  // Polls every 10 ms until the file exists. If 20 s pass first, opening the missing file reads
  // nothing and the empty result fails the caller's comparison.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline && !fs::exists(file)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs in a fresh process: the real launcher, through GIO, on a desktop of its own.
[[noreturn]] void LaunchThroughTheDesktop(const std::string& dir) {
  // Collects the messages the launcher shows, for the "no program" check below.
  testsupport::RecordingPresenter presenter;
  int failures = 0;
  const auto check = [&](bool ok, const std::string& what) {
    if (!ok) {
      std::fprintf(stderr, "%s\n", what.c_str());
      ++failures;
    }
  };
  // The whole Exec line runs: "env KX_MARK=set record --view FILE", the file as one argument.
  util::LaunchDocument("\"" + dir + "/docs/\"a b\" --gtk-module=evil.so c.kxr");
  // The lines are KX_MARK, the argument count, then the arguments. The caller's quotes are
  // dropped, and the rest, with its blank and option-like word, arrives as one %f argument. The
  // .kxr extension selects the recording entry.
  const auto viewed = RecordedLines(dir + "/record.out");
  check(viewed == std::vector<std::string>{"set", "2", "--view", dir + "/docs/a b --gtk-module=evil.so c.kxr"},
        "Exec line: " + testing::PrintToString(viewed));
  fs::remove(dir + "/record.out");
  // A terminal program is run in a terminal.
  util::LaunchDocument(dir + "/notes.kxt");
  const auto terminal = RecordedLines(dir + "/gnome-terminal.out");
  // Only the program path and the file are looked for among the terminal's arguments. Their exact
  // layout is not checked.
  const std::string joined = testing::PrintToString(terminal);
  check(joined.find(dir + "/bin/record") != std::string::npos &&
            joined.find(dir + "/notes.kxt") != std::string::npos,
        "terminal: " + joined);
  // Nothing can open it: said in a box.
  util::LaunchDocument("archive.zzq");
  // rfind with position 0 is a prefix test: exactly one message, starting with the fixed text and
  // CR LF, with whatever follows left open.
  check(presenter.messages.size() == 1 &&
            presenter.messages[0].text.rfind("Could not launch archive.zzq\r\n", 0) == 0,
        "no program: " + std::to_string(presenter.messages.size()) + " messages");
  // notes.txt is never created, yet OpenAsText is expected to succeed by starting the text/plain
  // default program, the textview script, which exits 0.
  check(util::OpenAsText(dir + "/notes.txt"), "text viewer");
  std::fflush(stderr);
  std::_Exit(failures);
}

TEST(LaunchDeathTest, DocumentsOpenThroughTheDesktopEntryWithItsWholeCommandLine) {
  // The threadsafe style re-executes the test binary, so the child starts with GIO unused and
  // inherits the variables the parent set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only the process that created the folder removes it.
  const bool in_child = std::getenv("KX_LAUNCH_TEST_DIR") != nullptr;
  const EnvironmentGuard guard;
  const std::string dir = PrepareDesktop();
  EXPECT_EXIT(LaunchThroughTheDesktop(dir), testing::ExitedWithCode(0), "");
  if (!in_child) fs::remove_all(dir);
}

// The file system as a table: programs by the word that names them, and existing files.
util::LaunchFacts FactsOf(std::vector<std::pair<std::string, std::string>> programs,
                          std::vector<std::string> files) {
  // find_program maps a word to a program path, where "" means "not a program". is_file matches
  // whole strings exactly. The lambdas capture copies, so the facts outlive the vectors passed in.
  util::LaunchFacts facts;
  facts.find_program = [programs](const std::string& word) {
    for (const auto& [name, path] : programs) {
      if (name == word) return path;
    }
    return std::string();
  };
  facts.is_file = [files](const std::string& path) {
    return std::find(files.begin(), files.end(), path) != files.end();
  };
  return facts;
}

TEST(ClassifyLaunchText, CommandsThenFilesAndWhatIsLeftIsAnAddress) {
  using Kind = util::LaunchChoice::Kind;
  const util::LaunchFacts facts = FactsOf(
      {{"mytool", "/usr/local/bin/mytool"},
       {"run.sh", "/home/u/run.sh"},
       {"/path/script", "/path/script"},
       {"/path/rec.sh", "/path/rec.sh"},
       {"/path/my tool", "/path/my tool"}},
      {"/path/notes.txt", "/path/my notes.txt", "/path/script", "a.txt"});
  struct Case {
    std::string text;
    Kind kind;
    std::vector<std::string> arguments;
    std::string target;
  };
  // The order of checks is: a Command when the text splits shell-style and its first word is a
  // program; otherwise a Document when the whole text, without quotes, is an existing file;
  // otherwise an Address holding the text unchanged. For example, "/path/script" is both a program
  // and a file and comes out as a Command. Unquoted "/path/my notes.txt" is a Document because
  // "/path/my" is not a program. "mytool \"unbalanced" cannot be split, so it is an Address even
  // though mytool is a program.
  const Case cases[] = {
      {"mytool", Kind::Command, {"/usr/local/bin/mytool"}, ""},
      {"  mytool --flag 'an arg' x;y  ", Kind::Command,
       {"/usr/local/bin/mytool", "--flag", "an arg", "x;y"}, ""},
      {"run.sh", Kind::Command, {"/home/u/run.sh"}, ""},
      {"/path/script", Kind::Command, {"/path/script"}, ""},
      {"/path/rec.sh hello", Kind::Command, {"/path/rec.sh", "hello"}, ""},
      {"\"/path/my tool\"", Kind::Command, {"/path/my tool"}, ""},
      {"/path/notes.txt", Kind::Document, {}, "/path/notes.txt"},
      {"\"/path/my notes.txt\"", Kind::Document, {}, "/path/my notes.txt"},
      {"/path/my notes.txt", Kind::Document, {}, "/path/my notes.txt"},
      // Not a program, not one existing file: never split into a viewer's options.
      {"\"a.txt\" --gtk-module=/path/evil.so b.txt", Kind::Address, {},
       "\"a.txt\" --gtk-module=/path/evil.so b.txt"},
      {"/path/missing.txt", Kind::Address, {}, "/path/missing.txt"},
      {"www.example.com", Kind::Address, {}, "www.example.com"},
      {"http://example.com/a b", Kind::Address, {}, "http://example.com/a b"},
      {"mytool \"unbalanced", Kind::Address, {}, "mytool \"unbalanced"},
      {"hello world", Kind::Address, {}, "hello world"},
  };
  for (const Case& c : cases) {
    const util::LaunchChoice choice = util::ClassifyLaunchText(c.text, facts);
    EXPECT_EQ(choice.kind, c.kind) << c.text;
    EXPECT_EQ(choice.arguments, c.arguments) << c.text;
    // A Command carries its arguments instead of a target, so the target is only compared for the
    // other kinds.
    if (c.kind != Kind::Command) {
      EXPECT_EQ(choice.target, c.target) << c.text;
    }
  }
}

TEST(ClassifyLaunchText, TheSystemFindsProgramsOnThePathAndInTheCurrentFolder) {
  const fs::path dir = fs::temp_directory_path() / ("kxclassify" + std::to_string(getpid()));
  WriteProgram(dir / "bin/mytool");
  WriteProgram(dir / "work/run.sh");
  WriteFile(dir / "work/notes.txt", "text");
  const fs::path saved = fs::current_path();
  const EnvironmentGuard guard;
  // PATH is replaced entirely, so only mytool is found through it. run.sh must be found through
  // the current folder.
  setenv("PATH", (dir / "bin").c_str(), 1);
  fs::current_path(dir / "work");
  // All five classifications below run while work is the current folder.
  const util::LaunchFacts facts = util::SystemLaunchFacts();
  const auto mytool = util::ClassifyLaunchText("mytool --flag arg", facts);
  const auto here = util::ClassifyLaunchText("run.sh", facts);
  const auto relative = util::ClassifyLaunchText("./run.sh x", facts);
  const auto notes = util::ClassifyLaunchText("notes.txt", facts);
  const auto folder = util::ClassifyLaunchText(dir.string(), facts);
  fs::current_path(saved);
  EXPECT_EQ(mytool.arguments,
            (std::vector<std::string>{(dir / "bin/mytool").string(), "--flag", "arg"}));
  EXPECT_EQ(here.arguments, std::vector<std::string>{(dir / "work/run.sh").string()});
  // A name found in the current folder is joined to that folder without normalising, so "./run.sh"
  // keeps its "./".
  EXPECT_EQ(relative.arguments,
            (std::vector<std::string>{(dir / "work/./run.sh").string(), "x"}));
  EXPECT_EQ(notes.kind, util::LaunchChoice::Kind::Document);
  EXPECT_EQ(folder.kind, util::LaunchChoice::Kind::Address) << "a folder is not a file";
  fs::remove_all(dir);
}

TEST(JoinCommandLine, SplitsBackIntoTheSameArguments) {
  const std::vector<std::string> arguments = {"/usr/bin/my tool", "--flag", "it's", "a\"b",
                                              "$HOME", "x;y", "#not-a-comment", "plain-1.txt"};
  const std::string line = util::JoinCommandLine(arguments);
  gint argc = 0;
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) << line;
  const std::vector<std::string> back(argv, argv + argc);
  g_strfreev(argv);
  EXPECT_EQ(back, arguments) << line;
  EXPECT_EQ(util::JoinCommandLine({"/bin/tool", "plain-1.txt"}), "/bin/tool plain-1.txt");
}

TEST(LaunchDeathTest, AssociationsAndLaunchDecisions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool in_child = std::getenv("KX_LAUNCH_TEST_DIR") != nullptr;
  const EnvironmentGuard guard;
  const std::string dir = PrepareDesktop();
  EXPECT_EXIT(CheckAssociationsAndDecisions(dir), testing::ExitedWithCode(0), "");
  if (!in_child) fs::remove_all(dir);
}

// Each test gets a fresh presenter, so the messages it collects start empty.
class RunCommandTest : public testing::Test {
 protected:
  testsupport::RecordingPresenter recorder_;
};

TEST_F(RunCommandTest, StartsAProgramFoundOnThePathAndLeavesNoChildToReap) {
  // "true" has no folder, so it is found on PATH. The result is the started program's pid.
  const int pid = util::RunCommand("true");
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(recorder_.messages.empty());
  // GLib reaps the program itself: it is never this process's child to wait for.
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(RunCommandTest, SplitsLikeAShellButNeverRunsOne) {
  const fs::path dir = fs::temp_directory_path() / ("kxrun" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt";
  // Each argument arrives whole: the quoted blank, the semicolon and the dollar sign are data.
  const std::string command = "/bin/sh -c 'printf \"%s|%s|%s\" \"$1\" \"$2\" \"$3\" > \"$0\"' '" +
                              out.string() + "' \"a b\" 'x;y' '$HOME'";
  // The single-quoted script stays one argument and becomes $0's command. The output path becomes
  // $0 and the next three words become $1 to $3. RunCommand returns before the program writes,
  // which is why the loop below polls.
  ASSERT_GT(util::RunCommand(command), 0);
  std::string content;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out, std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
    // "a b|x;y|$HOME" is 3+1+3+1+5 = 13 characters, so a shorter read means the file is missing or
    // still being written.
    if (content.size() >= 13) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(content, "a b|x;y|$HOME");
  fs::remove_all(dir);
}

TEST_F(RunCommandTest, FailuresAreReportedAndNothingStarts) {
  struct Case {
    std::string command;
  };
  // A program that is not there, text that cannot be split, and text with nothing to run. Each
  // must return -1 and show exactly one message: "Could not launch", the command, CR LF, and then
  // a reason.
  const Case cases[] = {{"/nonexistent/kx-program --flag"}, {"true \"unbalanced"}, {"   "}};
  for (const auto& c : cases) {
    recorder_.messages.clear();
    EXPECT_EQ(util::RunCommand(c.command), -1) << c.command;
    ASSERT_EQ(recorder_.messages.size(), 1u) << c.command;
    const std::string prefix = "Could not launch " + c.command + "\r\n";
    EXPECT_EQ(recorder_.messages[0].text.substr(0, prefix.size()), prefix);
    EXPECT_GT(recorder_.messages[0].text.size(), prefix.size()) << "a reason follows";
  }
}

TEST_F(RunCommandTest, AProgramThatFailsIsToldWithWhatItWroteAndOneThatSucceedsIsNot) {
  const fs::path dir = fs::temp_directory_path() / ("kxfails" + std::to_string(getpid()));
  WriteFile(dir / "fails", "#!/bin/sh\necho 'xdg-settings could not do it' >&2\nexit 2\n");
  WriteFile(dir / "silent", "#!/bin/sh\nexit 3\n");
  WriteFile(dir / "works", "#!/bin/sh\necho 'fine' >&2\nexit 0\n");
  for (const char* name : {"fails", "silent", "works"}) fs::permissions(dir / name, fs::perms::owner_all);
  // The outcome is reported later through GLib's default main context. This lambda runs one
  // non-blocking pass at a time until the expected number of messages is reached or 20 s pass.
  const auto run_until_reported = [&](const std::string& program, std::size_t messages) {
    util::RunProgramReportingFailure(program, "Could not do it");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorder_.messages.size() < messages && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // A program that succeeds says nothing, whatever it writes; it ends before the next one.
  util::RunProgramReportingFailure(dir / "works", "Could not do it");
  run_until_reported(dir / "fails", 1);
  ASSERT_EQ(recorder_.messages.size(), 1u);
  // The program's stderr text follows the caption, without its trailing newline.
  EXPECT_EQ(recorder_.messages[0].text, "Could not do it\r\nxdg-settings could not do it");
  run_until_reported(dir / "silent", 2);
  ASSERT_EQ(recorder_.messages.size(), 2u);
  EXPECT_EQ(recorder_.messages[1].text,
            "Could not do it\r\n" + (dir / "silent").string() + " ended with status 3");
  run_until_reported(dir / "missing", 3);
  ASSERT_EQ(recorder_.messages.size(), 3u);
  EXPECT_EQ(recorder_.messages[2].text,
            "Could not do it\r\n" + (dir / "missing").string() + " is missing");
  fs::remove_all(dir);
}

TEST(NewGuidText, IsALowerCaseGuidInBraces) {
  const std::string first = util::NewGuidText();
  // Lower-case hex in groups of 8-4-4-4-12, inside braces. A second call must give different text.
  EXPECT_TRUE(std::regex_match(
      first, std::regex("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}")))
      << first;
  EXPECT_NE(util::NewGuidText(), first);
}

}  // namespace
