// The frame loop's own cost on a still board: App::update of a board of N pictures with about
// 50 on screen and nothing moving, repeated. Run it under callgrind (bench/frame_callgrind.sh)
// to count the instructions of one frame; the count must grow no faster than N.
// usage: frame_cost N FRAMES

#include <imgui.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "storage/store.h"

namespace {

class NoRepaint : public qv::Repainter {
 public:
  void request_repaint_after(double) override {}
};

class NoUploads : public qv::TextureUploader {
 public:
  std::uint64_t upload(const qv::Picture&, bool, const std::string&) override { return ++last; }
  void release(std::uint64_t) override {}
  std::uint64_t last = 0;
};

class BenchHost : public qv::WindowHost {
 public:
  std::shared_ptr<qv::Repainter> repainter() override { return std::make_shared<NoRepaint>(); }
  std::shared_ptr<qv::TextureUploader> texture_uploader() override { return uploader; }
  void set_title(const std::string&) override {}
  void set_always_on_top(bool) override {}
  void minimize() override {}
  void restore_and_focus() override {}
  void close() override {}
  std::shared_ptr<NoUploads> uploader = std::make_shared<NoUploads>();
};

class FixedClock : public qv::Clock {
 public:
  double now() const override { return 1000.0; }
};

void frame(qv::App& app) {
  qv::FrameInput input;
  input.now = 1000.0;
  input.window_size = {1280, 800};
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  app.update(input);
  ImGui::Render();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const int count = std::atoi(argv[1]);
  const int frames = std::atoi(argv[2]);
  std::string pattern = (std::filesystem::temp_directory_path() / "quiverlen-bench-XXXXXX").string();
  const std::filesystem::path root = ::mkdtemp(pattern.data());
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  auto store = qv::open_board_folder(root / "board");
  if (!store) return 1;
  // Each picture is one tiny PNG, so the textures of the pictures on screen are ready.
  qv::Picture dot = qv::make_picture(8, 8, 200, 100, 50, 255);
  auto png = qv::encode_png(dot);
  auto name = qv::store_picture(store->path, *png, "png");
  if (!name) return 1;

  qv::Settings settings;
  settings.check_updates = false;
  qv::save_settings(settings);
  qv::Board board;
  const int columns = static_cast<int>(std::ceil(std::sqrt(count * 1.6)));
  for (int i = 0; i < count; ++i) {
    qv::Item item;
    item.id = static_cast<std::uint64_t>(i + 1);
    item.file = *name;
    item.pos = {static_cast<float>(i % columns) * 128.0f, static_cast<float>(i / columns) * 160.0f};
    item.size = {110.0f, 140.0f};
    board.items.push_back(item);
  }
  board.next_id = static_cast<std::uint64_t>(count + 1);
  board.view.offset = {0, 0};  // about 10 × 5 pictures on screen
  if (!qv::save_board(*store, board)) return 1;

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1280, 800);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  BenchHost host;
  FixedClock clock;
  {
    qv::App app(std::move(*store), host, clock);
    app.help_open = false;
    // Until the pictures on screen are decoded and uploaded.
    for (int i = 0; i < 200; ++i) {
      frame(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < frames; ++i)
      frame(app);
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("frames");
  }
  ImGui::DestroyContext();
  std::filesystem::remove_all(root);
  return 0;
}
