#pragma once

// What the App benchmarks share: a window host without a window, a still clock, a private
// user folder and a toolkit context with no display.

#include <imgui.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/shell/host.h"
#include "base/clock.h"

namespace qv::bench {

class NoRepaint : public Repainter {
 public:
  void request_repaint_after(double) override {}
};

// Keeps nothing: every upload refused, or with `accept` given an id from a counter.
class NoUploads : public TextureUploader {
 public:
  std::uint64_t upload(const Picture&, bool, const std::string&) override { return accept ? ++last : 0; }
  void release(std::uint64_t) override {}
  bool accept = false;
  std::uint64_t last = 0;
};

template <class Uploader = NoUploads>
class BenchHost : public WindowHost {
 public:
  std::shared_ptr<Repainter> repainter() override { return repaint; }
  std::shared_ptr<TextureUploader> texture_uploader() override { return uploader; }
  void set_title(const std::string&) override {}
  void set_always_on_top(bool) override {}
  void minimize() override {}
  void restore_and_focus() override {}
  void close() override {}
  void set_cursor(Cursor) override {}
  std::shared_ptr<NoRepaint> repaint = std::make_shared<NoRepaint>();
  std::shared_ptr<Uploader> uploader = std::make_shared<Uploader>();
};

class FixedClock : public Clock {
 public:
  double now() const override { return 1000.0; }
};

// `root`, or a new folder under the temporary folder, with HOME and the XDG folders inside it,
// so a benchmark never touches the user's own settings or boards, nor the update site.
inline std::filesystem::path private_folder(std::filesystem::path root = {}) {
  if (root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quiverlen-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
  }
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  // An App checks for updates at start: here it asks a loopback port where nothing listens.
  ::setenv("QUIVERLEN_UPDATE_URL", "http://127.0.0.1:1/quiverlen/latest.json", 1);
  return root;
}

// A toolkit context with its font atlas built and no window, for the frame's draw lists.
class HeadlessToolkit {
 public:
  explicit HeadlessToolkit(float width = 1280, float height = 800) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    unsigned char* pixels = nullptr;
    int atlas_width = 0;
    int atlas_height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
  }
  ~HeadlessToolkit() { ImGui::DestroyContext(); }
  HeadlessToolkit(const HeadlessToolkit&) = delete;
  HeadlessToolkit& operator=(const HeadlessToolkit&) = delete;
};

}  // namespace qv::bench
