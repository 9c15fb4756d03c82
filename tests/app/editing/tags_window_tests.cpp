/*
 * Checks the tags window from its lists to its keys. selection_tags counts what the selected items
 * carry, and tag_suggestions uses that with the board's counts to choose what to offer.
 * take_tags_window then applies one window result to the App, with its undo step and the open
 * flag. The last tests run whole frames, where typed text gathers in tags_input until Enter turns
 * it into a tag.
 */
#include "app/editing/tags_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "support/app_frames.h"
#include "support/items.h"

namespace qv {
namespace {

Item tagged(std::uint64_t id, std::vector<std::string> tags) {
  Item item = testing::make_item(id, Kind::Image{});
  // Stored as given, without normal form or a check for duplicates, so a test can build lists that
  // add_tag would never make.
  item.tags = std::move(tags);
  return item;
}

TEST(SelectionTags, FirstSeenOrderAndEachItemCountedOnce) {
  const std::vector<Item> items = {tagged(1, {"sky", "sea"}), tagged(2, {"tree"}), tagged(3, {"sky", "sky"}),
                                   tagged(4, {"sea"})};
  std::size_t n = 0;
  // Item 3's list from a foreign file holds "sky" twice: two of three carry it, not all.
  const auto tags = selection_tags(items, {1, 3, 4, 99}, n);
  // Id 99 is on no item and is not counted, which leaves items 1, 3 and 4.
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(tags, (std::vector<TagCount>{{"sky", 2}, {"sea", 2}}));
  const auto suggestions = tag_suggestions(count_tags(items), tags, n);
  // "sky" is on two of the three selected items, so it is still offered for the one without it. It
  // leaves the list below, where its count equals n.
  EXPECT_EQ(suggestions, (std::vector<std::string>{"sky", "sea", "tree"}));
  EXPECT_TRUE(tag_suggestions(count_tags(items), {{"sky", 3}}, 3) ==
              (std::vector<std::string>{"sea", "tree"}));
}

TEST(TagSuggestions, TheSixteenMostUsed) {
  std::vector<TagCount> counts;
  for (int i = 0; i < 20; ++i)
    counts.emplace_back("t" + std::to_string(i), 30 - i);
  // "t0" is on the single selected item and drops out before the limit is applied, so sixteen
  // remain, "t1" to "t16", rather than fifteen.
  const auto out = tag_suggestions(counts, {{"t0", 1}}, 1);
  ASSERT_EQ(out.size(), 16u);
  EXPECT_EQ(out.front(), "t1");
  EXPECT_EQ(out.back(), "t16");
}

TagsWindowResult adding(std::string tag) {
  TagsWindowResult result;
  result.add = std::move(tag);
  return result;
}

TagsWindowResult removing(std::string tag, bool escape = false) {
  TagsWindowResult result;
  result.remove = std::move(tag);
  result.escape = escape;
  return result;
}

struct TagsWindow : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
};

TEST_F(TagsWindow, AddsAndRemovesForTheSelectionOneStepEach) {
  app.board.items = {tagged(1, {}), tagged(2, {"blue hour", "sky"}), tagged(3, {"sky"})};
  app.editing.selection = {1, 2};
  app.editing.tags_open = true;
  struct Case {
    TagsWindowResult result;
    std::vector<std::vector<std::string>> tags;
    std::size_t undo;
    bool open;
  };
  // The cases run in order on the same board, each starting from the tags and undo steps the one
  // before left. The last removes "Blue Hour", which matches no stored tag: the tags stay, yet a
  // step is added and escape closes the window.
  const Case cases[] = {
      {adding("  Blue   Hour "), {{"blue hour"}, {"blue hour", "sky"}, {"sky"}}, 1, true},
      {adding("   "), {{"blue hour"}, {"blue hour", "sky"}, {"sky"}}, 1, true},  // nothing to add
      {removing("sky"), {{"blue hour"}, {"blue hour"}, {"sky"}}, 2, true},       // item 3 keeps it
      {removing("Blue Hour", true), {{"blue hour"}, {"blue hour"}, {"sky"}}, 3, false},
  };
  for (const Case& c : cases) {
    take_tags_window(app, c.result);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(app.board.items[i].tags, c.tags[i]);
    EXPECT_EQ(app.editing.undo.size(), c.undo);
    EXPECT_EQ(app.editing.tags_open, c.open);
  }
  app.editing.tags_open = true;
  TagsWindowResult closed;
  // Clearing keep closes the window by itself, with no tag to add or remove and no escape.
  closed.keep = false;
  take_tags_window(app, closed);
  EXPECT_FALSE(app.editing.tags_open);
}

TEST(TagsWindowFrames, EnterTakesTheTagAndTheFieldStaysReady) {
  testing::AppFrames f;
  App& a = f.a;
  a.board.items = {tagged(1, {}), tagged(2, {"sky"})};
  a.editing.selection = {1, 2};
  f.frame("", {}, testing::key_press(keys::letter('t'), true));
  ASSERT_TRUE(a.editing.tags_open);
  f.frame("  Blue  ");
  f.frame("Hour ");
  // The field holds the raw text across frames; spaces and case are settled only when Enter takes
  // the tag.
  EXPECT_EQ(a.editing.tags_input, "  Blue  Hour ");
  f.frame("", {testing::kEnterSlot});
  EXPECT_EQ(a.board.items[0].tags, (std::vector<std::string>{"blue hour"}));
  EXPECT_EQ(a.board.items[1].tags, (std::vector<std::string>{"sky", "blue hour"}));
  EXPECT_EQ(a.editing.tags_input, "");
  f.frame("x");  // the field has the keys again at once
  f.frame("y");
  EXPECT_EQ(a.editing.tags_input, "xy");
  f.frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.editing.tags_open);
  // Both items got the tag in one step, and neither opening nor closing the window added another.
  EXPECT_EQ(a.editing.undo.size(), 1u);

  // Found open with nothing selected, it closes without showing.
  a.editing.tags_open = true;
  a.editing.selection.clear();
  f.frame();
  EXPECT_FALSE(a.editing.tags_open);
}

// Typing the next tag right after Enter keeps every character for it, however the frames fall:
// in Enter's own frame after the key, the next frame, later, or split.
TEST(TagsWindowFrames, QuickTypingAfterEnterGoesToTheNextTag) {
  struct Case {
    const char* name;
    std::string with_enter;  // typed in Enter's frame, after it
    // One entry per frame; an empty one is a frame in which nothing is typed.
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {"in the frame of Enter", "dusk", {}},
      {"in the next frame", "", {"dusk"}},
      {"two frames later", "", {"", "dusk"}},
      {"split across frames", "d", {"u", "", "sk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::AppFrames f;
    App& a = f.a;
    a.board.items = {tagged(1, {})};
    a.editing.selection = {1};
    f.frame("", {}, testing::key_press(keys::letter('t'), true));
    f.frame("blue");
    // The 1 puts Enter after the first character: "r" completes "bluer", and whatever follows it
    // in the same frame belongs to the next tag.
    f.frame("r" + c.with_enter, {testing::kEnterSlot}, {}, 1);
    for (const std::string& typed : c.frames)
      f.frame(typed);
    f.frame();  // the field holds the keys again
    EXPECT_EQ(a.editing.tags_input, "dusk");
    f.frame("", {testing::kEnterSlot});
    // The first tag must not have taken any of the later letters, nor the second have lost one.
    EXPECT_EQ(a.board.items[0].tags, (std::vector<std::string>{"bluer", "dusk"}));
  }
}

}  // namespace
}  // namespace qv
