#pragma once

// A real App on a fresh temporary board folder, with a fake window host and clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "app/shell/app.h"
#include "storage/store.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace qv::testing {

struct TestApp {
  TempDir dir;
  UserFoldersAt env{dir.path()};
  FakeHost host;
  FakeClock clock;
  std::unique_ptr<App> app;

  TestApp() {
    auto store = open_board_folder(dir / "board");
    EXPECT_TRUE(store.ok());
    app = std::make_unique<App>(std::move(*store), host, clock);
  }
};

// The hint line's text, empty when none shows.
inline std::string hint_text(const App& app) {
  return app.canvas_state.hint ? app.canvas_state.hint->text : std::string();
}

}  // namespace qv::testing
