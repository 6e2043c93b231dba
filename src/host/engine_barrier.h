// The barrier where the engine's C callbacks enter the program's code: an exception thrown by
// a handler must never unwind through WebKit or GLib (that ends the process). It is written to
// standard error and shown to the user as a message, and the engine gets a neutral answer.
#pragma once

#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "util/messages.h"

namespace host {

// Reports an exception that reached the barrier; never throws.
inline void ReportEscapedException(const char* event, const std::string& what) noexcept {
  try {
    std::cerr << "kxbrowser: " << event << ": " << what << std::endl;
    util::ReportMessage(what);
  } catch (...) {
    // Nothing more can be done without the presenter.
  }
}

// Runs call() and returns its result; fallback when it throws.
template <typename Result, typename Call>
Result CallFromEngine(const char* event, Result fallback, Call&& call) noexcept {
  try {
    return std::forward<Call>(call)();
  } catch (const std::exception& error) {
    ReportEscapedException(event, error.what());
  } catch (...) {
    ReportEscapedException(event, "unknown error");
  }
  return fallback;
}

// Runs call(), which returns nothing.
template <typename Call>
void CallFromEngine(const char* event, Call&& call) noexcept {
  try {
    std::forward<Call>(call)();
  } catch (const std::exception& error) {
    ReportEscapedException(event, error.what());
  } catch (...) {
    ReportEscapedException(event, "unknown error");
  }
}

}  // namespace host
