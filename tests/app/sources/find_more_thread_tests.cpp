// The find-more window with its search running for real on the App's pools.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/shell/app.h"
#include "app/sources/find_more.h"
#include "codec/codec.h"
#include "library/library_fixture.h"
#include "storage/files.h"
#include "storage/store.h"
#include "storage/user_files.h"
#include "support/app_frames.h"
#include "support/items.h"
#include "support/pictures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(FindMoreSearch, TheMirrorOnAnotherBoardComesFirstAndTheBoardsGainSignatures) {
  // The query is a real stored picture on the App's own board, while two more boards are written
  // to disk for the search to find: one with its mirror image and one with an exact copy.
  testing::AppFrames t;
  App& a = t.a;
  const Picture query_picture = testing::noise(64, 48, 3);
  const std::string bytes = *encode_png(query_picture);
  const auto stored = store_picture(a.store.path, bytes, "png");
  ASSERT_TRUE(stored.ok());
  Item query = testing::make_item(a.board.next_id++, Kind::Image{}, {0, 0}, {64, 48});
  query.file = *stored;
  a.board.items.push_back(query);  // not saved: the search must still skip it

  const fs::path root = boards_root();
  testing::write_png(root / "mirror" / "images" / "m.png", testing::mirrored(query_picture));
  testing::write_png(root / "mirror" / "images" / "n.png", testing::noise(64, 48, 9));
  // The unrelated picture is listed first, so the mirror can't come out on top merely by its place
  // on the board.
  testing::write_board(root / "mirror", {"n.png", "m.png"});
  // The same picture as the query's on another board is never offered.
  testing::write_file(root / "copy" / "images" / *stored, bytes);
  testing::write_board(root / "copy", {*stored});

  // The call below takes no item; the query is handed over through the selection.
  a.editing.selection = {query.id};
  start_find_similar(a, FindMode::SimilarValues);
  // 2000 rounds of 5 ms bound the sleeping to about ten seconds, so a search that never ends fails
  // the assertion below instead of hanging the run.
  for (int i = 0; i < 2000 && std::holds_alternative<FindScanning>(a.sources.find_more->status); ++i) {
    t.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::holds_alternative<FindResults>(a.sources.find_more->status));
  const FindResults& results = std::get<FindResults>(a.sources.find_more->status);
  // These are m.png and n.png; neither the query's own item nor its copy counts.
  ASSERT_EQ(results.size(), 2u);
  const auto ranked = results_by_similarity(results, FindMode::SimilarValues);
  EXPECT_EQ(ranked[0]->picture(), root / "mirror" / "images" / "m.png");
  EXPECT_EQ(similar_caption(ranked[0]->values, display_name(*ranked[0]->board)), "100% · mirror");
  EXPECT_TRUE(fs::exists(root / "mirror" / "signatures.json"));
  // The board with the copy offers nothing, yet it was read and got its signatures too.
  EXPECT_TRUE(fs::exists(root / "copy" / "signatures.json"));
  // Its thumbnails arrive while frames go on.
  for (int i = 0; i < 400 && a.pictures.thumbnails.size() < 2; ++i) {
    t.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(a.pictures.thumbnails.size(), 2u);
}

}  // namespace
}  // namespace qv
