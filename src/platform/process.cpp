#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36's header lacks its C linkage block.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fd.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

Error start_error(const std::string& program, int code) {
  return Error{"couldn't start " + program + ": " + std::error_code(code, std::generic_category()).message()};
}

bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// posix_spawn's attribute records, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  bool have_actions = false;
  bool have_attr = false;
  ~SpawnSetup() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

// 0 or the errno of the failure. `stdout_fd` < 0 sends the output to /dev/null.
int spawn(const std::vector<std::string>& argv, int stdout_fd, bool own_session, pid_t& pid) {
  SpawnSetup setup;
  int err = posix_spawn_file_actions_init(&setup.actions);
  if (err != 0) return err;
  setup.have_actions = true;
  err = posix_spawnattr_init(&setup.attr);
  if (err != 0) return err;
  setup.have_attr = true;

  // A modal dialog must not wait on our terminal, and descriptors that libraries opened
  // without O_CLOEXEC (the X connection, GL drivers) stay ours.
  err = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (err == 0) {
    err = stdout_fd >= 0
              ? posix_spawn_file_actions_adddup2(&setup.actions, stdout_fd, STDOUT_FILENO)
              : posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (err == 0) err = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

  // Signals we block or ignore (SIGPIPE, say) would otherwise stay so in the child.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (err == 0) err = posix_spawnattr_setsigmask(&setup.attr, &none);
  if (err == 0) err = posix_spawnattr_setsigdefault(&setup.attr, &all);
  int flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // Its own session: a Ctrl+C in our terminal does not close the browser it opened.
  if (own_session) flags |= POSIX_SPAWN_SETSID;
  if (err == 0) err = posix_spawnattr_setflags(&setup.attr, static_cast<short>(flags));
  if (err != 0) return err;

  // Our own search rather than posix_spawnp's, so find_program's answer is what runs.
  std::optional<fs::path> program = fs::path(argv[0]);
  if (argv[0].find('/') == std::string::npos) program = find_program(argv[0]);
  if (!program) return ENOENT;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, args.data(), environ);
}

int wait_for(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Children whose waiting thread could not be started; swept at the next detached start.
// Never destroyed, as a worker may start a program while the process exits.
struct Unwaited {
  std::mutex mutex;
  std::vector<pid_t> pids;
};
Unwaited& unwaited() {
  static Unwaited* list = new Unwaited;
  return *list;
}

void reap_finished_unwaited() {
  Unwaited& list = unwaited();
  const std::lock_guard lock(list.mutex);
  std::erase_if(list.pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void reap_when_done(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      wait_for(pid, status);
    }).detach();
  } catch (...) {
    Unwaited& list = unwaited();
    const std::lock_guard lock(list.mutex);
    try {
      list.pids.push_back(pid);
    } catch (...) {
      // Out of memory as well: the zombie stays until we exit.
    }
  }
}

}  // namespace

std::optional<fs::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    fs::path path(name);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  const char* env = std::getenv("PATH");
  const std::string_view search = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string_view::npos) end = search.size();
    const std::string_view folder = search.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      fs::path path = fs::path(folder) / name;
      if (is_executable_file(path)) return path;
    }
    start = end + 1;
  }
  return std::nullopt;
}

Result<ProcessResult> run_and_capture(const std::vector<std::string>& argv, std::size_t limit) {
  VERIFY(!argv.empty());
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return start_error(argv[0], errno);
  Fd read_end(fds[0]);
  Fd write_end(fds[1]);
  pid_t pid = 0;
  if (const int err = spawn(argv, write_end.get(), false, pid); err != 0) return start_error(argv[0], err);
  write_end.reset();

  ProcessResult result;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t room = limit - result.output.size();
    if (static_cast<std::size_t>(got) > room) {
      result.output.append(buffer, room);
      result.truncated = true;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  read_end.reset();

  int status = 0;
  if (const int err = wait_for(pid, status); err != 0) {
    return Error{"lost track of " + argv[0] + ": " + std::error_code(err, std::generic_category()).message()};
  }
  result.exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return result;
}

Result<LimitedRun> run_with_time_limit(const std::vector<std::string>& argv, double seconds) {
  VERIFY(!argv.empty());
  pid_t pid = 0;
  if (const int err = spawn(argv, -1, false, pid); err != 0) return start_error(argv[0], err);
  const Fd pidfd(::pidfd_open(pid, 0));
  // True when the child ended within `limit` seconds. Without a pidfd (an old kernel) it polls;
  // the child is not reaped meanwhile, so its pid cannot pass to another process.
  auto ended_within = [&](double limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const int wait_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      if (pidfd.get() >= 0) {
        pollfd entry{pidfd.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait_ms);
        if (ready != 0 && !(ready < 0 && errno == EINTR)) return ready > 0;
        if (ready == 0) return false;
      } else {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
          return true;
        if (wait_ms == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait_ms, 50)));
      }
    }
  };
  auto send = [&](int signal) {
    if (pidfd.get() >= 0)
      ::pidfd_send_signal(pidfd.get(), signal, nullptr, 0);
    else
      ::kill(pid, signal);
  };
  LimitedRun run;
  if (!ended_within(std::max(0.0, seconds))) {
    run.timed_out = true;
    send(SIGTERM);
    if (!ended_within(1.0)) send(SIGKILL);
  }
  int status = 0;
  if (const int err = wait_for(pid, status); err != 0) {
    return Error{"lost track of " + argv[0] + ": " + std::error_code(err, std::generic_category()).message()};
  }
  run.exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return run;
}

Result<pid_t> start_detached(const std::vector<std::string>& argv) {
  VERIFY(!argv.empty());
  reap_finished_unwaited();
  pid_t pid = 0;
  if (const int err = spawn(argv, -1, true, pid); err != 0) return start_error(argv[0], err);
  reap_when_done(pid);
  return pid;
}

}  // namespace qv
