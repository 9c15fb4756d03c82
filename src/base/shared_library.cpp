#include "base/shared_library.h"

#include <string>
#include <system_error>

namespace qv {

Result<std::filesystem::path> running_executable() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{"cannot find the running program: " + ec.message()};
  return exe;
}

Result<void*> open_module(const std::filesystem::path& file) {
  // Always a path with a slash: a bare name would be looked for along the library path.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  if (ec) return Error{"cannot find " + file.string() + ": " + ec.message()};
  void* handle = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return Error{why ? why : "cannot open " + file.string()};
  }
  return handle;
}

}  // namespace qv
