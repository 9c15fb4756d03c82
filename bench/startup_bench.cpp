// Start-up time: from exec to the end of the first presented frame, Quiverlen on an empty board
// against a minimal SDL2 + OpenGL 3.3 window program, interleaved, 10 runs each, medians.
// Needs an X display: run it under xvfb-run. Exits with 1 when Quiverlen takes over 1.3 times
// as long. `startup_bench [QUIVERLEN]` times another build of the program.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 10;
constexpr double kTarget = 1.3;

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Seconds from exec to the first frame, or none when the program failed or hung.
std::optional<double> time_first_frame(const std::vector<std::string>& command, const fs::path& out) {
  fs::remove(out);
  const long long start = now_ns();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    setenv("LD_PRELOAD", QV_FIRST_FRAME_SHIM, 1);
    setenv("STARTUP_BENCH_OUT", out.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : command)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  long long presented = 0;
  std::ifstream in(out);
  if (!(in >> presented) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return static_cast<double>(presented - start) / 1e9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "startup_bench: no X display; run it under xvfb-run\n");
    return 2;
  }
  // A new user with nothing to check at start.
  char pattern[] = "/tmp/startup_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const fs::path work = pattern;
  setenv("HOME", (work / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  fs::create_directories(work / "home");
  fs::create_directories(work / "config" / "quiverlen");
  std::ofstream(work / "config" / "quiverlen" / "settings.json") << R"({"check_updates": false})";
  const fs::path board = work / "board";
  const fs::path out = work / "presented";

  const std::vector<std::string> quiverlen{argc > 1 ? argv[1] : QV_QUIVERLEN, board.string()};
  const std::vector<std::string> minimal{QV_STARTUP_MINIMAL};
  std::vector<double> ours;
  std::vector<double> baseline;
  bool failed = false;
  // One untimed run each first, so both find the libraries in the page cache.
  for (int run = -1; run < kRuns && !failed; ++run) {
    fs::remove_all(board);
    const auto a = time_first_frame(quiverlen, out);
    const auto b = time_first_frame(minimal, out);
    if (!a || !b) {
      std::fprintf(stderr, "startup_bench: %s showed no frame\n", !a ? "quiverlen" : "startup_minimal");
      failed = true;
    } else if (run >= 0) {
      ours.push_back(*a);
      baseline.push_back(*b);
    }
  }
  fs::remove_all(work);
  if (failed) return 2;

  const double q = median(ours);
  const double m = median(baseline);
  std::printf("exec to first presented frame, median of %d runs\n", kRuns);
  std::printf("  quiverlen (empty board)  %7.1f ms\n", q * 1e3);
  std::printf("  minimal SDL2 + GL 3.3    %7.1f ms\n", m * 1e3);
  std::printf("  ratio                    %7.2f (target at most %.1f)\n", q / m, kTarget);
  return q / m <= kTarget ? 0 : 1;
}
