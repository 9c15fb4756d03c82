#include "app/sources/snip.h"

#include <utility>

#include "app/shell/app.h"
#include "base/jobs.h"

namespace qv {

namespace {

// The tool waits for the user for up to two minutes: a worker of its own, not one of the
// shared pools. One snip runs at a time.
WorkerPool& snip_pool() {
  static auto* pool = new WorkerPool(1);
  return *pool;
}

}  // namespace

void start_snip(App& app) {
  if (app.sources.snip_running) return;
  app.sources.snip_running = true;
  app.host.minimize();
  start_job(
      snip_pool(), app.snip_tx,
      [desktop = app.desktop] {
        auto snip = desktop->snip_screen();
        if (!snip) return SnipResult{std::move(snip).error()};
        if (!*snip) return SnipResult{std::monostate{}};
        return SnipResult{std::move(**snip)};
      },
      [](std::string text) { return SnipResult{Error{std::move(text)}}; },
      [repainter = app.repainter] { repainter->request_repaint(); });
}

}  // namespace qv
