/*
 * Small shell scripts and system tools are run as real child processes to check the ways of
 * starting one: capturing output, piping input, limiting the time, and detaching. The tests look
 * at exit codes, at what is captured and at what a child inherits, and they find out through /proc
 * whether detached children have been reaped. The code relies on Linux for this. Some tests change
 * state of the whole process, such as PATH, standard input or the handling of SIGPIPE; for the
 * last two, the old state is put back before the results are asserted.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using qv::testing::read_file;
using qv::testing::ScopedEnv;
using qv::testing::TempDir;
using qv::testing::write_file;

// The execute permission is set after writing; without it the script could not be started. The
// body runs under /bin/sh, so it has to keep to plain shell syntax.
fs::path write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Polls, as the processes under test run on their own; the bound only keeps a fault from
// hanging the run.
bool eventually(const std::function<bool()>& condition) {
  // The steady clock, as a change of the system time must not shorten or stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// /proc/<pid>/stat, or nothing when the process is gone (also while it is being read).
std::string proc_stat(pid_t pid) {
  try {
    return read_file("/proc/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return {};
  }
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), or 0 when the process is gone.
char process_state(pid_t pid) {
  const std::string stat = proc_stat(pid);
  // The second field is the program's name in parentheses, which may hold spaces or parentheses
  // itself, so counting starts after the last one. In "7 (a) b) S 1" that leaves "S 1".
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return 0;
  return stat[paren + 2];
}

// Whether `pid` is still a child of this process (a zombie until reaped). Another process may
// take the number over once the child is gone: that one is not ours.
bool still_our_child(pid_t pid) {
  const std::string stat = proc_stat(pid);
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return false;
  std::istringstream fields(stat.substr(paren + 2));
  char state = 0;
  pid_t parent = 0;
  // The parent's pid comes right after the state letter. If the process is gone, proc_stat gave an
  // empty string and the function has already returned false.
  fields >> state >> parent;
  return parent == ::getpid();
}

TEST(RunAndCapture, ReportsExitStatusAndStandardOutputOnly) {
  // An exit code from the program is passed on as it is, and death by a signal becomes 128 plus
  // its number, as in a shell: SIGTERM is 15, so 143. Output written before a failure is kept, and
  // standard error is left out.
  const struct {
    const char* body;
    int exit_code;
    const char* output;
  } cases[] = {
      {"printf 'a\\nb'", 0, "a\nb"},
      {"echo out; echo err >&2", 0, "out\n"},
      {"echo partial; exit 3", 3, "partial\n"},
      {"exit 255", 255, ""},
      {"echo before; kill -TERM $$", 128 + SIGTERM, "before\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const fs::path program = write_script(dir / "program", c.body);
    const Result<ProcessResult> result = run_and_capture({program.string()});
    // A program that ran and failed is still an ok result; an error is kept for one that could not
    // be run.
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result->exit_code, c.exit_code);
    EXPECT_EQ(result->output, c.output);
    EXPECT_FALSE(result->truncated);
  }
}

TEST(RunAndCapture, ArgumentsArriveUntouchedWithoutAShell) {
  TempDir dir;
  const fs::path program = write_script(dir / "program", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
  // Each of these would change if a shell took the command line apart: spaces split, the star
  // expands, quotes vanish, and the touch commands run.
  const std::vector<std::string> args = {
      "a b", "'single'", "\"double\"", "x;y", "$(touch pwned)", "`touch pwned`",
      "",    "-n",       "*",          "\\",  "new\nline",
  };
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const Result<ProcessResult> result = run_and_capture(argv);
  ASSERT_TRUE(result.ok()) << result.error().text;
  // The brackets make the borders visible, so an empty argument shows as [] and can't vanish
  // unnoticed.
  std::string expected;
  for (const std::string& arg : args)
    expected += "[" + arg + "]";
  EXPECT_EQ(result->output, expected);
  // Looked for in two places, as a touch that did run would leave its file in the child's working
  // folder.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// Exactly 100 bytes is not truncated, while 101 bytes give the first 100 and the flag. Reaching
// the limit therefore isn't enough to set it: the reader has to learn whether more follows.
TEST(RunAndCapture, OutputStopsAtTheLimit) {
  TempDir dir;
  {
    const fs::path program = write_script(dir / "exact", "head -c 100 /dev/zero");
    const Result<ProcessResult> result = run_and_capture({program.string()}, 100);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result->output.size(), 100u);
    EXPECT_FALSE(result->truncated);
  }
  {
    const fs::path program = write_script(dir / "over", "head -c 101 /dev/zero");
    const Result<ProcessResult> result = run_and_capture({program.string()}, 100);
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result->output.size(), 100u);
    EXPECT_TRUE(result->truncated);
  }
  {
    // An endless writer ends by SIGPIPE, even when we ignore that signal ourselves.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, so the child needs its default handling put
    // back before it starts. Otherwise yes would get a write error and exit with a code of its
    // own, not the 128 + 13 = 141 expected below.
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
    const fs::path program = write_script(dir / "endless", "exec yes");
    const Result<ProcessResult> result = run_and_capture({program.string()});
    ::sigaction(SIGPIPE, &old, nullptr);
    // The old handling is back by now: a failed ASSERT leaves the test at once and would otherwise
    // let later tests run with SIGPIPE ignored.
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(result->output.size(), kCaptureLimit);
    EXPECT_EQ(result->output.substr(0, 4), "y\ny\n");
    EXPECT_TRUE(result->truncated);
    EXPECT_EQ(result->exit_code, 128 + SIGPIPE);
  }
}

TEST(Process, AProgramThatCannotStartIsAnError) {
  TempDir dir;
  write_file(dir / "not-executable", "#!/bin/sh\n");
  ScopedEnv path("PATH");
  path.set(dir.path());
  // Two names are searched for in PATH, which holds only this folder, and two are full paths; each
  // pair has one missing file and one without execute permission.
  const std::string names[] = {"quiverlen-no-such-program", "not-executable", (dir / "missing").string(),
                               (dir / "not-executable").string()};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Result<ProcessResult> captured = run_and_capture({name, "arg"});
    ASSERT_FALSE(captured.ok());
    EXPECT_NE(captured.error().text.find(name), std::string::npos) << captured.error().text;
    const Result<pid_t> detached = start_detached({name, "arg"});
    // start_detached doesn't wait for the program to end, but it has to wait long enough to learn
    // whether it could be started.
    ASSERT_FALSE(detached.ok());
    EXPECT_NE(detached.error().text.find(name), std::string::npos) << detached.error().text;
  }
}

TEST(Process, ChildrenGetOnlyTheStandardDescriptors) {
  TempDir dir;
  // A descriptor opened without O_CLOEXEC, as some libraries do, far from those the shell uses.
  const int plain = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(plain, 0);
  // F_DUPFD gives the lowest free number from 200 up and leaves close-on-exec off, so the copy
  // would reach a child unless the code that starts it closes it.
  const int leaked = ::fcntl(plain, F_DUPFD, 200);
  ::close(plain);
  ASSERT_GE(leaked, 200);
  const std::string fd = std::to_string(leaked);
  // The test for the descriptor is made by the shell itself, and readlink shows the standard input
  // it inherited from that shell.
  const fs::path program = write_script(dir / "program", R"(
if [ -e /proc/self/fd/$1 ]; then echo inherited; else echo closed; fi
readlink /proc/self/fd/0)");
  const fs::path report = dir / "report";
  // Writes under another name and then renames, so the report never exists half-written for the
  // test that polls for it.
  const fs::path detached = write_script(dir / "detached", R"("$2" "$1" > "$3.tmp" && mv "$3.tmp" "$3")");

  // Our standard input a pipe, as a terminal would be: the children must not read it.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const int saved_stdin = ::dup(STDIN_FILENO);
  ::dup2(input[0], STDIN_FILENO);
  const Result<ProcessResult> captured = run_and_capture({program.string(), fd});
  const Result<pid_t> started = start_detached({detached.string(), fd, program.string(), report.string()});
  ::dup2(saved_stdin, STDIN_FILENO);
  // Standard input is restored and the descriptors closed before the first assertion that could
  // leave the test. The children already have their own copies, so closing these doesn't affect
  // them.
  for (const int open_fd : {saved_stdin, input[0], input[1], leaked})
    ::close(open_fd);
  ASSERT_TRUE(captured.ok()) << captured.error().text;
  EXPECT_EQ(captured->output, "closed\n/dev/null\n");
  ASSERT_TRUE(started.ok()) << started.error().text;
  ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
  EXPECT_EQ(read_file(report), "closed\n/dev/null\n");
}

TEST(StartDetached, ReturnsAtOnceAndTheChildIsReapedWhenItEnds) {
  TempDir dir;
  const fs::path flag = dir / "flag";
  // The loop ends when the flag file appears, and the test writes it only after start_detached has
  // returned; a call that waited for the child would hang here.
  const fs::path program = write_script(dir / "program", R"(while [ ! -e "$1" ]; do sleep 0.01; done)");
  const Result<pid_t> started = start_detached({program.string(), flag.string()});
  ASSERT_TRUE(started.ok()) << started.error().text;
  const pid_t pid = *started;

  // Still waiting for the flag, in a session of its own.
  const char state = process_state(pid);
  EXPECT_NE(state, 0);
  EXPECT_NE(state, 'Z');
  // A process whose session id is its own pid leads that session, so it is cut off from our
  // terminal's signals.
  EXPECT_EQ(::getsid(pid), pid);

  write_file(flag, "");
  // A zombie still names us as its parent, so this turns true only once the child has been reaped,
  // not as soon as it ends.
  EXPECT_TRUE(eventually([&] { return !still_our_child(pid); })) << "state " << process_state(pid);
}

TEST(StartDetached, QuickChildrenLeaveNoZombies) {
  TempDir dir;
  const fs::path program = write_script(dir / "program", "exit 0");
  std::vector<pid_t> pids;
  // Children this short may end before start_detached returns, so reaping must also work for one
  // that is already dead. Several in a row show that none is missed when they end close together.
  for (int i = 0; i < 8; ++i) {
    const Result<pid_t> started = start_detached({program.string()});
    ASSERT_TRUE(started.ok()) << started.error().text;
    pids.push_back(*started);
  }
  for (const pid_t pid : pids)
    EXPECT_TRUE(eventually([&] { return !still_our_child(pid); })) << pid << " state " << process_state(pid);
}

TEST(RunWithTimeLimit, EndsAtTheLimitOrGivesTheExitCode) {
  struct Case {
    std::vector<std::string> argv;
    double limit;
    bool timed_out;
    int exit_code;
  };
  // The limit first sends SIGTERM, giving 128 + 15 = 143, and SIGKILL follows if the program goes
  // on, giving 128 + 9 = 137. The shell in the last case loops on a builtin, so there is no child
  // of its own to be left running.
  const Case cases[] = {
      {{"sh", "-c", "exit 3"}, 10.0, false, 3},
      {{"sleep", "30"}, 0.2, true, 128 + SIGTERM},
      // One that ignores SIGTERM is killed a second later.
      {{"sh", "-c", "trap '' TERM; while :; do :; done"}, 0.2, true, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto run = run_with_time_limit(c.argv, c.limit);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(run) << c.argv.back();
    EXPECT_EQ(run->timed_out, c.timed_out) << c.argv.back();
    EXPECT_EQ(run->exit_code, c.exit_code) << c.argv.back();
    // Far below the 30 seconds of sleep, so waiting for the program to end by itself would fail
    // here.
    EXPECT_LT(took, 10.0) << c.argv.back();
  }
  // The result is empty when the program can't be started, which differs from running and timing
  // out.
  EXPECT_FALSE(run_with_time_limit({"quiverlen-no-such-program"}, 1.0));
}

TEST(FindProgram, SearchesTheAbsoluteFoldersOfPath) {
  TempDir dir;
  const fs::path first = dir / "first";
  const fs::path second = dir / "second";
  // A folder passes a plain check for execute permission too, so the search has to ask for a
  // regular file as well and go on to the second folder.
  fs::create_directories(first / "folder-tool");
  write_file(first / "plain-tool", "#!/bin/sh\n");
  write_script(second / "plain-tool", "");
  write_script(second / "folder-tool", "");
  write_script(first / "tool", "");
  write_script(second / "tool", "");
  const std::string relative_first = fs::relative(first).string();

  // Folders are tried in order and the first usable match wins. Empty and relative entries are
  // passed over, though a shell would read an empty one as the current folder. An absolute name
  // needs no PATH but must still be executable, and an empty name finds nothing.
  const struct {
    std::string path;
    std::string name;
    std::optional<fs::path> found;
  } cases[] = {
      {first.string() + ":" + second.string(), "tool", first / "tool"},
      {second.string() + ":" + first.string(), "tool", second / "tool"},
      {first.string() + ":" + second.string(), "plain-tool", second / "plain-tool"},  // not executable
      {first.string() + ":" + second.string(), "folder-tool", second / "folder-tool"},
      {"::" + relative_first + ":" + second.string(), "tool", second / "tool"},
      {relative_first, "tool", std::nullopt},
      {first.string(), "missing", std::nullopt},
      {first.string(), "", std::nullopt},
      {"", (first / "tool").string(), first / "tool"},
      {"", (first / "plain-tool").string(), std::nullopt},
      {first.string(), "first/tool", std::nullopt},  // a slash: not searched
  };
  ScopedEnv path("PATH");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    path.set(c.path);
    EXPECT_EQ(find_program(c.name), c.found);
  }
}

TEST(RunPiped, FeedsInputAndKeepsOutputUpToTheLimit) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    std::optional<std::size_t> limit;
    std::string output;
    bool truncated;
  };
  const std::string large(1 << 20, 'x');
  // The large input is 1 MiB, more than a pipe holds by default. Writing it all before reading
  // would block both sides, with cat waiting for room in its output while we wait for room in its
  // input. A program that never reads its input is no error, though the write then fails. Without
  // a limit value the output isn't kept, and that doesn't count as truncated.
  const Case cases[] = {
      {"echoed", {"/bin/cat"}, "picture bytes", 1024, "picture bytes", false},
      {"more than a pipe holds", {"/bin/cat"}, large, large.size(), large, false},
      {"over the limit", {"/bin/cat"}, large, 1000, std::string(1000, 'x'), true},
      {"input not read", {"/bin/sh", "-c", "echo done"}, large, 64, "done\n", false},
      {"output not kept", {"/bin/cat"}, "ignored", std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    const auto run = run_piped(c.argv, c.input, c.limit, 10.0);
    ASSERT_TRUE(run.ok()) << c.name;
    EXPECT_EQ(run->output.size(), c.output.size()) << c.name;
    // Compared inside EXPECT_TRUE, so a mismatch doesn't print a megabyte of text.
    EXPECT_TRUE(run->output == c.output) << c.name;
    EXPECT_EQ(run->truncated, c.truncated) << c.name;
    EXPECT_FALSE(run->timed_out) << c.name;
  }
}

TEST(RunPiped, AProgramPastTheLimitIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  const auto run = run_piped({"/bin/sleep", "30"}, "", 64, 0.2);
  ASSERT_TRUE(run.ok());
  EXPECT_TRUE(run->timed_out);
  // Here the limit leads straight to SIGKILL, 128 + 9 = 137, where run_with_time_limit tries
  // SIGTERM first. Running out of time is still an ok result, marked by timed_out.
  EXPECT_EQ(run->exit_code, 128 + SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RunPiped, AChildLeftHoldingTheOutputDoesNotKeepUsWaiting) {
  // As xclip serves a copy: the program ends and leaves a process behind with its descriptors.
  const auto start = std::chrono::steady_clock::now();
  // The sleep keeps the write end of the pipe open for three seconds, so waiting for end of file
  // would take that long. The call has to stop when the program itself ends, yet still collect
  // what it had written by then. The two-second bound below lies between the two outcomes.
  const auto run = run_piped({"/bin/sh", "-c", "echo served; sleep 3 & exit 0"}, "", 64, 10.0);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run->output, "served\n");
  EXPECT_EQ(run->exit_code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace qv
