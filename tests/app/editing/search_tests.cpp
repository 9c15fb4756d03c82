/*
 * Checks the board search from matching one item, through listing the hits, to the bar that acts
 * on them. Matching and listing are called directly on hand-made items. The bar is tested twice:
 * once by passing take_search_bar a query, its hits and the user's actions, and once through whole
 * frames with typed text, Enter and Escape. In both, editing.search is the shared state: unset
 * means the bar is closed, and an empty string means it is open with nothing typed.
 */
#include "app/editing/search.h"

#include <gtest/gtest.h>

#include <string>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/items.h"

namespace qv {
namespace {

constexpr Rect kCanvas{{0, 0}, {1280, 800}};

// Places items 150 apart by id, so different ids never share a position.
Item make(std::uint64_t id, Kind kind, std::vector<std::string> tags = {}, std::string caption = {}) {
  Item item = testing::make_item(id, std::move(kind), {static_cast<float>(id) * 150, 0});
  item.tags = std::move(tags);
  item.caption = std::move(caption);
  return item;
}

TEST(ItemMatches, EveryWordInATagStartOrTheText) {
  struct Case {
    const char* query;
    Item item;
    bool matches;
  };
  // The query is split at white space and lower-cased, and each word must be found by itself, in
  // any order. Text matches anywhere, so "por" is found inside "Torpor", while a tag must begin
  // with the word. Words may come from different fields: "sunset" is in the link's title and
  // "example" in its address. A query of blanks has no words and matches even an empty note.
  const Case cases[] = {
      {"Portrait  Study", make(1, Kind::Note{"study of a portrait", 0}), true},
      {"Portrait  Study", make(1, Kind::Note{"portrait", 0}), false},
      {"por", make(1, Kind::Image{}, {"portrait"}), true},
      {"por", make(1, Kind::Image{}, {"self portrait"}), false},  // tags match from their start
      {"por", make(1, Kind::Image{}, {"self portrait"}, "Torpor"), true},
      {"ÉTUDE", make(1, Kind::Image{}, {}, "étude"), true},
      {"straße", make(1, Kind::Frame{"STRASSE"}), false},  // no folding, only lower-casing
      {"İstanbul", make(1, Kind::Frame{"i̇stanbul"}), true},
      {"kelvin", make(1, Kind::Frame{"\u212Aelvin scale"}), true},  // a Kelvin sign lowers to k
      {"istanbul", make(1, Kind::Frame{"İSTANBUL"}), false},        // İ lowers to i and a dot
      {"i", make(1, Kind::Frame{"İ"}), true},
      {"sunset example", make(1, Kind::Link{"https://example.com/a", "Sunset"}), true},
      {"front", make(1, Kind::Placeholder{"Front view"}), true},
      {"refs", make(1, Kind::File{"/home/me/Refs/a.psd", false}), true},
      {"note", make(1, Kind::Palette{}, {}, "palette note"), true},
      {"   \t ", make(1, Kind::Note{"", 0}), true},
      {"\xff", make(1, Kind::Note{"a\xff", 0}), true},  // ill-formed text is read, not refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(item_matches(c.item, c.query), c.matches);
  }
}

TEST(SearchHits, InListOrder) {
  const std::vector<Item> items = {make(3, Kind::Note{"sky", 0}), make(1, Kind::Note{"sea", 0}),
                                   make(2, Kind::Image{}, {"sky blue"})};
  // Ids 3 and 2 come back in the list's order, not sorted. The first matches by its text and the
  // second by its tag.
  EXPECT_EQ(search_hits(items, "SKY"), (std::vector<std::uint64_t>{3, 2}));
  EXPECT_TRUE(search_hits(items, "cloud").empty());
}

struct SearchBar : ::testing::Test {
  testing::TestApp t;
  // Bound to the app inside t, so t must stay declared before it.
  App& app = *t.app;
};

TEST_F(SearchBar, SelectTakesExactlyTheHitsAndCloses) {
  // With animations off the view is expected at its target at once, so the zoom can be compared
  // right after the call.
  app.animations = false;
  app.board.items = {make(1, Kind::Note{"sky", 0}), make(2, Kind::Note{"sea", 0}),
                     make(3, Kind::Note{"sky", 0})};
  app.editing.selection = {2};
  // Item 2 was selected and isn't a hit, so the hits must replace the selection rather than extend
  // it. Select closes the bar even though keep is true.
  take_search_bar(app, kCanvas, "sky", {1, 3}, {.select = true, .keep = true});
  EXPECT_EQ(app.editing.selection, (IdSet{1, 3}));
  EXPECT_FALSE(app.editing.search);
  EXPECT_EQ(app.board.view.zoom, fit_target(app.board.items, {1, 3}, kCanvas.size()).zoom);

  // No hits: Select does nothing and the bar stays.
  take_search_bar(app, kCanvas, "cloud", {}, {.select = true, .keep = true});
  EXPECT_EQ(app.editing.search, "cloud");
  EXPECT_EQ(app.editing.selection, (IdSet{1, 3}));
  // Without select, keep alone decides: false closes the bar.
  take_search_bar(app, kCanvas, "cloud", {}, {.select = false, .keep = false});
  EXPECT_FALSE(app.editing.search);
}

TEST(SearchBarFrames, TypingCountsEnterSelectsEscapeCloses) {
  testing::AppFrames f;
  App& a = f.a;
  a.animations = false;
  a.board.items = {make(1, Kind::Note{"Cobalt and umber", 0}), make(2, Kind::Note{"rose", 0}, {"warm"})};
  f.frame("", {}, testing::key_press(keys::letter('f'), true));
  // The optional holds an empty string here, which differs from being unset.
  ASSERT_EQ(a.editing.search, "");
  f.frame("cob");  // right after the request, kept
  // The second piece must be appended to the first: "cob" and "alt" make "cobalt", which finds the
  // capitalised "Cobalt" of item 1.
  f.frame("alt");
  EXPECT_EQ(a.editing.search, "cobalt");
  EXPECT_EQ(search_hits(a.board.items, *a.editing.search), (std::vector<std::uint64_t>{1}));
  f.frame("", {testing::kEnterSlot});
  EXPECT_FALSE(a.editing.search);
  EXPECT_EQ(a.editing.selection, (IdSet{1}));

  // Escape closes the bar whether its field has the keys or not.
  a.editing.search = "rose";
  // A frame without input must leave a query set from outside in place, so the closing below is
  // due to Escape.
  f.frame();
  EXPECT_TRUE(a.editing.search);
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.editing.search);
}

}  // namespace
}  // namespace qv
