#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "util/atomic_file.h"
#include "util/messages.h"
#include "util/text.h"
#include "util/wait.h"

namespace util {
namespace {

constexpr int kOpenAttempts = 10;
constexpr int kOpenPauseMs = 93;
constexpr int kCloseAttempts = 7;
constexpr int kClosePauseMs = 193;
constexpr int kSizeAttempts = 10;
constexpr int kSizePauseMs = 83;
constexpr int kEmptySecondLookMs = 250;

// open(2) flags for the stdio mode strings the program uses ("rb", "wb", "ab", "w+b", "r+b").
int OpenFlags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return update ? O_RDWR : O_RDONLY;
  }
}

// One attempt: new files are created readable and writable by their owner only. A directory is
// refused (EISDIR): a stream on it could neither be read nor written.
std::FILE* OpenOnce(const std::string& name, const char* mode) {
  const int fd = ::open(name.c_str(), OpenFlags(mode) | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  std::FILE* stream = ::fdopen(fd, mode);
  if (!stream) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return stream;
}

bool IsAbsentError(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

std::FILE* OpenFileRetrying(const std::string& name, const char* mode) {
  for (int attempt = 1;; ++attempt) {
    std::FILE* stream = OpenOnce(name, mode);
    if (stream) return stream;
    const int saved = errno;
    if (attempt >= kOpenAttempts) {
      errno = saved;  // the reason of the last attempt, for the caller's message
      return nullptr;
    }
    WaitWithMessages(kOpenPauseMs);
  }
}

int CloseFileRetrying(std::FILE* stream) {
  if (!stream) return 0;
  // Writing out the buffer is what can fail. glibc drops the buffered data after a failed write,
  // so the stream's error flag stays set and every later attempt fails too: lost data is never
  // reported as a clean close. The stream itself is closed exactly once.
  int result = 0;
  int saved = 0;
  for (int attempt = 1;; ++attempt) {
    if (std::fflush(stream) == 0 && !std::ferror(stream)) {
      result = 0;
      break;
    }
    result = EOF;
    saved = errno;
    if (attempt >= kCloseAttempts) break;
    WaitWithMessages(kClosePauseMs);
  }
  if (std::fclose(stream) != 0 && result == 0) {
    result = EOF;
    saved = errno;
  }
  if (result != 0) {
    AppendToMessageLog("Cannot Close File Handle");
    errno = saved;
  }
  return result;
}

std::uint64_t FileSizeRetrying(const std::string& name) {
  if (name.empty()) return 0;
  struct stat status {};
  int failures = 0;
  errno = 0;
  for (;;) {
    if (::stat(name.c_str(), &status) == 0) break;
    ++failures;
    if (IsAbsentError(errno) || failures >= kSizeAttempts) return 0;
    WaitWithMessages(kSizePauseMs);
  }
  std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  if (size == 0 && failures == 0) {
    // A file being written by another program may still show as empty for a moment.
    WaitWithMessages(kEmptySecondLookMs);
    if (::stat(name.c_str(), &status) == 0) size = static_cast<std::uint64_t>(status.st_size);
  }
  return size;
}

std::string ReadTextFile(const std::string& name) {
  const std::uint64_t size = FileSizeRetrying(name);
  if (size == 0) return "";
  FileHandle stream(OpenFileRetrying(name, "rb"));
  if (!stream) {
    ReportMessage("Could not Open " + name + "\r\n" + LastSystemErrorText());
    return "";
  }
  std::string content;
  try {
    if (size > content.max_size()) throw std::bad_alloc();
    content.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    stream.reset();
    ReportMessage("Not Enough Memory to Read " + name);
    return "";
  }
  const std::size_t got = std::fread(content.data(), 1, content.size(), stream.get());
  stream.reset();
  content.resize(got);
  return content;
}

namespace {

// Whether the name is (or links to) something other than a regular file, such as a device: that
// can only be written in place.
bool IsSpecialFile(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// A whole rewrite of a regular file: the new content goes to a temporary file beside it, is
// synced and renamed over the old one, so a full disk or a crash leaves the old file as it was.
// Creating the temporary file is retried like an open. A failure is shown and logged.
bool ReplaceWhole(const std::string& path, const std::string& content,
                  FileAccess access = FileAccess::OwnerOnly) {
  std::string reason;
  for (int attempt = 1;; ++attempt) {
    bool failed_to_create = false;
    if (ReplaceFileAtomically(path, content, &reason, access, &failed_to_create)) {
      return true;
    }
    if (!failed_to_create) break;
    if (attempt >= kOpenAttempts) {
      const std::string text = "Could not Open " + path + "\r\n" + reason;
      AppendToMessageLog(text);
      ReportMessage(text);
      return false;
    }
    WaitWithMessages(kOpenPauseMs);
  }
  const std::string text = "Could not Save " + path + "\r\n" + reason;
  AppendToMessageLog(text);
  ReportMessage(text);
  return false;
}

}  // namespace

bool WriteTextFile(const std::string& name, const std::string& content) {
  std::string path = name;
  const char* mode = "wb";
  if (!path.empty() && path[0] == '+') {
    path.erase(0, 1);
    mode = "ab";
    if (content.empty()) return true;
  } else if (!path.empty() && !IsSpecialFile(path)) {
    return ReplaceWhole(path, content);
  }
  std::FILE* opened = nullptr;
  if (path.empty()) {
    errno = ENOENT;
  } else {
    opened = OpenFileRetrying(path, mode);
  }
  if (!opened) {
    ReportMessage("Could not Open " + path + "\r\n" + LastSystemErrorText());
    return false;
  }
  const std::size_t written = std::fwrite(content.data(), 1, content.size(), opened);
  // Bytes that could not be written out when the stream was closed were not written either.
  const bool closed = CloseFileRetrying(opened) == 0;
  return written == content.size() && closed;
}

bool WriteDocumentFile(const std::string& name, const std::string& content) {
  if (name.empty() || IsSpecialFile(name)) return WriteTextFile(name, content);
  return ReplaceWhole(name, content, FileAccess::UserDocument);
}

std::string LastSystemErrorText() {
  const int error = errno;
  return Trim(std::strerror(error));
}

}  // namespace util
