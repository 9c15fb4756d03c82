/*
 * Turns desktop requests into program runs or helper calls and reports what came of them. A dialog
 * goes through run_dialog, which picks a program, has the matching command function build its
 * arguments, waits for it and lets picked_path judge the output. Addresses and paths are checked
 * first, then handed to xdg-open without waiting. These requests clear error_ before they start,
 * so take_error speaks only of the latest one. The remaining methods forward to helpers and leave
 * error_ alone, their failures travelling in the Result.
 */
#include "platform/desktop_linux.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "i18n/i18n.h"
#include "platform/helpers.h"
#include "platform/pdf_helper.h"
#include "platform/process.h"
#include "platform/snip.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Kind = LinuxDesktop::DialogKind;

// Extensions "png" and "jpg" give "*.png *.jpg"; a filter without extensions gives "*" and so
// matches every file.
std::string patterns_of(const FileFilter& filter) {
  std::string patterns;
  for (const std::string& extension : filter.extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += "*." + extension;
  }
  return patterns.empty() ? "*" : patterns;
}

// The folder, with the proposed name in it for a save; empty when neither is given.
std::string start_path(Kind kind, const FileDialog& dialog) {
  if (kind == Kind::Save && !dialog.file_name.empty()) {
    return dialog.start_folder.empty() ? dialog.file_name : (dialog.start_folder / dialog.file_name).string();
  }
  return dialog.start_folder.string();
}

// Each option shares one argument with its value, so spaces in a title or folder need no quoting.
std::vector<std::string> zenity_command(const fs::path& program, Kind kind, const FileDialog& dialog) {
  std::vector<std::string> argv = {program.string(), "--file-selection"};
  if (kind == Kind::Save) {
    argv.emplace_back("--save");
    argv.emplace_back("--confirm-overwrite");
  }
  if (kind == Kind::Folder) argv.emplace_back("--directory");
  if (!dialog.title.empty()) argv.push_back("--title=" + dialog.title);
  // Opening in /home/a gives "--filename=/home/a/", while saving b.png there gives "/home/a/b.png"
  // with no slash added, which would make the name look like a folder.
  std::string start = start_path(kind, dialog);
  // A trailing slash opens the dialog inside the folder rather than on it in its parent.
  if (!start.empty() && (kind != Kind::Save || dialog.file_name.empty()) && start.back() != '/') start += '/';
  if (!start.empty()) argv.push_back("--filename=" + start);
  if (kind != Kind::Folder) {
    for (const FileFilter& filter : dialog.filters)
      argv.push_back("--file-filter=" + filter.name + " | " + patterns_of(filter));
  }
  return argv;
}

// Here the start and the filters are told apart by position alone, so the start has to follow the
// mode and the filters the start.
std::vector<std::string> kdialog_command(const fs::path& program, Kind kind, const FileDialog& dialog) {
  const char* what = kind == Kind::Save   ? "--getsavefilename"
                     : kind == Kind::Open ? "--getopenfilename"
                                          : "--getexistingdirectory";
  std::vector<std::string> argv = {program.string(), what};
  // The start is a plain argument, so one beginning with '-' would be read as an option.
  std::string start = start_path(kind, dialog);
  // The start cannot be left out, or the filters would be taken for it; "." holds its place and
  // also keeps front() below from meeting an empty string.
  if (start.empty()) start = ".";
  // For example, "-draft.png" becomes "./-draft.png", which names the same file.
  if (start.front() == '-') start = "./" + start;
  argv.push_back(start);
  if (kind != Kind::Folder && !dialog.filters.empty()) {
    // All filters go into one argument, one a line, as "*.png *.jpg|Pictures": patterns first, the
    // reverse of zenity's order.
    std::string filters;
    for (const FileFilter& filter : dialog.filters) {
      if (!filters.empty()) filters += '\n';
      filters += patterns_of(filter) + "|" + filter.name;
    }
    argv.push_back(filters);
  }
  if (!dialog.title.empty()) {
    argv.emplace_back("--title");
    argv.push_back(dialog.title);
  }
  return argv;
}

