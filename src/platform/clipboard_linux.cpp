/*
 * Reads the clipboard and puts pictures on it by running xclip or, under Wayland, the wl-clipboard
 * programs, while plain text goes through SDL. A read takes two runs: types lists what is offered,
 * picture_type or file_list_type chooses from it, and read fetches that type. The clipboard can
 * change hands between the two, so a type just listed may still fail to arrive. The command
 * builders and the parsers are free functions without state; wayland_ and time_limit_ settle which
 * program runs and for how long.
 */
#include "platform/clipboard_linux.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>

#include "base/text.h"
#include "codec/codec.h"
#include "platform/process.h"

namespace qv {
namespace {

// A type listing longer than this is treated as no answer, since its last entry could be cut.
constexpr std::size_t kMostTypeBytes = 64 * 1024;

// Asking an owner that is our own window would wait for an answer that only our event loop,
// stopped meanwhile, can give: SDL owns the clipboard after a text copy from one of our fields.
// On the snip's worker the GL window (thread-local) is null, so its X connection is left alone;
// the frame loop runs meanwhile and answers.
bool our_window_owns_clipboard() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr) return false;
  SDL_SysWMinfo wm;
  // SDL reads the version from the struct before filling it in and refuses the call if it is not
  // set.
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window, &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) return false;
  Display* display = wm.info.x11.display;
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
  if (owner == None) return false;
  const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
  // The X server gives each connection a base and a mask for the ids it creates. With base
  // 0x4400000 and mask 0x1fffff, owner 0x4400007 comes down to the base and is ours, while
  // 0x4600003 comes down to 0x4600000 and is not. Every window of this connection matches, not
  // just the visible one.
  return (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}

// -1 marks a character that is no hex digit, as 0 is a valid value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two hex digits after the sign: "%20" becomes 2 * 16 + 0 = 32, a space, while "%4" at
    // the end or "%zz" stays as written. Output is not decoded again, so "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns a view into the caller's text, valid as long as that text. The carriage return goes
// because lines of a text/uri-list end in CR LF.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  return line;
}

std::string missing_text(bool wayland) {
  return std::string(wayland ? tr("wl-clipboard is not installed (sudo apt install wl-clipboard)")
                             : tr("xclip is not installed (sudo apt install xclip)"));
}

}  // namespace

std::vector<std::string> clipboard_list_command(bool wayland) {
  if (wayland) return {"wl-paste", "--list-types"};
  return {"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"};
}

std::vector<std::string> clipboard_read_command(bool wayland, const std::string& type) {
  // Without --no-newline wl-paste may add a line end that is not part of the data.
  if (wayland) return {"wl-paste", "--no-newline", "--type", type};
  return {"xclip", "-selection", "clipboard", "-t", type, "-o"};
}

// Both programs take the data on standard input and leave a process behind that serves it to
// whoever pastes.
std::vector<std::string> clipboard_write_command(bool wayland, const std::string& type) {
  if (wayland) return {"wl-copy", "--type", type};
  return {"xclip", "-selection", "clipboard", "-t", type, "-i"};
}

// Splits file lists too. Blank lines are dropped, so each string has a first character, which
// file_list_paths relies on.
std::vector<std::string> clipboard_types(std::string_view listing) {
  std::vector<std::string> types;
  while (!listing.empty()) {
    // A last line without a line end runs to the end of the text: for "abc" end is 3, and the
    // removal below is held to 3 instead of 4.
    const std::size_t end = std::min(listing.find('\n'), listing.size());
    const std::string_view line = trimmed(listing.substr(0, end));
    if (!line.empty()) types.emplace_back(line);
    listing.remove_prefix(std::min(end + 1, listing.size()));
  }
  return types;
}

// PNG wins wherever it stands; otherwise the owner's order decides, so GIF before WebP gives GIF.
std::optional<std::string> picture_type(const std::vector<std::string>& types) {
  if (std::find(types.begin(), types.end(), "image/png") != types.end()) return "image/png";
  static constexpr std::array<std::string_view, 7> kReadable{
      "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/bmp", "image/x-bmp", "image/x-ms-bmp"};
  for (const std::string& type : types)
    if (std::find(kReadable.begin(), kReadable.end(), type) != kReadable.end()) return type;
  return std::nullopt;
}

std::optional<std::string> file_list_type(const std::vector<std::string>& types) {
  for (const char* type : {"text/uri-list", "x-special/gnome-copied-files"})
    if (std::find(types.begin(), types.end(), type) != types.end()) return type;
  return std::nullopt;
}

