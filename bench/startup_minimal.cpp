// The least an SDL2 + OpenGL 3.3 program does before its first frame: the yardstick that
// startup_bench holds Quiverlen's start-up against.

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>

// Opens a window with a core profile context, then clears and swaps until it is asked to quit.
// Setup failures print SDL's error and return 1.
int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "startup_minimal: %s\n", SDL_GetError());
    return 1;
  }
  // Context attributes must be set before the window is created to take effect.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("startup_minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        1280, 800, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  // A failed window also leaves the context null, so one check covers both.
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "startup_minimal: %s\n", SDL_GetError());
    return 1;
  }
  // Under startup_bench the preloaded swap ends the process in the first round.
  for (bool running = true; running;) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) running = false;
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
