/*
 * Replaces an installed copy of the program with a downloaded package, in two processes. In the
 * window's process, LinuxUpdateInstaller tells whether this copy came from the package, checks the
 * download, and starts the same executable again with its own process id as the last argument.
 * That second process runs run_update_install, which waits for the window to end, checks the
 * package again, has apt install it, and starts the program on the board whether or not that
 * worked. Both processes check through check_update_package: the window names the version it
 * expects, the helper accepts any. A failure in the helper is recorded before the restart, so that
 * the next start can find it.
 */
#include "platform/update_install.h"

#include <fcntl.h>
#include <poll.h>
// glibc 2.36's header lacks its C linkage block.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "app/shell/startup.h"
#include "app/shell/update_files.h"
#include "base/fd.h"
#include "base/shared_library.h"
#include "base/text.h"
#include "platform/process.h"
#include "storage/files.h"

#ifndef QV_INSTALL_MARKER
#error "QV_INSTALL_MARKER: set by cmake/install_layout.cmake"
#endif
#ifndef QV_KEYRING_FROM_PROGRAM
#error "QV_KEYRING_FROM_PROGRAM: set by cmake/install_layout.cmake"
#endif

namespace qv {

namespace fs = std::filesystem;

namespace {

// 1 MiB, the cap for the output captured from apt and for the part of the log read back after a
// failure.
constexpr std::size_t kLogCap = 1 << 20;

// A text from a package or a program, fit for the hint.
std::string shown(std::string_view text) {
  return visible_text(text, 64);
}

// The value of "Name: value" lines of dpkg-deb --field.
std::string field(std::string_view fields, std::string_view name) {
  // The colon and space belong to the key, so "Package" does not match a line starting
  // "Package-Type: ". The first matching line wins, and a missing field gives an empty string.
  const std::string key = std::string(name) + ": ";
  for (std::size_t start = 0; start < fields.size();) {
    std::size_t end = fields.find('\n', start);
    if (end == std::string_view::npos) end = fields.size();
    const std::string_view line = fields.substr(start, end - start);
    if (line.starts_with(key)) return std::string(line.substr(key.size()));
    start = end + 1;
  }
  return {};
}

// Returns once the process `window`, our parent, has ended. A process that is no longer our
// parent has ended already (we were handed to another).
void wait_for_window_to_end(std::string_view window) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(window.data(), window.data() + window.size(), pid);
  // The whole text must be a number above 1: "123x", an empty string, 0 and 1 all return without
  // waiting.
  if (error != std::errc() || end != window.data() + window.size() || pid <= 1) return;
  if (::getppid() != pid) return;
  const Fd process(::pidfd_open(pid, 0));
  // The parent is checked again after the open, because it may have ended in between and its id
  // gone to another process. If it is still our parent, the descriptor refers to the right one.
  if (process.get() >= 0 && ::getppid() == pid) {
    // A pidfd becomes readable when its process ends. The wait has no time limit, and a signal
    // only restarts it.
    pollfd ended{process.get(), POLLIN, 0};
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  // Used when no pidfd could be opened. When the parent ends, getppid reports another process and
  // the loop stops, at most about 100 ms late.
  while (::getppid() == pid)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Runs `pkexec apt-get install -y` with its output in the log; the failure's text.
Result<void> install_with_apt(const fs::path& package) {
  std::optional<fs::path> log_path;
  if (const std::optional<fs::path> state = update_state_folder()) {
    std::error_code ec;
    fs::create_directories(*state, ec);
    log_path = *state / UPDATE_LOG_FILE;
  }
  // Emptied at each install, so the log holds the latest attempt only. Logging is optional:
  // without a state folder or an open file the install still runs, with standard error left as it
  // was.
  const Fd log(
      log_path ? ::open(log_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600) : -1);
  const std::vector<std::string> argv{"pkexec", "apt-get", "install", "-y", package.string()};
  if (log.get() >= 0)
    (void)write_all(log.get(), "quiverlen: pkexec apt-get install -y " + package.string() + "\n");
  // apt's errors come on standard error, which the children share with us.
  const Fd saved_stderr(::dup(STDERR_FILENO));
  if (log.get() >= 0 && saved_stderr.get() >= 0) ::dup2(log.get(), STDERR_FILENO);
  auto run = run_and_capture(argv, kLogCap);
  // Put back before the result is looked at, so the early return below cannot leave this process
  // writing its errors to the log.
  if (log.get() >= 0 && saved_stderr.get() >= 0) ::dup2(saved_stderr.get(), STDERR_FILENO);
  if (!run) return run.error();
  if (log.get() >= 0) {
    (void)write_all(log.get(), run->output);
    (void)write_all(log.get(), "quiverlen: exit code " + std::to_string(run->exit_code) + "\n");
  }
  if (run->exit_code == 0) return {};
  std::string written;
  // Read back from the file, because apt's error lines went there through standard error and are
  // not in run->output.
  if (log_path) {
    if (auto bytes = read_file_start(*log_path, kLogCap)) written = std::move(*bytes);
  }
  return Error{install_failure_text(run->exit_code, written)};
}

}  // namespace

bool is_installed_program(const fs::path& program) {
  const fs::path folder = program.parent_path();
  auto marker = read_file_start(folder / QV_INSTALL_MARKER, 4096);
  if (!marker) return false;
  // A marker holding "/opt/a\n" in the folder /opt/a matches; the same marker copied to /opt/b
  // does not. An empty marker never matches.
  std::string_view named = *marker;
  while (named.ends_with('\n'))
    named.remove_suffix(1);
  return !named.empty() && named == folder.string();
}

fs::path update_keyring(const fs::path& program) {
  // Resolves ".." in the text alone, without looking at the disk: "../share/k" from
  // /usr/bin/program gives /usr/share/k.
  return (program.parent_path() / QV_KEYRING_FROM_PROGRAM).lexically_normal();
}

Result<void> check_update_package(const fs::path& package, const fs::path& signature, const fs::path& keyring,
                                  std::optional<std::string_view> version) {
  // gpgv's log and status both come to us, not to the terminal.
  auto verified = run_and_capture({"gpgv", "--status-fd", "1", "--logger-fd", "1", "--keyring",
                                   keyring.string(), "--", signature.string(), package.string()});
  if (!verified) return Error{"couldn't check its signature: " + verified.error().text};
  // Both are required, a zero exit and a VALIDSIG status line. The signature comes first, so
  // dpkg-deb reads only a package that has passed it.
  if (verified->exit_code != 0 || verified->output.find("[GNUPG:] VALIDSIG ") == std::string::npos)
    return Error{"the download isn't signed by Quiverlen's maker"};
  auto fields = run_and_capture({"dpkg-deb", "--field", package.string(), "Package", "Version"});
  if (!fields) return Error{"couldn't read the package: " + fields.error().text};
  const std::string name = field(fields->output, "Package");
  const std::string got = field(fields->output, "Version");
  if (fields->exit_code != 0 || name.empty()) return Error{"couldn't read the package"};
  // A good signature does not say which package was signed, so the name is compared as well;
  // without `version`, any version passes.
  if (name != "quiverlen" || (version && got != *version)) {
    return Error{"the download is " + shown(name) + " " + shown(got) + ", not quiverlen " +
                 shown(version.value_or("(any version)"))};
  }
  return {};
}

std::string install_failure_text(int exit_code, std::string_view log) {
  // pkexec's own: 126 when the prompt was dismissed, 127 when it refused (a wrong password, no
  // agent to ask with).
  if (exit_code == 126) return "the password prompt was closed";
  if (exit_code == 127) return "the password was refused";
  // The last line starting "E: " is shown: "E: one" followed by "E: two" reads as "two". With
  // none, or an empty one, the exit code is given instead.
  std::string_view last;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(start, end - start);
    if (line.starts_with("E: ")) last = line.substr(3);
    start = end + 1;
  }
  if (!last.empty()) return "apt-get couldn't install it: " + visible_text(last, 200);
  return "apt-get couldn't install it (exit code " + std::to_string(exit_code) + ")";
}

bool LinuxUpdateInstaller::is_installed_copy() {
  auto program = running_executable();
  return program && is_installed_program(*program);
}

Result<void> LinuxUpdateInstaller::check_package(const fs::path& package, const fs::path& signature,
                                                 std::string_view version) {
  auto program = running_executable();
  if (!program) return program.error();
  // The keyring is found from the running program's folder; the download has no say in which keys
  // count.
  return check_update_package(package, signature, update_keyring(*program), version);
}

Result<void> LinuxUpdateInstaller::start_install(const fs::path& package, const fs::path& board) {
  // Found now, while the window can still say so.
  if (!find_program("pkexec")) return Error{"pkexec is not installed (sudo apt install pkexec)"};
  auto program = running_executable();
  if (!program) return program.error();
  std::error_code ec;
  // Made absolute so that the helper does not depend on the folder it runs in. If that fails, the
  // path is passed as given.
  const fs::path folder = fs::absolute(board, ec);
  auto started = start_detached({program->string(), INSTALL_UPDATE_SWITCH, package.string(),
                                 (ec ? board : folder).string(), std::to_string(::getpid())});
  if (!started) return started.error();
  return {};
}

int run_update_install(const std::string& package, const std::string& board, const std::string& window) {
  // Before apt replaces the file it names.
  const auto program = running_executable();
  std::shared_ptr<void> hold;
  // Taken before the wait, so the update folder is held from the window's last moments until the
  // install is over.
  if (const std::optional<fs::path> folder = update_folder()) hold = hold_update_folder(*folder);
  wait_for_window_to_end(window);

  Result<void> installed;
  std::error_code ec;
  // apt-get takes an argument with a slash in it as a file and a bare name as a package from its
  // sources, so the path must be absolute. The signature is expected beside it: /x/a.deb goes with
  // /x/a.deb.sig.
  const fs::path path = fs::absolute(package, ec);
  fs::path signature = path;
  signature += ".sig";
  if (!program) {
    installed = program.error();
  } else if (!is_installed_program(*program)) {
    installed = Error{"this copy was not installed from the package"};
  } else if (ec || package.empty()) {
    installed = Error{"no package was given"};
  } else if (auto checked = check_update_package(path, signature, update_keyring(*program), std::nullopt);
             !checked) {
    installed = checked.error();
  } else {
    installed = install_with_apt(path);
  }
  if (!installed) record_update_failure(installed.error().text);
  // Released before the program starts again, so the new process does not meet this one's hold.
  hold.reset();

  // The new version (or, after a failure, this one with the reason) on the board that was open.
  if (program) {
    std::vector<std::string> argv{program->string()};
    if (!board.empty()) argv.push_back(board);
    (void)start_detached(argv);
  }
  return installed ? 0 : 1;
}

}  // namespace qv
