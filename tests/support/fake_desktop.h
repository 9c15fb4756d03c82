#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/desktop.h"
#include "platform/pdf_helper.h"

namespace qv::testing {

// Answers every dialog with `answer` and remembers what was asked and opened.
class FakeDesktop : public Desktop {
 public:
  std::optional<std::filesystem::path> save_file(const FileDialog& dialog) override { return ask(dialog); }
  std::optional<std::filesystem::path> open_file(const FileDialog& dialog) override { return ask(dialog); }
  std::optional<std::filesystem::path> pick_folder(const FileDialog& dialog) override { return ask(dialog); }
  bool open_address(const std::string& address) override {
    addresses.push_back(address);
    if (open_error) error = open_error;
    return !open_error;
  }
  bool open_path(const std::filesystem::path& path) override {
    paths.push_back(path);
    if (open_error) error = open_error;
    return !open_error;
  }
  std::optional<std::string> take_error() override { return std::exchange(error, std::nullopt); }

  Result<void> start_frame_grabber(const std::filesystem::path& video,
                                   const std::filesystem::path& incoming) override {
    grabbers.push_back({video, incoming});
    if (helper_error) return Error{*helper_error};
    return {};
  }
  Result<void> start_video_player(const std::string& address, const std::string& title) override {
    players.push_back({address, title});
    if (helper_error) return Error{*helper_error};
    return {};
  }
  // Runs on the snip's worker thread.
  Result<SnipPick> pick_screen_region(double seconds) override { return snip(seconds); }
  // Runs on the import's worker thread.
  Result<PdfPages> read_pdf_pages(const std::filesystem::path& pdf) override { return pdf_pages(pdf); }

  std::optional<std::filesystem::path> answer;
  // Answers to the next dialogs, one each, before `answer` serves again.
  std::vector<std::optional<std::filesystem::path>> answers;
  // Set: opening a path or an address fails with this reason.
  std::optional<std::string> open_error;
  std::optional<std::string> helper_error;  // helpers fail to start with this text
  std::function<Result<SnipPick>(double)> snip = [](double) {
    return SnipPick{SnipPick::Way::Cancelled, {}};
  };
  // The build's PDF helper, unless a test names another.
  std::function<Result<PdfPages>(const std::filesystem::path&)> pdf_pages =
      [](const std::filesystem::path& pdf) { return render_pdf_in_helper(pdf); };
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> grabbers;
  std::vector<std::pair<std::string, std::string>> players;
  std::vector<FileDialog> dialogs;
  std::vector<std::string> addresses;
  std::vector<std::filesystem::path> paths;

 private:
  std::optional<std::string> error;
  std::optional<std::filesystem::path> ask(const FileDialog& dialog) {
    dialogs.push_back(dialog);
    if (!answers.empty()) {
      std::optional<std::filesystem::path> next = answers.front();
      answers.erase(answers.begin());
      return next;
    }
    return answer;
  }
};

}  // namespace qv::testing
