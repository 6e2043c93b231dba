// The unattended print mode end to end: a private CUPS server of the test's own, with a printer
// that writes PDF files (cups-pdf), receives the page. Where CUPS cannot be started here, the test
// is skipped with the reason.
#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "support/program_run.h"
#include "support/wait_until.h"
#include "unit/util_test_helpers.h"

namespace {

namespace fs = std::filesystem;

// Runs a command to its end; true when it succeeded. Output goes to *output when given.
bool Command(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::string* output = nullptr) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  gchar** environment = g_get_environ();
  for (const auto& assignment : env) {
    const auto eq = assignment.find('=');
    environment = g_environ_setenv(environment, assignment.substr(0, eq).c_str(),
                                   assignment.substr(eq + 1).c_str(), TRUE);
  }
  gchar* out = nullptr;
  gint status = -1;
  const bool ran = g_spawn_sync(nullptr, args.data(), environment, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, &out, nullptr, &status, nullptr);
  g_strfreev(environment);
  if (output && out) *output = out;
  g_free(out);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

// A cupsd of our own: its configuration, spool and logs in a folder of ours, reached through its
// own socket only. A folder the filters (run as another user) can enter.
class PrivateCups {
 public:
  PrivateCups() {
    gchar* made = g_dir_make_tmp("kxcups-XXXXXX", nullptr);
    if (!made) return;
    root_ = made;
    g_free(made);
    chmod(root_.c_str(), 0755);
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) fs::create_directory(root_ + "/" + sub);
    chmod((root_ + "/tmp").c_str(), 01777);
    socket_ = root_ + "/cups.sock";
    utiltest::WriteBytes(root_ + "/cupsd.conf",
                         "Listen " + socket_ + "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                         "DefaultAuthType None\n<Location />\n Order allow,deny\n Allow all\n"
                         "</Location>\n<Policy default>\n <Limit All>\n  Order allow,deny\n"
                         "  Allow all\n </Limit>\n</Policy>\n");
    utiltest::WriteBytes(root_ + "/cups-files.conf",
                         "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nTempDir " +
                             root_ + "/tmp\nCacheDir " + root_ + "/cache\nStateDir " + root_ +
                             "/state\nErrorLog " + root_ + "/log/error_log\nAccessLog " + root_ +
                             "/log/access_log\nPageLog " + root_ +
                             "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                             "FileDevice No\n");
  }
  ~PrivateCups() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!writer_conf_.empty()) fs::remove(writer_conf_, ignored);
    if (!root_.empty()) {
      fs::remove_all(root_, ignored);
    }
  }

  // Starts the server and adds the PDF printer as the default; the reason when it cannot.
  std::string Start() {
    if (root_.empty()) return "no scratch folder";
    for (const char* needed : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf",
                               "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"}) {
      if (!fs::exists(needed)) return std::string(needed) + " is not installed (cups, printer-driver-cups-pdf)";
    }
    if (!g_find_program_in_path("lpadmin")) return "lpadmin is not installed (cups-client)";
    if (geteuid() != 0) return "the cups-pdf backend needs a server running as root";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies or is ended takes its server along
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root_ + "/cupsd.conf").c_str(), "-s",
            (root_ + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (!testsupport::WaitUntil([&] { return Command({"lpstat", "-r"}, Env()); }, 20000)) {
      return "cupsd did not start: " + utiltest::ReadBytes(root_ + "/log/error_log");
    }
    // cups-pdf reads the settings of the printer "cups-pdf:/<name>" from /etc/cups only: a file
    // of this server's own there sends the PDFs and cups-pdf's log into this server's folder,
    // never into a folder that another run or the machine's own CUPS writes to.
    const std::string name = "kxtest-" + fs::path(root_).filename().string();
    RemoveSettingsOfEndedServers();
    writer_conf_ = "/etc/cups/cups-pdf-" + name + ".conf";
    fs::create_directory(root_ + "/pdf");
    utiltest::WriteBytes(writer_conf_, "Out " + root_ + "/pdf\nLog " + root_ + "/log\nLogType 3\n");
    if (!Command({"lpadmin", "-p", "PDF", "-v", "cups-pdf:/" + name, "-E", "-P",
                  "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"},
                 Env()) ||
        !Command({"lpadmin", "-d", "PDF"}, Env())) {
      return "the PDF printer could not be added";
    }
    return "";
  }
  std::vector<std::string> Env() const { return {"CUPS_SERVER=" + socket_}; }

  // The ids of the jobs in these states ("completed": ended one way or another; "not-completed":
  // pending, held or printing), as lpstat reports them ("PDF-3 root 1024 ..." -> "PDF-3").
  std::set<std::string> Jobs(const char* which) const {
    std::string listing;
    std::set<std::string> ids;
    if (!Command({"lpstat", "-W", which, "-o"}, Env(), &listing)) return ids;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      if (const auto end = line.find(' '); end != std::string::npos && end > 0) ids.insert(line.substr(0, end));
    }
    return ids;
  }

  std::string Log() const {
    return utiltest::ReadBytes(root_ + "/log/error_log") + "\n" +
           utiltest::ReadBytes(root_ + "/log/cups-pdf-PDF_log");
  }
  std::string PdfFolder() const { return root_ + "/pdf"; }

 private:
  // A run that was killed leaves its printer's settings behind: those whose server folder is gone.
  static void RemoveSettingsOfEndedServers() {
    std::error_code ignored;
    const std::string prefix = "cups-pdf-kxtest-";
    for (const auto& entry : fs::directory_iterator("/etc/cups", ignored)) {
      const std::string file = entry.path().filename().string();
      if (!file.starts_with(prefix) || !file.ends_with(".conf")) continue;
      const std::string folder = file.substr(prefix.size(), file.size() - prefix.size() - 5);
      if (!fs::exists(fs::path(g_get_tmp_dir()) / folder)) fs::remove(entry.path(), ignored);
    }
  }

  std::string root_, socket_, writer_conf_;
  pid_t pid_ = -1;
};

