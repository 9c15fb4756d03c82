#pragma once

// Waiting for the App's file import jobs (drops, pasted paths, the watched folder, frames).

#include <chrono>
#include <thread>

#include "app/shell/app.h"

namespace qv::testing {

// Takes the answers of the import jobs until none is outstanding, for at most 20 s.
inline void settle_imports(App& app, const Rect& canvas = Rect{{0, 0}, {1200, 800}}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    app.take_file_imports(canvas);
    if (app.editing.imports_running == 0 || std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace qv::testing
