#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/desktop.h"

namespace qv::testing {

// Answers every dialog with `answer` and remembers what was asked and opened.
class FakeDesktop : public Desktop {
 public:
  std::optional<std::filesystem::path> save_file(const FileDialog& dialog) override { return ask(dialog); }
  std::optional<std::filesystem::path> open_file(const FileDialog& dialog) override { return ask(dialog); }
  std::optional<std::filesystem::path> pick_folder(const FileDialog& dialog) override { return ask(dialog); }
  bool open_address(const std::string& address) override {
    addresses.push_back(address);
    return true;
  }
  bool open_path(const std::filesystem::path& path) override {
    paths.push_back(path);
    return true;
  }

  std::optional<std::filesystem::path> answer;
  std::vector<FileDialog> dialogs;
  std::vector<std::string> addresses;
  std::vector<std::filesystem::path> paths;

 private:
  std::optional<std::filesystem::path> ask(const FileDialog& dialog) {
    dialogs.push_back(dialog);
    return answer;
  }
};

}  // namespace qv::testing
