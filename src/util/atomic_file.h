// Replacing a file whole: the new content is written to a temporary file in the same folder,
// flushed to disk and renamed over the old file, so a reader sees either the old content or the
// new one, never a mixture, and a crash while writing leaves the old file as it was.
#pragma once

#include <functional>
#include <string>

namespace util {

// Who may read a replaced file: the program's own files are its owner's alone; documents the
// user saves (images, saved pages, page source) get the permissions the user's umask allows.
enum class FileAccess { OwnerOnly, UserDocument };

// Writes content under name atomically. A name that is a symbolic link replaces the file the
// link points to, so the link stays. False on failure, with the system's reason in *error when
// given; the old file is then untouched and no temporary file is left behind. *failed_to_create
// tells whether it was the temporary file that could not be created (nothing was written).
bool ReplaceFileAtomically(const std::string& name, const std::string& content,
                           std::string* error = nullptr,
                           FileAccess access = FileAccess::OwnerOnly,
                           bool* failed_to_create = nullptr);

// The permission bits a new document gets under the process's umask (0666 without the umask's
// bits), read without changing the umask.
unsigned DocumentPermissions();

// Removes temporary files that a replacement of name left behind when the program was killed
// during it (name + ".XXXXXX", six characters). Returns how many were removed.
int RemoveStaleTemporaries(const std::string& name);

// Test seam: called with the temporary file's path after it has been written and flushed, just
// before it is renamed into place; returning false stops there as a crash would (the temporary
// file stays, the target is not replaced, and the call returns false). Empty restores the
// normal behaviour.
void SetBeforeRenameHookForTesting(std::function<bool(const std::string& temporary)> hook);

}  // namespace util
