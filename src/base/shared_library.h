#pragma once

// Libraries opened with dlopen when first needed rather than linked: each linked library is
// loaded and relocated at every start, used or not.

#include <dlfcn.h>

namespace qv {

// Sets `function` to the library's symbol `name`; false when it has none.
template <class F>
bool find_function(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace qv
