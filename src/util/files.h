// Whole-file text access with retries. Texts are byte strings: files are read and written byte
// for byte, line ends untouched. Files this program creates are readable by their owner only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace util {

// The whole content of the file; "" when it is absent, empty or cannot be read (the last one
// reported as "Could not Open " + name + "\r\n" + the system's reason).
std::string ReadTextFile(const std::string& name);

// Replaces the file's content, or appends when the name begins with "+" (an empty append creates
// nothing and returns true). True when every byte was written. A file is replaced whole through
// a synced temporary file and a rename, so a failure (a full disk) leaves the old file intact;
// it is shown ("Could not Save " + name + "\r\n" + the reason) and written to the message log.
bool WriteTextFile(const std::string& name, const std::string& content);

// WriteTextFile for a document the user keeps (a page source copy): replaced whole the same way,
// with the permissions the user's umask gives new files instead of owner-only ones.
bool WriteDocumentFile(const std::string& name, const std::string& content);

// Size in bytes; 0 for an empty name, an absent file or path, or an unreadable size.
std::uint64_t FileSizeRetrying(const std::string& name);

// fopen with 10 attempts 93 ms apart; nullptr when all failed. Reports nothing.
std::FILE* OpenFileRetrying(const std::string& name, const char* mode);

// fclose with 7 attempts 193 ms apart; 0 when closed (or nullptr given), else the last failure
// code. A final failure goes to the message log, never to a message box.
int CloseFileRetrying(std::FILE* stream);

// The system's text for the calling thread's last error (errno), trimmed.
std::string LastSystemErrorText();

// Owns a stream from OpenFileRetrying and closes it with CloseFileRetrying.
struct FileCloser {
  void operator()(std::FILE* stream) const { CloseFileRetrying(stream); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace util
