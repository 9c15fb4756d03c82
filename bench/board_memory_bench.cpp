// A board of 400 camera photographs (12 MP JPEGs) opened at a view that fits them all, then
// zoomed into one of them, through the real App, texture cache and decode jobs. GPU memory is
// modelled by an uploader that keeps a copy of every texture in main memory, as a software GL
// does, so the peak resident size is an upper bound. Targets: peak under 3 GiB, and every
// picture on screen drawn (the small variant while small, the full texture once large).
// usage: board_memory_bench [--pictures N] [--keep DIR]   Exit code 2 when a target is missed.

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas/camera.h"
#include "app/pictures/textures.h"
#include "app/shell/app.h"
#include "base/clock.h"
#include "bench_app.h"
#include "photos.h"
#include "storage/store.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;

// Keeps what it is given, as a GPU would.
class MemoryUploader : public qv::TextureUploader {
 public:
  std::uint64_t upload(const qv::Picture& picture, bool mipmaps, const std::string&) override {
    std::vector<std::uint8_t> copy = picture.rgba;
    bytes += copy.size() * (mipmaps ? 4 : 3) / 3;
    textures.emplace(++last, std::move(copy));
    return last;
  }
  void release(std::uint64_t id) override {
    const auto found = textures.find(id);
    if (found == textures.end()) return;
    bytes -= found->second.size() * 4 / 3;
    textures.erase(found);
  }
  std::map<std::uint64_t, std::vector<std::uint8_t>> textures;
  std::uint64_t last = 0;
  std::size_t bytes = 0;
};

constexpr qv::Rect kCanvas{{0, 0}, {1280, 800}};

// Runs frames until every picture on screen is drawn from a texture of the wanted size.
double frames_until_shown(qv::App& app, const qv::Clock& clock, int& frames) {
  const auto start = qv::bench::Clock::now();
  for (frames = 0; seconds_since(start) < 600.0; ++frames) {
    qv::FrameInput input;
    input.now = clock.now();
    input.window_size = kCanvas.size();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app.update(input);
    ImGui::Render();
    bool all = true;
    for (const qv::Item& item : app.board.items) {
      const qv::Rect rect = qv::item_screen_rect(item, app.board.view, kCanvas.min);
      if (!rect.intersects(kCanvas)) continue;
      const auto size = qv::texture_size_for(std::max(rect.width(), rect.height()));
      const auto* state = app.pictures.textures.find(qv::texture_key(item.file, qv::Filter{}, size));
      if (!state || !qv::ready_texture(*state)) all = false;
    }
    if (all) return seconds_since(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 400;
  fs::path keep;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--pictures") count = static_cast<std::size_t>(std::atoi(argv[i + 1]));
    if (flag == "--keep") keep = argv[i + 1];
  }
  const fs::path root = qv::bench::private_folder(keep);
  auto store = qv::open_board_folder(root / "board");
  if (!store) {
    std::fprintf(stderr, "board_memory_bench: %s\n", store.error().text.c_str());
    return 1;
  }
  const auto made = qv::bench::Clock::now();
  const auto files = qv::bench::write_photos(root / "board" / "images", count);
  std::printf("%zu photographs of %u x %u ready in %.1f s\n", count, qv::bench::kWidth, qv::bench::kHeight,
              seconds_since(made));

  qv::Board board = qv::bench::photo_rows(files);
  if (!qv::save_board(*store, board)) return 1;

  const qv::bench::HeadlessToolkit toolkit(kCanvas.max.x, kCanvas.max.y);
  qv::bench::BenchHost<MemoryUploader> host;
  qv::SteadyClock clock;
  reset_peak_rss();
  qv::App app(std::move(*store), host, clock);
  app.animations = false;
  qv::fit_view(app, kCanvas);

  int frames = 0;
  const double fit_seconds = frames_until_shown(app, clock, frames);
  const double fit_rss = peak_rss_mib();
  std::printf("fit all: every picture shown after %.2f s (%d frames); peak RSS %.0f MiB; textures %.0f MiB\n",
              fit_seconds, frames, fit_rss, static_cast<double>(host.uploader->bytes) / (1 << 20));

  // Zoomed into the first picture: it fills the canvas, its neighbours show at its edges.
  const qv::Item& first = app.board.items.front();
  const float zoom = kCanvas.width() / first.size.x;
  app.board.view = qv::View{kCanvas.center() - (first.pos + first.size * 0.5f) * zoom, zoom};
  const double zoom_seconds = frames_until_shown(app, clock, frames);
  const double zoom_rss = peak_rss_mib();
  std::printf(
      "zoomed in: every picture shown after %.2f s (%d frames); peak RSS %.0f MiB; textures %.0f MiB\n",
      zoom_seconds, frames, zoom_rss, static_cast<double>(host.uploader->bytes) / (1 << 20));
  if (keep.empty()) fs::remove_all(root);

  const bool met = fit_seconds >= 0 && zoom_seconds >= 0 && std::max(fit_rss, zoom_rss) < 3072.0;
  std::printf("target (peak under 3072 MiB, every picture shown): %s\n", met ? "met" : "MISSED");
  return met ? 0 : 2;
}
