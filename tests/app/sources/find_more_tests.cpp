/*
 * Checks the search for pictures similar to a selected one: which picture and subject it starts
 * from, how matches are ranked and captioned, which search messages are accepted, and where a
 * clicked result lands. The first tests call plain functions with items and views built by hand.
 * The FindMoreWindow tests drive a whole app: start_find_similar fills a.sources.find_more, frames
 * draw it, and add_find_more_result starts a copy that reaches the board through poll_results.
 * That copy is made on a worker, so those tests wait for imports_running to reach zero before they
 * look at the outcome.
 */
#include "app/sources/find_more.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/canvas/camera.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "storage/files.h"
#include "storage/store.h"
#include "support/app_frames.h"
#include "support/items.h"
#include "support/pictures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::make_item;

constexpr Rect kCanvas{{0, 0}, {1280, 800}};

Item frame_item(std::uint64_t id, std::string title, Vec2 pos, Vec2 size) {
  return make_item(id, Kind::Frame{std::move(title)}, pos, size);
}

Item picture_item(std::uint64_t id, Vec2 pos = {100, 100}, Vec2 size = {100, 100},
                  std::vector<std::string> tags = {}) {
  Item item = make_item(id, Kind::Image{}, pos, size);
  item.file = "q" + std::to_string(id) + ".png";
  item.tags = std::move(tags);
  return item;
}

library::SimilarImage match(const char* board, float values, float palette) {
  return {std::make_shared<const fs::path>(fs::path("/boards") / board), "x.png", values, palette};
}

