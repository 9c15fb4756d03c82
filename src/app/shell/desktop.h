#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "pdf/pdf.h"

namespace qv {

struct FileFilter {
  std::string name;                     // "Quiverlen"
  std::vector<std::string> extensions;  // without the dot: "quiverlen"
};

struct FileDialog {
  std::string title;
  std::filesystem::path start_folder;  // empty: the dialog's own choice
  std::string file_name;               // proposed name (save dialogs)
  std::vector<FileFilter> filters;
};

// How the desktop's screen-region picker ended.
struct SnipPick {
  enum class Way : std::uint8_t {
    Picture,    // `png` holds the region picked
    Cancelled,  // closed without a pick, or the time ran out
    Clipboard,  // a tool was started that copies the region to the clipboard
    None,       // no picker here: the user's own tool has to copy the region
  };
  Way way = Way::None;
  std::string png;
};

// What the App asks of the desktop around it: dialogs, the browser, the file manager, the
// helper windows, the screen snip and the PDF helper. Implemented by the platform layer, faked
// in tests. Dialogs run modally.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // The picked path, or none when cancelled (or no dialog program could be started).
  virtual std::optional<std::filesystem::path> save_file(const FileDialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> open_file(const FileDialog& dialog) = 0;
  virtual std::optional<std::filesystem::path> pick_folder(const FileDialog& dialog) = 0;
  // Opens a web address in the browser; false when it was not opened.
  virtual bool open_address(const std::string& address) = 0;
  // Opens a file or folder with its default program; false when it was not opened.
  virtual bool open_path(const std::filesystem::path& path) = 0;
  // Why the last request failed, in the interface language, when the user can mend it (no
  // dialog program installed); given once, then none until the next such failure.
  virtual std::optional<std::string> take_error() { return std::nullopt; }

  // Helper windows, started without waiting for them.
  virtual Result<void> start_frame_grabber(const std::filesystem::path&, const std::filesystem::path&) {
    return Error{"helper windows are not available"};
  }
  virtual Result<void> start_video_player(const std::string&, const std::string&) {
    return Error{"helper windows are not available"};
  }
  // Lets the user pick an area of the screen with the desktop's own picker, given `seconds`.
  // Blocks until the picker is done (or started, when it copies to the clipboard), so it runs
  // on the snip's worker; it touches nothing else of the desktop.
  virtual Result<SnipPick> pick_screen_region(double) { return Error{"snipping is not available"}; }
  // The first pages of a PDF, drawn in a helper process, or the reason to show. Blocks for as
  // long as the helper may run, so it runs on a worker thread, several at once.
  virtual Result<PdfPages> read_pdf_pages(const std::filesystem::path&) {
    return Error{"PDF pages cannot be read here"};
  }
};

// A desktop with no dialogs and no browser: every dialog is cancelled, nothing opens.
class NoDesktop final : public Desktop {
 public:
  std::optional<std::filesystem::path> save_file(const FileDialog&) override { return std::nullopt; }
  std::optional<std::filesystem::path> open_file(const FileDialog&) override { return std::nullopt; }
  std::optional<std::filesystem::path> pick_folder(const FileDialog&) override { return std::nullopt; }
  bool open_address(const std::string&) override { return false; }
  bool open_path(const std::filesystem::path&) override { return false; }
};

}  // namespace qv
