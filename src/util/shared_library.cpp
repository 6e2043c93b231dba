/*
 * Loads a shared library through GModule and looks up functions in it, keeping a readable error
 * text when either step fails.
 */
#include "util/shared_library.h"

#include <gmodule.h>

namespace util {

SharedLibrary::SharedLibrary(const char* file) : file_(file) {
  // Symbols are resolved lazily and kept out of the global namespace; on failure, GModule's reason
  // is stored in error_.
  GModule* module = g_module_open(file, static_cast<GModuleFlags>(G_MODULE_BIND_LAZY |
                                                                   G_MODULE_BIND_LOCAL));
  if (!module) {
    error_ = file_ + " could not be loaded: " + g_module_error();
    return;
  }
  // Made resident, so the library is never unloaded and the symbols found in it stay valid.
  g_module_make_resident(module);
  module_ = module;
}

void (*SharedLibrary::Symbol(const char* name))() {
  if (!module_) return nullptr;
  gpointer found = nullptr;
  if (!g_module_symbol(static_cast<GModule*>(module_), name, &found) || !found) {
    error_ = file_ + " has no function " + name;
    return nullptr;
  }
  // Returned as a generic function pointer; the caller casts it to the function's real type.
  return reinterpret_cast<void (*)()>(found);
}

}  // namespace util
