/*
 * Starts other programs with posix_spawn and follows them in four ways: capturing output, under a
 * time limit, through pipes, or detached. All four share one spawn step that sets up the child's
 * descriptors, signals and session, and the three that wait reap the child themselves to get its
 * exit code. The timed ones look at the child without reaping it, so its pid stays valid for a
 * signal until the final wait. A detached child is reaped by a thread of its own, or by a sweep at
 * a later detached start when no thread could be made.
 */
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

// The regular-file test is needed because a folder we may enter passes X_OK too.
bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// posix_spawn's attribute records, released on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};
  // Destroying a record that was never initialised is undefined, so each flag is set only once its
  // init call has succeeded.
  bool have_actions = false;
  bool have_attr = false;
  ~SpawnSetup() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

// 0 or the errno of the failure. `stdout_fd` < 0 sends the output to /dev/null, `stdin_fd` < 0
// reads /dev/null.
int spawn(const std::vector<std::string>& argv, int stdout_fd, bool own_session, pid_t& pid,
          int stdin_fd = -1, bool quiet = false) {
  SpawnSetup setup;
  int err = posix_spawn_file_actions_init(&setup.actions);
  if (err != 0) return err;
  setup.have_actions = true;
  err = posix_spawnattr_init(&setup.attr);
  if (err != 0) return err;
  setup.have_attr = true;

  // A modal dialog must not wait on our terminal, and descriptors that libraries opened
  // without O_CLOEXEC (the X connection, GL drivers) stay ours.
  err = stdin_fd >= 0
            ? posix_spawn_file_actions_adddup2(&setup.actions, stdin_fd, STDIN_FILENO)
            : posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (err == 0) {
    // dup2 leaves the copy without O_CLOEXEC, so the child keeps this end although pipe2 made ours
    // close-on-exec.
    err = stdout_fd >= 0
              ? posix_spawn_file_actions_adddup2(&setup.actions, stdout_fd, STDOUT_FILENO)
              : posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (err == 0 && quiet)
    err = posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Must come last, as file actions run in the order they were added: the pipe ends are copied
  // onto 0 and 1 before everything from 3 up is closed.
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
  // posix_spawn wants char* but leaves the strings alone; they still belong to argv, which
  // outlives the call.
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return posix_spawn(&pid, program->c_str(), &setup.actions, &setup.attr, args.data(), environ);
}

// Reaps the child, starting again when a signal interrupts the wait. Gives 0 or the errno of the
// failure.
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
  // waitpid gives 0 only while the child still runs. A pid reaped just now and one that is no
  // longer our child (-1) both leave the list.
  std::erase_if(list.pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// std::thread throws when no thread can be started; the pid then goes on the list for the next
// sweep, since the program is already running and its start still counts as a success.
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
  // For "/bin:bin" the first round takes "/bin" (0 to 4), the second skips the relative "bin" (5
  // to 8), and start becomes 9, past the size of 8, which ends the loop.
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
  // While our own copy of the write end is open, read would never report the end of the output.
  write_end.reset();

  ProcessResult result;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // At most `limit` bytes are ever kept, so this cannot wrap. With a limit of 65536 and 60000
    // kept, room is 5536: a read of 8000 keeps 5536 and marks the result truncated, while one of
    // exactly 5536 still fits.
    const std::size_t room = limit - result.output.size();
    if (static_cast<std::size_t>(got) > room) {
      result.output.append(buffer, room);
      result.truncated = true;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  // Closed before the wait, so that a child with more to write gets SIGPIPE instead of blocking on
  // a full pipe while we wait for it.
  read_end.reset();

  int status = 0;
  if (const int err = wait_for(pid, status); err != 0) {
    return Error{"lost track of " + argv[0] + ": " + std::error_code(err, std::generic_category()).message()};
  }
  // An exit status of 3 gives 3; an end by SIGKILL (9) gives 137.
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
      // Kept at 0 or above: a deadline already passed still allows one look at the child, and poll
      // would take a negative timeout as no limit at all.
      const int wait_ms = static_cast<int>(std::max<std::int64_t>(0, left.count()));
      if (pidfd.get() >= 0) {
        pollfd entry{pidfd.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait_ms);
        // A pidfd becomes readable when its process ends. An interrupted poll goes round again
        // with the time that is left; any other poll error counts as not ended.
        if (ready != 0 && !(ready < 0 && errno == EINTR)) return ready > 0;
        if (ready == 0) return false;
      } else {
        siginfo_t info{};
        // WNOWAIT leaves the status for wait_for to collect. With WNOHANG the call also succeeds
        // when there is nothing to report, and si_pid then stays 0, hence the comparison.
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
  // A limit of zero or less still checks once whether the child has ended. A child that dies of
  // the SIGTERM gives exit code 143, but one that catches it gives its own status, so timed_out is
  // what tells the caller.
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

Result<PipedRun> run_piped(const std::vector<std::string>& argv, std::string_view input,
                           std::optional<std::size_t> capture_limit, double seconds, bool quiet) {
  VERIFY(!argv.empty());
  static std::once_flag sigpipe_ignored;
  std::call_once(sigpipe_ignored, [] { ::signal(SIGPIPE, SIG_IGN); });

  int in_fds[2];
  if (::pipe2(in_fds, O_CLOEXEC) != 0) return start_error(argv[0], errno);
  Fd child_in(in_fds[0]);
  Fd to_child(in_fds[1]);
  // Without a capture limit both ends stay -1, which makes spawn choose /dev/null and leaves the
  // loop below no output to read.
  int out_fds[2] = {-1, -1};
  if (capture_limit && ::pipe2(out_fds, O_CLOEXEC) != 0) return start_error(argv[0], errno);
  Fd from_child(out_fds[0]);
  Fd child_out(out_fds[1]);
  pid_t pid = 0;
  if (const int err = spawn(argv, child_out.get(), false, pid, child_in.get(), quiet); err != 0)
    return start_error(argv[0], err);
  // With our copies of the child's ends open, a child that stopped reading would not cause EPIPE,
  // and its output would never reach end of file.
  child_in.reset();
  child_out.reset();
  ::fcntl(to_child.get(), F_SETFL, O_NONBLOCK);
  // Neither pipe may block us, or a full input pipe would keep the loop from draining the output
  // and from watching the deadline.
  if (from_child.get() >= 0) ::fcntl(from_child.get(), F_SETFL, O_NONBLOCK);
  const Fd pidfd(::pidfd_open(pid, 0));
  // With nothing to send, the child sees end of file at once.
  if (input.empty()) to_child.reset();

  PipedRun run;
  const std::size_t limit = capture_limit.value_or(0);
  // False once the pipe has nothing more to give now (or for ever).
  auto read_some = [&] {
    char buffer[65536];
    const ssize_t got = ::read(from_child.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return true;
    if (got <= 0) {
      if (got == 0 || errno != EAGAIN) from_child.reset();
      return false;
    }
    // Only what still fits is kept. The loop sees `truncated` on its next round and kills the
    // child, unless it has ended by then.
    if (static_cast<std::size_t>(got) > limit - run.output.size()) {
      run.output.append(buffer, limit - run.output.size());
      run.truncated = true;
      from_child.reset();
      return false;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  auto exited = [&] {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  };
  auto kill_child = [&] {
    if (pidfd.get() >= 0)
      ::pidfd_send_signal(pidfd.get(), SIGKILL, nullptr, 0);
    else
      ::kill(pid, SIGKILL);
  };

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
  for (;;) {
    // Asked before the limits are looked at, so a program that has just finished is not reported
    // as timed out.
    if (exited()) {
      // What it wrote before it ended is in the pipe; a child it left behind may hold the pipe
      // open, so only what is there now is read.
      while (from_child.get() >= 0 && read_some()) {
      }
      break;
    }
    if (run.truncated) {
      kill_child();
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so less than 1 ms counts as over, and poll below
    // gets a timeout of at least 1.
    if (left.count() <= 0) {
      run.timed_out = true;
      kill_child();
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    // This entry's result is not looked at: it only wakes poll, and exited() at the top of the
    // loop then notices the end.
    if (pidfd.get() >= 0) fds[count++] = {pidfd.get(), POLLIN, 0};
    // Only open descriptors are listed, so the places shift: beside a pidfd, the output is entry 2
    // while input is still being written and entry 1 afterwards. A slot of -1 means not listed.
    const int in_slot = to_child.get() >= 0 ? static_cast<int>(count) : -1;
    if (to_child.get() >= 0) fds[count++] = {to_child.get(), POLLOUT, 0};
    const int out_slot = from_child.get() >= 0 ? static_cast<int>(count) : -1;
    if (from_child.get() >= 0) fds[count++] = {from_child.get(), POLLIN, 0};
    // Without a pidfd the end is found by looking again every 50 ms.
    const int wait_ms =
        static_cast<int>(std::min<std::int64_t>(left.count(), pidfd.get() >= 0 ? left.count() : 50));
    const int ready = ::poll(fds, count, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // Any event counts, not just POLLOUT: a reader that went away shows as POLLERR, and the write
    // then fails and closes our end. A write may take only part of the input; the rest waits for a
    // later round.
    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      const ssize_t put = ::write(to_child.get(), input.data(), input.size());
      if (put > 0) input.remove_prefix(static_cast<std::size_t>(put));
      // A reader that went away (EPIPE) or took everything: its input is over.
      if (input.empty() || (put < 0 && errno != EAGAIN && errno != EINTR)) to_child.reset();
    }
    // A hang-up counts here too: the read then finds the end and closes the pipe, which would
    // otherwise wake poll again at once for as long as the child runs.
    if (out_slot >= 0 && fds[out_slot].revents != 0) read_some();
  }
  to_child.reset();
  from_child.reset();
  int status = 0;
  if (const int err = wait_for(pid, status); err != 0) {
    return Error{"lost track of " + argv[0] + ": " + std::error_code(err, std::generic_category()).message()};
  }
  // A child that kill_child ended shows as 137, and truncated or timed_out tells which limit it
  // met.
  run.exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return run;
}

Result<pid_t> start_detached(const std::vector<std::string>& argv) {
  VERIFY(!argv.empty());
  reap_finished_unwaited();
  pid_t pid = 0;
  if (const int err = spawn(argv, -1, true, pid); err != 0) return start_error(argv[0], err);
  // From here on the child is reaped as soon as it ends, so the process id returned may already be
  // out of use when the caller looks at it.
  reap_when_done(pid);
  return pid;
}

}  // namespace qv
