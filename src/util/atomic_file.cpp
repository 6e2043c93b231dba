#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace util {
namespace {

std::function<bool(const std::string&)>& BeforeRenameHook() {
  static std::function<bool(const std::string&)> hook;
  return hook;
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false when close reported an error (the data may not have been written).
  bool Close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

std::string FolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file a name finally stands for: a symbolic link is followed to its target, so that the
// replacement goes there and the link stays a link. A dangling link or any other name is itself.
std::string ReplacedPath(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  char resolved[PATH_MAX];
  if (!::realpath(name.c_str(), resolved)) return name;
  return resolved;
}

bool Fail(std::string* error, int code) {
  if (error) *error = std::strerror(code);
  return false;
}

}  // namespace

void SetBeforeRenameHookForTesting(std::function<bool(const std::string&)> hook) {
  BeforeRenameHook() = std::move(hook);
}

unsigned DocumentPermissions() {
  // The kernel shows the umask in the process status; reading it there leaves it untouched for
  // the other threads (umask(2) can only be read by setting it).
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      const unsigned mask = static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8));
      return 0666u & ~mask;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

int RemoveStaleTemporaries(const std::string& name) {
  const std::string folder = FolderOf(name);
  const auto slash = name.rfind('/');
  const std::string prefix = (slash == std::string::npos ? name : name.substr(slash + 1)) + ".";
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string file = entry->d_name;
    if (file.size() != prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = (folder == "/" ? "" : folder) + "/" + file;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (status.st_uid != ::geteuid()) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

bool ReplaceFileAtomically(const std::string& given_name, const std::string& content,
                           std::string* error, FileAccess access, bool* failed_to_create) {
  if (failed_to_create) *failed_to_create = true;
  if (given_name.empty()) return Fail(error, ENOENT);
  const std::string name = ReplacedPath(given_name);
  std::string temporary = name + ".XXXXXX";
  Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return Fail(error, errno);
  if (failed_to_create) *failed_to_create = false;
  auto discard = [&](int code) {
    ::unlink(temporary.c_str());
    return Fail(error, code);
  };
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : DocumentPermissions();
  if (::fchmod(fd.get(), mode) != 0 || !WriteAll(fd.get(), content) || ::fsync(fd.get()) != 0) {
    const int code = errno;
    return discard(code);
  }
  if (!fd.Close()) return discard(errno);
  if (BeforeRenameHook() && !BeforeRenameHook()(temporary)) return Fail(error, EINTR);
  if (::rename(temporary.c_str(), name.c_str()) != 0) return discard(errno);
  // The rename itself reaches the disk with the folder.
  Fd folder(::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return true;
}

}  // namespace util
