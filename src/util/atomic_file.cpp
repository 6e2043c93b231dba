#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

bool Fail(std::string* error, int code) {
  if (error) *error = std::strerror(code);
  return false;
}

}  // namespace

void SetBeforeRenameHookForTesting(std::function<bool(const std::string&)> hook) {
  BeforeRenameHook() = std::move(hook);
}

bool ReplaceFileAtomically(const std::string& name, const std::string& content,
                           std::string* error) {
  if (name.empty()) return Fail(error, ENOENT);
  std::string temporary = name + ".XXXXXX";
  Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return Fail(error, errno);
  auto discard = [&](int code) {
    ::unlink(temporary.c_str());
    return Fail(error, code);
  };
  if (::fchmod(fd.get(), 0600) != 0 || !WriteAll(fd.get(), content) || ::fsync(fd.get()) != 0) {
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
