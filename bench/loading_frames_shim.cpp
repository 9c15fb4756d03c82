// Preloaded into Quiverlen by loading_frames_bench: stamps the end of every SDL_GL_SwapWindow
// and counts the uploads of the small textures of its photographs (LOADING_BENCH_WIDTH ×
// LOADING_BENCH_HEIGHT). At the end of the first swap after LOADING_BENCH_PICTURES of them,
// or after LOADING_BENCH_SECONDS, it writes the stamps (nanoseconds and the uploads so far, one frame a line,
// the frame that showed the last picture marked "shown") to LOADING_BENCH_OUT and exits.

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

long long now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long long env_number(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoll(text) : fallback;
}

std::atomic<long long> uploads{0};
// Each presented frame: when it ended, and how many pictures had been uploaded by then.
struct Stamp {
  long long ns;
  long long uploads;
};
std::vector<Stamp>& stamps() {
  static auto* kept = new std::vector<Stamp>();
  return *kept;
}

[[noreturn]] void finish(bool shown) {
  if (const char* out = std::getenv("LOADING_BENCH_OUT")) {
    if (FILE* f = std::fopen(out, "w")) {
      for (std::size_t i = 0; i < stamps().size(); ++i)
        std::fprintf(f, "%lld %lld%s\n", stamps()[i].ns, stamps()[i].uploads,
                     shown && i + 1 == stamps().size() ? " shown" : "");
      std::fclose(f);
    }
  }
  _exit(shown ? 0 : 3);
}

}  // namespace

extern "C" void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                             GLint border, GLenum format, GLenum type, const void* pixels) {
  using Upload = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  static const auto real = reinterpret_cast<Upload>(dlsym(RTLD_NEXT, "glTexImage2D"));
  real(target, level, internal, width, height, border, format, type, pixels);
  static const long long w = env_number("LOADING_BENCH_WIDTH", 512);
  static const long long h = env_number("LOADING_BENCH_HEIGHT", 384);
  if (level == 0 && width == w && height == h) ++uploads;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  static const long long wanted = env_number("LOADING_BENCH_PICTURES", 400);
  static const long long give_up = now_ns() + env_number("LOADING_BENCH_SECONDS", 120) * 1000000000LL;
  // The uploads counted before this frame's drawing are in it.
  const long long counted = uploads.load();
  real(window);
  const long long now = now_ns();
  stamps().push_back({now, counted});
  const bool all = counted >= wanted;
  if (all) finish(true);
  if (now > give_up) finish(false);
}