TEST(FindMoreSubject, FrameTitleThenTagsThenTheOpenWindow) {
  const Item tagged = picture_item(1, {100, 100}, {100, 100}, {"oak", "dusk"});
  const Item bare = picture_item(1);
  const std::string open = "kept";
  struct Case {
    const char* name;
    std::vector<Item> frames;
    const Item& picture;
    const std::string* open;
    std::string subject;
  };
  // The picture covers 100..200 on both axes. Edge covers exactly the same square and so holds it;
  // Part begins at x = 150 and holds only the right half, so it does not count.
  const Case cases[] = {
      {"a titled frame wins over tags", {frame_item(2, "Trees", {0, 0}, {400, 400})}, tagged, &open, "Trees"},
      {"touching edges count as inside",
       {frame_item(2, "Edge", {100, 100}, {100, 100})},
       bare,
       nullptr,
       "Edge"},
      {"a frame holding part of it gives nothing",
       {frame_item(2, "Part", {150, 0}, {400, 400})},
       bare,
       nullptr,
       ""},
      {"an untitled frame gives the tags, not a later frame",
       {frame_item(2, "Untitled", {0, 0}, {400, 400}), frame_item(3, "Later", {0, 0}, {500, 500})},
       tagged,
       nullptr,
       "oak dusk"},
      {"nested frames: the first in board order",
       {frame_item(2, "Outer", {0, 0}, {900, 900}), frame_item(3, "Inner", {50, 50}, {300, 300})},
       bare,
       nullptr,
       "Outer"},
      {"no frame, no tags: the open window's subject", {}, bare, &open, "kept"},
      {"no frame, no tags, window closed", {}, bare, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items = c.frames;
    items.push_back(c.picture);
    EXPECT_EQ(find_more_subject(items, c.picture, c.open), c.subject);
  }
}

TEST(FindMoreSubject, TheTranslatedUntitledGivesNoSubjectEither) {
  set_language(SPANISH);
  // The title is made after the language is set, so it is the Spanish word. If only the English
  // one counted as untitled, the subject would be that word instead of an empty string.
  const std::vector<Item> items{frame_item(2, std::string(tr("Untitled")), {0, 0}, {400, 400}),
                                picture_item(1)};
  EXPECT_EQ(find_more_subject(items, items[1], nullptr), "");
  set_language(ENGLISH);
}

TEST(ResultsBySimilarity, DescendingByTheTabsScoreStable) {
  // Each match is named after its board and has a values score and a palette score, in that order.
  // On values a and c tie at 0.5, on palette a and b tie at 0.1, so the two modes test both the
  // choice of score and the order of ties.
  const FindResults matches{match("a", 0.5f, 0.1f), match("b", 0.9f, 0.1f), match("c", 0.5f, 0.7f),
                            match("d", 1.0f, 0.0f), match("e", 0.0f, -0.0f)};
  struct Case {
    FindMode mode;
    std::vector<std::string> order;
  };
  for (const Case& c : {Case{FindMode::SimilarValues, {"d", "b", "a", "c", "e"}},
                        // Equal scores keep the scan's order; +0 ranks above −0.
                        Case{FindMode::SimilarPalette, {"c", "a", "b", "d", "e"}}}) {
    std::vector<std::string> order;
    for (const auto* ranked : results_by_similarity(matches, c.mode))
      order.push_back(ranked->board->filename().string());
    EXPECT_EQ(order, c.order);
  }
  // References only: the matches keep their places.
  EXPECT_EQ(&matches[3], results_by_similarity(matches, FindMode::SimilarValues)[0]);
}

TEST(SimilarCaption, WholePercentsWithHalvesToEven) {
  struct Case {
    float score;
    const char* caption;
  };
  // Halves go to the even neighbour: 0.5 gives 0, 2.5 gives 2 and 1.5 gives 2. Rounding halves up
  // would give 1 and 3 for the first two.
  for (const Case& c :
       {Case{1.0f, "100% · Trees"}, Case{0.0f, "0% · Trees"}, Case{0.005f, "0% · Trees"},
        Case{0.025f, "2% · Trees"}, Case{0.015f, "2% · Trees"}, Case{0.874f, "87% · Trees"}}) {
    SCOPED_TRACE(c.score);
    EXPECT_EQ(similar_caption(c.score, "Trees"), c.caption);
  }
}

TEST(FindMoreDropPoint, RightOfTheQueryOrTheCanvasCentre) {
  Item query = picture_item(7, {100, 50}, {200, 100});
  Item pinned = picture_item(8, {0, 0}, {10, 10});
  pinned.pinned = Rect4{40.0f, 30.0f, 50.0f, 20.0f};
  const std::vector<Item> items{query, pinned};
  // A pan of 10, 20 and a zoom of 2. For x, 0 + 10 + 2 * 100 = 210, and the width is 2 * 200 =
  // 400; for y, 40 + 20 + 2 * 50 = 160. The point lies 0.6 of the shown width beyond the right
  // edge, 610 + 240 = 850, at the middle height of 260.
  const View view{{10, 20}, 2.0f};
  const Rect canvas{{0, 40}, {1000, 740}};
  // Screen rect: x 210..610, y 160..360.
  EXPECT_EQ(find_more_drop_point(items, 7, view, canvas), (Vec2{610 + 0.6f * 400, 260}));
  // Pinned: the canvas origin plus its pinned rect, x 40..90, y 70..90.
  EXPECT_EQ(find_more_drop_point(items, 8, view, canvas), (Vec2{90 + 0.6f * 50, 80}));
  EXPECT_EQ(find_more_drop_point(items, 99, view, canvas), canvas.center());
}

TEST(SimilarMessages, OnlyTheOpenWindowsGenerationAndPictureApply) {
  std::optional<FindMore> find_more;
  library::SimilarFound found;
  found.matches = {match("a", 1, 1)};
  // Generation 4, picture 7. Both have to agree with what the window is waiting for, so an answer
  // to an earlier search cannot overwrite the present one.
  const library::SimilarMessage ok{4, 7, {found}};
  EXPECT_FALSE(take_similar_message(find_more, 4, ok)) << "closed window";

  find_more = FindMore{};
  find_more->item = 7;
  EXPECT_FALSE(take_similar_message(find_more, 5, ok)) << "another generation";
  EXPECT_FALSE(take_similar_message(find_more, 4, library::SimilarMessage{4, 8, {found}}))
      << "another picture";
  EXPECT_TRUE(std::holds_alternative<FindScanning>(find_more->status));

  EXPECT_TRUE(take_similar_message(find_more, 4, ok));
  // The colour name comes from the query's own palette, not from the matches; an empty palette
  // gives gray.
  EXPECT_EQ(find_more->color_name, "gray") << "a query without a palette";
  found.query.palette = {{Color{230, 20, 20}, 1.0f}};
  EXPECT_TRUE(take_similar_message(find_more, 4, library::SimilarMessage{4, 7, {found}}));
  EXPECT_EQ(find_more->color_name, "red");
  ASSERT_TRUE(std::holds_alternative<FindResults>(find_more->status));
  EXPECT_EQ(std::get<FindResults>(find_more->status).size(), 1u);
  // A later message for the same picture replaces the status.
  EXPECT_TRUE(take_similar_message(find_more, 4, library::SimilarMessage{4, 7, {std::string("damaged")}}));
  ASSERT_TRUE(std::holds_alternative<FindFailed>(find_more->status));
  EXPECT_EQ(std::get<FindFailed>(find_more->status).error, "damaged");
}

struct FindMoreWindow : ::testing::Test {
  // The members a and dir refer into t, so t has to be declared before them.
  testing::AppFrames t;
  App& a = t.a;
  const fs::path& dir = t.dir.path();

  void frame() { t.frame(); }

  // A clicked result is copied by the import job; polled as the frame loop does.
  void wait_for_imports() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (a.editing.imports_running > 0 && std::chrono::steady_clock::now() < deadline) {
      a.poll_results(kCanvas);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(a.editing.imports_running, 0u) << "the copy did not arrive";
  }

  // A picture of this board whose file exists.
  std::uint64_t add_picture(Vec2 pos, std::vector<std::string> tags = {}) {
    const auto stored = store_picture(a.store.path, *encode_png(testing::gradient(16, 8)), "png");
    EXPECT_TRUE(stored.ok());
    Item item = picture_item(a.board.next_id++, pos);
    item.file = *stored;
    item.tags = std::move(tags);
    a.board.items.push_back(item);
    return item.id;
  }
};

TEST_F(FindMoreWindow, TheQueryIsTheFirstSelectedPictureInBoardOrder) {
  const std::uint64_t first = add_picture({0, 0}, {"first"});
  a.board.items.push_back(make_item(a.board.next_id++, Kind::Note{}));
  const std::uint64_t second = add_picture({300, 0}, {"second"});
  // The note in the selection is passed over, and second is listed before first, so the result has
  // to come from the order of the board.
  a.editing.selection = {second, first, a.board.items[1].id};
  start_find_similar(a, FindMode::SimilarPalette);
  ASSERT_TRUE(a.sources.find_more);
  EXPECT_EQ(a.sources.find_more->item, first);
  EXPECT_EQ(a.sources.find_more->subject, "first");
  EXPECT_EQ(a.sources.find_more->mode, FindMode::SimilarPalette);
  EXPECT_EQ(a.sources.find_more->color_name, "gray");
  EXPECT_TRUE(std::holds_alternative<FindScanning>(a.sources.find_more->status));
}

TEST_F(FindMoreWindow, NoPictureSelectedLeavesTheWindowAsItWas) {
  const std::uint64_t picture = add_picture({0, 0});
  a.board.items.push_back(frame_item(a.board.next_id++, "Trees", {0, 0}, {10, 10}));
  FindMore open;
  open.item = picture;
  open.subject = "mine";
  open.status = FindFailed{"x"};
  a.sources.find_more = open;
  // The selection holds a frame, which is not a picture, so there is nothing to search with. The
  // open window keeps its subject and its failed status.
  a.editing.selection = {a.board.items[1].id};
  start_find_similar(a, FindMode::SimilarValues);
  EXPECT_EQ(testing::hint_text(a), "Select an image to find more like it");
  ASSERT_TRUE(a.sources.find_more);
  EXPECT_EQ(a.sources.find_more->subject, "mine");
  EXPECT_TRUE(std::holds_alternative<FindFailed>(a.sources.find_more->status));
}

TEST_F(FindMoreWindow, ANewSearchKeepsTheOpenSubjectButNotAClosedOne) {
  const std::uint64_t picture = add_picture({0, 0});
  a.editing.selection = {picture};
  start_find_similar(a, FindMode::SearchWeb);
  a.sources.find_more->subject = "typed";
  // The picture has no frame and no tags, so the subject falls through to the one in the open
  // window. After the reset below there is none to take, and the subject is empty.
  start_find_similar(a, FindMode::SimilarValues);
  EXPECT_EQ(a.sources.find_more->subject, "typed");
  a.sources.find_more.reset();
  start_find_similar(a, FindMode::SearchWeb);
  EXPECT_EQ(a.sources.find_more->subject, "");
}

TEST_F(FindMoreWindow, AFrameInEachStatusAndTab) {
  const std::uint64_t picture = add_picture({0, 0});
  FindResults many;
  const auto board = std::make_shared<const fs::path>(a.store.path);
  // Both scores are i / 31, so the two similarity tabs rank the pictures alike and ask for the
  // same thumbnails. With 31 matches and 30 shown, exactly one is left out: match 0, whose score
  // is 0.
  for (int i = 0; i < 31; ++i)
    many.push_back({board, "m" + std::to_string(i) + ".png", static_cast<float>(i) / 31.0f,
                    static_cast<float>(i) / 31.0f});
  const FindStatus statuses[] = {FindScanning{}, FindFailed{"damaged JPEG picture"}, FindResults{}, many};
  for (const FindStatus& status : statuses) {
    for (const FindMode mode : {FindMode::SimilarValues, FindMode::SimilarPalette, FindMode::SearchWeb}) {
      SCOPED_TRACE(static_cast<int>(mode));
      FindMore state;
      state.status = status;
      state.item = picture;
      state.mode = mode;
      a.sources.find_more = state;
      frame();
      frame();
      ASSERT_TRUE(a.sources.find_more) << "the window stays open";
      EXPECT_EQ(a.sources.find_more->mode, mode);
      EXPECT_FALSE(a.sources.find_more->tone) << "no colour filter until the user picks one";
    }
  }
  // Only the 30 tiles shown ask for thumbnails; the weakest match is not among them.
  EXPECT_EQ(a.pictures.thumbnails.size(), FIND_MORE_SHOWN);
  EXPECT_FALSE(a.pictures.thumbnails.contains(many[0].picture()));
}

TEST_F(FindMoreWindow, AClickedResultLandsRightOfTheQuery) {
  // With no pan and a zoom of 1, screen and board positions are the same. The query spans 100..200
  // on both axes, so the centre of the result lands at 200 + 0.6 * 100 = 260 across and 150 down.
  a.board.view = View{{0, 0}, 1.0f};
  const std::uint64_t query = add_picture({100, 100});
  const fs::path other = dir / "other.png";
  testing::write_file(other, *encode_png(testing::gradient(40, 20)));
  add_find_more_result(a, kCanvas, query, other);
  EXPECT_EQ(a.board.items.size(), 1u) << "the file is read and stored on a worker, not in the frame";
  wait_for_imports();
  ASSERT_EQ(a.board.items.size(), 2u);
  const Item& added = a.board.items.back();
  EXPECT_NE(added.file, a.board.items[0].file);
  EXPECT_TRUE(fs::exists(a.store.path / "images" / added.file));
  const Vec2 centre = added.pos + added.size * 0.5f;
  EXPECT_NEAR(centre.x, 200 + 60, 1e-3);
  EXPECT_NEAR(centre.y, 150, 1e-3);
  EXPECT_EQ(a.editing.selection, (IdSet{added.id}));
  EXPECT_FALSE(a.editing.undo.empty());

  // The query gone: the canvas centre.
  a.board.items.erase(a.board.items.begin());
  add_find_more_result(a, kCanvas, query, other);
  wait_for_imports();
  const Item& centred = a.board.items.back();
  EXPECT_EQ(centred.pos + centred.size * 0.5f, kCanvas.center());
}

TEST_F(FindMoreWindow, AResultDroppedOnAnEmptySlotFillsIt) {
  a.board.view = View{{0, 0}, 1.0f};
  const std::uint64_t query = add_picture({100, 100});
  // The slot covers 220..300 by 110..190, and the drop point of 260, 150 is its centre. The result
  // takes over this item, so the count stays at two and the picture is found at index 1.
  a.board.items.push_back(make_item(a.board.next_id++, Kind::Placeholder{}, {220, 110}, {80, 80}));
  const fs::path other = dir / "other.png";
  testing::write_file(other, *encode_png(testing::gradient(40, 20)));
  add_find_more_result(a, kCanvas, query, other);
  wait_for_imports();
  ASSERT_EQ(a.board.items.size(), 2u);
  EXPECT_TRUE(a.board.items[1].kind.is<Kind::Image>());
  EXPECT_FALSE(a.board.items[1].file.empty());
}

TEST_F(FindMoreWindow, AnUnreadableResultOnlyHints) {
  const std::uint64_t query = add_picture({100, 100});
  const fs::path gone = dir / "gone.png";
  add_find_more_result(a, kCanvas, query, gone);
  // The file is read on the worker, so the error arrives later, as a finished copy does; the hint
  // is looked at only after the wait.
  wait_for_imports();
  EXPECT_EQ(a.board.items.size(), 1u);
  EXPECT_EQ(testing::hint_text(a), "Can't read " + gone.string());
}

TEST_F(FindMoreWindow, ABoardSwitchClosesTheWindow) {
  a.sources.find_more = FindMore{};
  ASSERT_TRUE(open_board_folder(dir / "second").ok());
  // The window holds the id of a picture on the board being left, and that id does not name the
  // same picture on another board.
  ASSERT_TRUE(a.switch_board(dir / "second"));
  EXPECT_FALSE(a.sources.find_more);
}

}  // namespace
}  // namespace qv