std::string file_list_paths(std::string_view list) {
  std::string paths;
  for (const std::string& line : clipboard_types(list)) {
    // The GNOME format opens with a line saying copy or cut, and "#" starts a comment in a URI
    // list.
    if (line == "copy" || line == "cut" || line.front() == '#') continue;
    if (!starts_with_ignoring_ascii_case(line, "file://")) continue;
    std::string_view rest = std::string_view(line).substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;
    const std::string path = percent_decoded(rest.substr(slash));
    // Tested after decoding, since "%0A" becomes a line end only then and would make one path read
    // as two in the joined result. The length 3 keeps the zero byte in the set.
    if (path.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) continue;
    if (!paths.empty()) paths += '\n';
    paths += path;
  }
  return paths;
}

bool sdl_runs_on_wayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

bool LinuxClipboard::set_text(const std::string& text) {
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> LinuxClipboard::missing_program() {
  const bool found =
      wayland_ ? find_program("wl-paste") && find_program("wl-copy") : find_program("xclip").has_value();
  if (found) return std::nullopt;
  return missing_text(wayland_);
}

std::optional<std::vector<std::string>> LinuxClipboard::types() {
  // Giving no types sends text() on to SDL, which holds that copy itself, and makes picture()
  // report nothing.
  if (!wayland_ && our_window_owns_clipboard()) return std::nullopt;
  // Quiet: an empty clipboard makes xclip complain, and a snip asks every 0.3 s.
  const auto run = run_piped(clipboard_list_command(wayland_), {}, kMostTypeBytes, time_limit_, true);
  if (!run || run->exit_code != 0 || run->timed_out || run->truncated) return std::nullopt;
  return clipboard_types(run->output);
}

// Does not ask who owns the clipboard: picture() and text() come here only after types() has.
std::optional<std::string> LinuxClipboard::read(const std::string& type) {
  const auto run =
      run_piped(clipboard_read_command(wayland_, type), {}, CLIPBOARD_MOST_BYTES, time_limit_, true);
  if (!run || run->exit_code != 0 || run->timed_out || run->truncated) return std::nullopt;
  return std::move(run->output);
}

// An empty optional means no picture could be had, an error that one arrived but could not be
// read, and a picture without pixels that it is too large.
Result<std::optional<ClipboardPicture>> LinuxClipboard::picture() {
  const auto offered = types();
  if (!offered) return std::optional<ClipboardPicture>();
  const auto type = picture_type(*offered);
  if (!type) return std::optional<ClipboardPicture>();
  const auto bytes = read(*type);
  if (!bytes) return std::optional<ClipboardPicture>();
  const auto info = read_picture_info(*bytes);
  if (!info) return info.error();
  // The size is known before any pixels are decoded. The product below is taken in 64 bits: 40000
  // by 40000 at 4 bytes is 6.4 billion, more than 32 bits hold.
  ClipboardPicture picture{info->width, info->height, {}};
  // Over the budget it keeps its size alone, for the paste to say so.
  if (info->width > DecodeBudget{}.max_side || info->height > DecodeBudget{}.max_side ||
      std::uint64_t{info->width} * info->height * 4 > DecodeBudget{}.max_bytes)
    return std::optional(std::move(picture));
  auto decoded = decode_picture(*bytes);
  if (!decoded) return decoded.error();
  picture.width = decoded->width;
  picture.height = decoded->height;
  picture.rgba = std::move(decoded->rgba);
  return std::optional(std::move(picture));
}

std::optional<std::string> LinuxClipboard::text() {
  // Copied files come first, as paths one to a line. A failure at any step, or a list without
  // local files, falls through to plain text.
  if (const auto offered = types()) {
    if (const auto type = file_list_type(*offered)) {
      if (const auto list = read(*type)) {
        std::string paths = file_list_paths(*list);
        if (!paths.empty()) return paths;
      }
    }
  }
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string copy = text;
  SDL_free(text);
  // SDL gives an empty string, not null, when it fails, so empty counts as no text.
  if (copy.empty()) return std::nullopt;
  return copy;
}

Result<void> LinuxClipboard::set_picture(const Picture& picture) {
  // Asked first, so the user is told what to install instead of how the run failed.
  if (auto missing = missing_program()) return Error{std::move(*missing)};
  // Speed over size: the copy is made while the frame waits.
  PngOptions options;
  options.level = 1;
  const auto png = encode_png(picture, options);
  if (!png) return png.error();
  const auto command = clipboard_write_command(wayland_, "image/png");
  const auto run = run_piped(command, *png, std::nullopt, time_limit_);
  if (!run) return run.error();
  if (run->timed_out) return Error{command.front() + " did not answer"};
  if (run->exit_code != 0)
    return Error{command.front() + " failed (exit code " + std::to_string(run->exit_code) + ")"};
  return {};
}

}  // namespace qv
