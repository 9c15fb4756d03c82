#pragma once

// The system clipboard on Linux: text through SDL; pictures and copied file lists through
// xclip on X11 and wl-paste / wl-copy on Wayland, run as programs. They serve our copies from
// their own processes, so nothing of ours has to run for a copy to stay pasteable, and our
// window can sit idle or quit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/clipboard.h"

namespace qv {

inline constexpr double CLIPBOARD_TIME_LIMIT = 5.0;                          // seconds a program may take
inline constexpr std::size_t CLIPBOARD_MOST_BYTES = std::size_t{256} << 20;  // what one read may give

// The programs' argument vectors.
std::vector<std::string> clipboard_list_command(bool wayland);
std::vector<std::string> clipboard_read_command(bool wayland, const std::string& type);
std::vector<std::string> clipboard_write_command(bool wayland, const std::string& type);

// The types an owner offers, one a line (xclip's TARGETS, wl-paste --list-types).
std::vector<std::string> clipboard_types(std::string_view listing);
// image/png when offered, else the first offered type the codecs read.
std::optional<std::string> picture_type(const std::vector<std::string>& types);
// text/uri-list, else x-special/gnome-copied-files.
std::optional<std::string> file_list_type(const std::vector<std::string>& types);
// The local files of a uri-list or a gnome-copied-files list as one path a line: "%XX"
// decoded, the "copy" / "cut" line and comments skipped, other schemes, other hosts and paths
// that cannot stand on a line of their own dropped.
std::string file_list_paths(std::string_view list);

// SDL_GetCurrentVideoDriver() is "wayland": the clipboard is the compositor's, not X11's.
bool sdl_runs_on_wayland();

class LinuxClipboard final : public Clipboard {
 public:
  // `wayland`: SDL runs on Wayland (SDL_GetCurrentVideoDriver), so wl-clipboard serves.
  explicit LinuxClipboard(bool wayland, double time_limit = CLIPBOARD_TIME_LIMIT)
      : wayland_(wayland), time_limit_(time_limit) {}

  bool set_text(const std::string& text) override;
  Result<std::optional<ClipboardPicture>> picture() override;
  std::optional<std::string> text() override;
  Result<void> set_picture(const Picture& picture) override;
  std::optional<std::string> missing_program() override;

 private:
  std::optional<std::vector<std::string>> types();
  std::optional<std::string> read(const std::string& type);

  bool wayland_;
  double time_limit_;
};

}  // namespace qv
