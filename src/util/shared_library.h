// A shared library opened when it is first needed rather than when the program starts: the
// speech engine and the PDF renderer bring dozens of libraries of their own (sound, codecs,
// certificates), which every start would otherwise load and link before its first line runs.
#pragma once

#include <string>

namespace util {

class SharedLibrary {
 public:
  // Opens the library of that file name (its soname, such as "libfoo.so.1"), found as the
  // system's loader finds libraries. It stays loaded for the rest of the process: libraries
  // that start threads of their own cannot safely be unloaded.
  explicit SharedLibrary(const char* file);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Why the library, or a function asked for, could not be had; empty while all is well.
  const std::string& Error() const { return error_; }

  // Points function at the library's function of that name: false, with Error() set, when the
  // library or the function is missing.
  template <typename Function>
  bool Find(const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(Symbol(name));
    return function != nullptr;
  }

 private:
  void (*Symbol(const char* name))();

  void* module_ = nullptr;  // a resident GModule
  std::string file_;
  std::string error_;
};

}  // namespace util