// Both programs print the chosen path and a line break, and leave with a non-zero status when
// cancelled.
std::optional<fs::path> picked_path(const ProcessResult& result) {
  // Truncated output may end in the middle of a path and name some other file, so it counts as no
  // choice.
  if (result.exit_code != 0 || result.truncated) return std::nullopt;
  std::string_view path = result.output;
  // Only one line break goes, as a file name may itself end in one.
  if (!path.empty() && path.back() == '\n') path.remove_suffix(1);
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  return fs::path(path);
}

bool is_web_address(std::string_view address) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (address.size() > scheme.size() && starts_with_ignoring_ascii_case(address, scheme)) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> LinuxDesktop::save_file(const FileDialog& dialog) {
  return run_dialog(Kind::Save, dialog);
}

std::optional<fs::path> LinuxDesktop::open_file(const FileDialog& dialog) {
  return run_dialog(Kind::Open, dialog);
}

std::optional<fs::path> LinuxDesktop::pick_folder(const FileDialog& dialog) {
  return run_dialog(Kind::Folder, dialog);
}

// A refused address returns false and leaves no error text; only a failed start of xdg-open sets
// one.
bool LinuxDesktop::open_address(const std::string& address) {
  error_.reset();
  return is_web_address(address) && open_with_default_program(address);
}

// An absolute path starts with '/', so xdg-open cannot read it as an option.
bool LinuxDesktop::open_path(const fs::path& path) {
  error_.reset();
  return path.is_absolute() && open_with_default_program(path.string());
}

// Taking the error also clears it, so one failure is reported once.
std::optional<std::string> LinuxDesktop::take_error() {
  return std::exchange(error_, std::nullopt);
}

std::optional<fs::path> LinuxDesktop::run_dialog(Kind kind, const FileDialog& dialog) {
  error_.reset();
  using Command = std::vector<std::string> (*)(const fs::path&, Kind, const FileDialog&);
  // The order is the preference: kdialog gets its turn only when zenity is absent or does not
  // start.
  const std::pair<const char*, Command> programs[] = {{"zenity", zenity_command},
                                                      {"kdialog", kdialog_command}};
  for (const auto& [name, command] : programs) {
    const std::optional<fs::path> program = find_program(name);
    if (!program) continue;
    const Result<ProcessResult> result = run_and_capture(command(*program, kind, dialog));
    // Found but not startable: the other one may still be.
    if (!result.ok()) continue;
    // The first program that ran has the last word. Going on after an empty result would answer a
    // cancelled zenity dialog with a second one from kdialog.
    return picked_path(*result);
  }
  error_ = std::string(tr("No file dialog program found (install zenity or kdialog)"));
  return std::nullopt;
}

bool LinuxDesktop::open_with_default_program(const std::string& target) {
  const std::optional<fs::path> program = find_program("xdg-open");
  if (!program) {
    error_ = std::string(tr("xdg-open not found (install xdg-utils)"));
    return false;
  }
  // Success means that xdg-open started, not that a viewer opened the target, since nobody waits
  // for its exit status.
  const Result<pid_t> started = start_detached({program->string(), target});
  if (!started) error_ = started.error().text;
  return started.ok();
}

Result<void> LinuxDesktop::start_frame_grabber(const std::filesystem::path& video,
                                               const std::filesystem::path& incoming) {
  return spawn_frame_grabber(video, incoming);
}

Result<void> LinuxDesktop::start_video_player(const std::string& address, const std::string& title) {
  return spawn_video_player(address, title);
}

Result<SnipPick> LinuxDesktop::pick_screen_region(double seconds) {
  // Without qv:: the name would find this member instead of the free function.
  return qv::pick_screen_region(system_snip_services(), seconds);
}

Result<PdfPages> LinuxDesktop::read_pdf_pages(const std::filesystem::path& pdf) {
  return render_pdf_in_helper(pdf);
}

}  // namespace qv
