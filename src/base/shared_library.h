#pragma once

// Libraries opened with dlopen when first needed rather than linked: each linked library is
// loaded and relocated at every start, used or not.

#include <dlfcn.h>

#include <filesystem>

#include "base/result.h"

namespace qv {

// Sets `function` to the library's symbol `name`; false when it has none.
template <class F>
bool find_function(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// The file of the running program, whatever folder it was started from; our modules live
// beside it.
Result<std::filesystem::path> running_executable();

// Opens a module of ours by its file, never along the library path. It is never closed: what it
// hands out may live as long as the process. The error is the loader's text, for a log.
Result<void*> open_module(const std::filesystem::path& file);

}  // namespace qv
