// Where the program lives and keeps its files.
#pragma once

#include <string>

namespace util {

// The program's path as the rest of the program sees it: the running executable, or the same file
// name in the folder named by "redirect_exes.txt" beside the executable, or, when the
// executable's folder is not writable, in $XDG_DATA_HOME/kxbrowser/.
std::string ProgramPath();

// The folder of the running executable itself (never a redirected one), ending in "/": where the
// files installed with the program lie.
std::string ExecutableFolder();

// The normalised directory of ProgramPath, ending in "/".
std::string ProgramDir();

// ProgramDir as fixed by LibraryStartup; never changes afterwards.
const std::string& ProgramFolder();
// Fixes ProgramFolder from ProgramDir unless it is fixed already (LibraryStartup calls it).
void FixProgramFolder();

// "qvfiles/" under the user's data folder, created on the first call and cached.
std::string UserDataDir();

// An environment variable's value, "" when unset.
std::string GetEnvValue(const std::string& name);

// The path with its extension (from the last "." of the file name) replaced by ext (".html").
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// The file name part of a path (no directory).
std::string ExtractFileName(const std::string& path);

// Test seam: pretend the executable is at this path ("" for the real one); forgets the redirect, ProgramFolder and the
// user data directory cache so that they are worked out again.
void SetExecutablePathForTesting(const std::string& executable);

}  // namespace util