// The PDF of a job of the server: cups-pdf names it "<title>-job_<number>.pdf". "" when there is
// none.
std::string PdfOfJob(const PrivateCups& cups, const std::string& job_id) {
  const std::string suffix = "-job_" + job_id.substr(job_id.rfind('-') + 1) + ".pdf";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(cups.PdfFolder(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return entry.path().string();
    }
  }
  return "";
}

TEST(PrintMode, APrintRequestPrintsThePageOnTheNamedOrDefaultPrinterAndEnds) {
  PrivateCups cups;
  if (const std::string reason = cups.Start(); !reason.empty()) GTEST_SKIP() << reason;

  utiltest::TempDir dir;
  utiltest::WriteBytes(dir / "print.html",
                       "<!DOCTYPE html><html><head><title>Printed</title></head><body>"
                       "<h1>A page on paper</h1></body></html>");
  for (const std::string printer : {"PDF", "No Such Printer"}) {
    const std::set<std::string> ended_before = cups.Jobs("completed");
    testsupport::ProgramRun program(dir.path(), {"[file://" + (dir / "print.html") + ";" + printer + "]"},
                                    cups.Env());
    EXPECT_EQ(program.WaitForExit(120000), 0) << utiltest::ReadBytes(program.stderr_path());
    // The program has handed its job over; the PDF is written by the time the job has ended. The
    // time limit only guards against a server that never ends it.
    gint64 asked = 0;
    std::string job;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          if (g_get_monotonic_time() - asked < 100000) return false;  // ask the server ten times a second
          asked = g_get_monotonic_time();
          if (!cups.Jobs("not-completed").empty()) return false;
          for (const std::string& ended : cups.Jobs("completed")) {
            if (!ended_before.count(ended)) job = ended;
          }
          return !job.empty();
        },
        120000))
        << "the job for printer " << printer << " did not end\n" << cups.Log();
    if (job.empty()) continue;
    const std::string made = PdfOfJob(cups, job);
    EXPECT_FALSE(made.empty()) << "job " << job << " for printer " << printer << " made no PDF in "
                               << cups.PdfFolder() << "\n" << cups.Log();
    if (made.empty()) continue;
    const std::string pdf = utiltest::ReadBytes(made);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Type/Page"), std::string::npos);
    fs::remove(made);
  }
}

}  // namespace
