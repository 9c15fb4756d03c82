#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/desktop.h"

namespace qv {

// Dialogs through zenity, else kdialog, whichever PATH holds; addresses, files and folders
// through xdg-open, started detached as it may wait for the viewer. Used on the main thread:
// a dialog blocks it until the dialog closes.
class LinuxDesktop final : public Desktop {
 public:
  std::optional<std::filesystem::path> save_file(const FileDialog& dialog) override;
  std::optional<std::filesystem::path> open_file(const FileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_folder(const FileDialog& dialog) override;
  // http:// and https:// addresses only, the scheme in any case.
  bool open_address(const std::string& address) override;
  // Absolute paths only.
  bool open_path(const std::filesystem::path& path) override;
  std::optional<std::string> take_error() override;
  Result<void> start_frame_grabber(const std::filesystem::path& video,
                                   const std::filesystem::path& incoming) override;
  Result<void> start_video_player(const std::string& address, const std::string& title) override;
  Result<SnipPick> pick_screen_region(double seconds) override;
  Result<PdfPages> read_pdf_pages(const std::filesystem::path& pdf) override;

  enum class DialogKind { Save, Open, Folder };

 private:
  std::optional<std::filesystem::path> run_dialog(DialogKind kind, const FileDialog& dialog);
  bool open_with_default_program(const std::string& target);

  std::optional<std::string> error_;
};

}  // namespace qv
