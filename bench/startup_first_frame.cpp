// Preloaded into a program by startup_bench: at the end of its first SDL_GL_SwapWindow it
// writes the monotonic clock (nanoseconds) to the file named by STARTUP_BENCH_OUT and exits.

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  real(window);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* out = std::getenv("STARTUP_BENCH_OUT")) {
    if (FILE* f = std::fopen(out, "w")) {
      std::fprintf(f, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fclose(f);
    }
  }
  _exit(0);
}
