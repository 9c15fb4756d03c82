/*
 * Makes a uniquely named folder and deletes it with its contents on destruction.
 */
#include "platform/private_folder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const fs::path& root, const char* prefix) {
  // mkdtemp writes the chosen name over the X's, so it needs a writable string.
  std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data())) path_ = pattern;  // mkdtemp makes it 0700
}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

fs::path temporary_root() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? fs::path(tmp) : fs::path("/tmp");
}

}  // namespace qv
