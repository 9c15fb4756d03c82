/*
 * Checks the decisions made before a window exists: which mode the arguments ask for, which folder
 * to open as the board, and what the window title says. Parsing and choosing are tested apart, but
 * they meet in the optional board argument: parse_process_args yields it and choose_board_folder
 * takes it. The choice reaches the outside through a set of callbacks, so the test replaces disk,
 * recent list and terminal with local variables.
 */
#include "app/shell/startup.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Startup, ProcessModes) {
  // Strings left empty are expected to come back empty: a mode with missing arguments is still
  // chosen, and surplus ones are dropped, as "extra" is after --grab-frames.
  struct Case {
    std::vector<std::string> args;
    ProcessMode mode;
    std::string first, second;
    std::optional<fs::path> board;
    std::string third = "";
  };
  // Flags must match exactly, case included; anything else that starts with a dash gives Usage.
  // After "--" the next argument is a board even with a leading dash, and a byte that isn't valid
  // UTF-8 is kept in the path.
  const Case cases[] = {
      {{"quiverlen"}, ProcessMode::Board, "", "", std::nullopt},
      {{"quiverlen", "--play-video"}, ProcessMode::PlayVideo, "", "", std::nullopt},
      {{"quiverlen", "--play-video", "https://v/x", "A title"},
       ProcessMode::PlayVideo,
       "https://v/x",
       "A title",
       std::nullopt},
      {{"quiverlen", "--grab-frames", "/v.mp4", "/b/.incoming-frames", "extra"},
       ProcessMode::GrabFrames,
       "/v.mp4",
       "/b/.incoming-frames",
       std::nullopt},
      {{"quiverlen", "--install-update", "/c/quiverlen_9.9.9_amd64.deb", "/b/Refs", "4242"},
       ProcessMode::InstallUpdate,
       "/c/quiverlen_9.9.9_amd64.deb",
       "/b/Refs",
       std::nullopt,
       "4242"},
      {{"quiverlen", "--install-update"}, ProcessMode::InstallUpdate, "", "", std::nullopt},
      {{"quiverlen", "--Install-Update", "/c/q.deb"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "--render-pdf", "/a b.pdf", "/tmp/quiverlen-pdf-x", "es"},
       ProcessMode::RenderPdf,
       "/a b.pdf",
       "/tmp/quiverlen-pdf-x",
       std::nullopt,
       "es"},
      {{"quiverlen", "--render-pdf"}, ProcessMode::RenderPdf, "", "", std::nullopt},
      {{"quiverlen", "--render-pdfs"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "--version"}, ProcessMode::Version, "", "", std::nullopt},
      {{"quiverlen", "--PLAY-VIDEO"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "--grab-frames2"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "-h"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "--help"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "-"}, ProcessMode::Usage, "", "", std::nullopt},
      {{"quiverlen", "--", "-odd name"}, ProcessMode::Board, "", "", fs::path("-odd name")},
      {{"quiverlen", "--"}, ProcessMode::Board, "", "", std::nullopt},
      {{"quiverlen", "/home/a/Refs"}, ProcessMode::Board, "", "", fs::path("/home/a/Refs")},
      {{"quiverlen", "bad\xff"}, ProcessMode::Board, "", "", fs::path("bad\xff")},
  };
  for (const auto& c : cases) {
    auto got = parse_process_args(c.args);
    EXPECT_EQ(got.mode, c.mode) << c.args.back();
    EXPECT_EQ(got.first, c.first);
    EXPECT_EQ(got.second, c.second);
    EXPECT_EQ(got.board_argument, c.board);
    EXPECT_EQ(got.third, c.third);
  }
}

TEST(Startup, ChoosesTheBoardFolder) {
  // These three are captured by reference, so changing them between calls changes what the
  // services answer.
  std::vector<std::string> reported;
  std::vector<fs::path> recent;
  bool unpack_fails = false;
  BoardChoiceServices services{
      [](const fs::path& p) {
        auto ext = p.extension().string();
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a plain char can hold.
        for (char& c : ext)
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".quiverlen";
      },
      [&](const fs::path& p) -> Result<fs::path> {
        if (unpack_fails) return Error{"this isn't a Quiverlen file"};
        return fs::path("/boards") / p.stem();
      },
      [&] { return recent; },
      [] { return fs::path("/data/default"); },
      [&](const std::string& line) { reported.push_back(line); },
  };
  EXPECT_EQ(choose_board_folder(std::nullopt, services), fs::path("/data/default"));
  recent = {"/r/one", "/r/two"};
  // With no argument the first recent board wins; the default folder is for an empty list.
  EXPECT_EQ(choose_board_folder(std::nullopt, services), fs::path("/r/one"));
  EXPECT_EQ(choose_board_folder(fs::path("/new/folder"), services), fs::path("/new/folder"));
  // The capital extension still counts as a board file, so the result is the unpacked folder: the
  // stem "Refs" under /boards.
  EXPECT_EQ(choose_board_folder(fs::path("/x/Refs.QUIVERLEN"), services), fs::path("/boards/Refs"));
  EXPECT_TRUE(reported.empty());
  unpack_fails = true;
  // A file that can't be unpacked doesn't stop the start: the choice goes on as if no argument
  // were given, and one line reports the reason.
  EXPECT_EQ(choose_board_folder(fs::path("/x/Broken.quiverlen"), services), fs::path("/r/one"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "quiverlen: /x/Broken.quiverlen: this isn't a Quiverlen file");
}

TEST(Startup, WindowTitle) {
  EXPECT_EQ(window_title("/home/a/boards/default"), "Quiverlen 0.5.0 \u2014 /home/a/boards/default");
}

}  // namespace
}  // namespace qv
