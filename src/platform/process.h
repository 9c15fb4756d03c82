#pragma once

// Other programs, started with an argument vector and never through a shell.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qv {

// How a program run to its end finished.
struct ProcessResult {
  int exit_code = 0;       // its exit status, or 128 + the number of the signal that ended it
  std::string output;      // its standard output, up to the limit
  bool truncated = false;  // it wrote more than the limit; the rest was refused
};

inline constexpr std::size_t kCaptureLimit = 64 * 1024;

// The executable file `name` in the folders of PATH, first match; a name holding a slash is
// taken as it stands. Relative PATH entries are skipped, so the current folder never decides
// which program runs.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Common to both ways of starting: argv[0] is the program, searched by find_program when it has
// no slash; each element reaches it as one argument, unchanged. The child reads /dev/null, keeps
// our standard error, inherits no other file descriptor and starts with default signal
// handling. A program that cannot be started is an error, not a result.

// Runs the program to its end on the calling thread and returns its standard output. Once the
// output passes `limit` bytes the pipe is closed, so an endless writer ends by SIGPIPE.
Result<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                      std::size_t limit = kCaptureLimit);

// How a program run under a time limit finished.
struct LimitedRun {
  int exit_code = 0;       // as for ProcessResult
  bool timed_out = false;  // it was still running at the limit and was ended
};

// Runs the program on the calling thread, its output to /dev/null. At the limit it gets
// SIGTERM, and SIGKILL a second later if it is still there; both are sent through a pidfd,
// so only that child can receive them.
Result<LimitedRun> run_with_time_limit(const std::vector<std::string>& argv, double seconds);

// How a program fed and read through pipes finished.
struct PipedRun {
  int exit_code = 0;       // as for ProcessResult
  std::string output;      // its standard output, up to the limit
  bool truncated = false;  // it wrote more than the limit and was ended
  bool timed_out = false;  // it was still running at the limit and was killed
};

// Runs the program on the calling thread with `input` on its standard input. With a
// `capture_limit` its output is kept, and the program is killed once it passes the limit;
// without one the output goes to /dev/null, so a program that leaves a child behind holding
// it (xclip and wl-copy serve the clipboard that way) does not keep us waiting. At `seconds`
// it gets SIGKILL. SIGPIPE is ignored from the first call on, so a program that stops reading
// ends the writing with EPIPE instead of ending us. `quiet` sends its standard error to
// /dev/null, for a program asked again and again whose complaints are expected.
Result<PipedRun> run_piped(const std::vector<std::string>& argv, std::string_view input,
                           std::optional<std::size_t> capture_limit, double seconds, bool quiet = false);

// Starts the program in a session of its own, its output to /dev/null, and returns at once
// with its process id. A thread waiting on that one id reaps it, so no zombie is left and no
// other wait in the process (SDL's, run_and_capture's) is disturbed.
Result<pid_t> start_detached(const std::vector<std::string>& argv);

}  // namespace qv
