// Replacing a file whole: the new content is written to a temporary file in the same folder,
// flushed to disk and renamed over the old file, so a reader sees either the old content or the
// new one, never a mixture, and a crash while writing leaves the old file as it was.
#pragma once

#include <functional>
#include <string>

namespace util {

// Writes content under name atomically; the file is readable and writable by its owner only.
// False on failure, with the system's reason in *error when given; the old file is then
// untouched and no temporary file is left behind.
bool ReplaceFileAtomically(const std::string& name, const std::string& content,
                           std::string* error = nullptr);

// Test seam: called with the temporary file's path after it has been written and flushed, just
// before it is renamed into place; returning false stops there as a crash would (the temporary
// file stays, the target is not replaced, and the call returns false). Empty restores the
// normal behaviour.
void SetBeforeRenameHookForTesting(std::function<bool(const std::string& temporary)> hook);

}  // namespace util
