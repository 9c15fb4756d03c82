#pragma once

// A fresh folder only we can enter, for what a helper program hands back as files, removed
// with everything in it when it goes.

#include <filesystem>

namespace qv {

class PrivateFolder {
 public:
  // Named `prefix` and six random characters, made in `root`; an empty path when it could not be.
  PrivateFolder(const std::filesystem::path& root, const char* prefix);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// TMPDIR when it is an absolute path, else /tmp.
std::filesystem::path temporary_root();

}  // namespace qv
