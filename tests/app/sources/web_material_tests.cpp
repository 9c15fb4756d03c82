/*
 * Checks how answers from the web reach the board, without any network. links_needing_preview
 * picks the link cards to ask about; the finished answers are then put straight into the app's
 * channels, and take_link_previews and take_picture_downloads apply them as they would in a frame.
 * The generation sent with an answer ties it to the board that asked, so a late answer cannot
 * change another board. Dropped text is covered as well, up to the card it creates.
 */
#include "app/sources/web_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/canvas/paint.h"
#include "codec/codec.h"
#include "storage/store.h"
#include "support/test_app.h"

namespace qv {
namespace {

TEST(LinkPreviews, NeededOncePerGeneration) {
  std::vector<Item> items(3);
  items[0].id = 1;
  items[0].kind = Kind::Link{"https://a", ""};
  items[1].id = 2;
  items[1].kind = Kind::Link{"https://b", ""};
  items[1].file = "thumb.jpg";
  items[2].id = 3;
  items[2].kind = Kind::Link{"https://c", ""};
  // The pair {4, 3} says that card 3 was already asked about in generation 4. Card 2 has a
  // picture, which leaves card 1.
  const auto needed = links_needing_preview(items, {{4, 3}}, 4);
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0], (std::pair<std::uint64_t, std::string>{1, "https://a"}));
  // In generation 5 the old mark no longer counts, so cards 1 and 3 are both due; card 2 still has
  // its picture.
  EXPECT_EQ(links_needing_preview(items, {{4, 3}}, 5).size(), 2u);
}

TEST(LinkPreviews, OnlyWebAddressesAreAskedFor) {
  // Only the last address passes: the scheme is compared without regard to case, and an address
  // with no scheme is not completed but left out.
  const char* addresses[] = {"file:///home/me/secret.png", "smb://host/share/a.png", "javascript:alert(1)",
                             "ftp://example.com/a.png",    "example.com/a.png",      "HTTPS://example.com/a"};
  std::vector<Item> items;
  for (const char* address : addresses) {
    Item item;
    item.id = items.size() + 1;
    item.kind = Kind::Link{address, ""};
    items.push_back(item);
  }
  const auto needed = links_needing_preview(items, {}, 1);
  ASSERT_EQ(needed.size(), 1u);
  EXPECT_EQ(needed[0].second, "HTTPS://example.com/a");
}

struct Answers : ::testing::Test, testing::TestApp {
  const Rect canvas{{0, 0}, {1200, 800}};
  std::string thumbnail = *encode_jpeg(make_picture(48, 32, 1, 2, 3, 255), 85);

  void SetUp() override { app->updates.auto_checked = true; }
  // The reference holds only until the next card is added, as the list may move its items. Add
  // cards with rising ids, because next_id is set from the latest one.
  Item& card(std::uint64_t id, std::string title = {}) {
    Item item;
    item.id = id;
    item.kind = Kind::Link{"https://example.com/" + std::to_string(id), std::move(title)};
    app->board.items.push_back(item);
    app->board.next_id = id + 1;
    return app->board.items.back();
  }
  const Item* find(std::uint64_t id) const {
    const auto it = std::find_if(app->board.items.begin(), app->board.items.end(),
                                 [&](const Item& item) { return item.id == id; });
    return it == app->board.items.end() ? nullptr : &*it;
  }
};

TEST_F(Answers, PreviewsFillOnlyWhatIsEmpty) {
  card(1);
  card(2, "Mine");
  Item& pictured = card(3);
  pictured.file = "kept.jpg";
  const auto old_generation = app->generation;
  const struct {
    const char* what;
    std::uint64_t generation;
    std::uint64_t id;
    LinkPreview preview;
    std::string title;  // of card `id` afterwards
    bool has_file;
  } cases[] = {
      {"another board's answer", old_generation + 1, 1, {"Theirs", thumbnail}, "", false},
      {"title and picture", old_generation, 1, {"Theirs", thumbnail}, "Theirs", true},
      {"the user's title stays", old_generation, 2, {"Theirs", thumbnail}, "Mine", true},
      {"a stored picture stays", old_generation, 3, {"Theirs", thumbnail}, "Theirs", true},
      {"a deleted card", old_generation, 99, {"Theirs", thumbnail}, "", false},
  };
  // The cases share one board and their order matters: the first must leave card 1 untouched for
  // the second to fill it.
  for (const auto& c : cases) {
    // Cleared each time, so that a change made by an earlier case cannot pass for one made by this
    // case.
    app->dirty_since.reset();
    app->preview_tx.send({c.generation, c.id, c.preview});
    take_link_previews(*app);
    const Item* item = find(c.id);
    if (c.id == 99) {
      EXPECT_EQ(item, nullptr);
      EXPECT_FALSE(app->dirty_since) << c.what;
      continue;
    }
    ASSERT_NE(item, nullptr) << c.what;
    EXPECT_EQ(item->kind.get<Kind::Link>()->title, c.title) << c.what;
    EXPECT_EQ(!item->file.empty(), c.has_file) << c.what;
    // An answer of the right generation changes something on each of these cards: card 2 keeps its
    // title but gains a picture, card 3 keeps its picture but gains a title.
    EXPECT_EQ(app->dirty_since.has_value(), c.generation == old_generation) << c.what;
  }
  EXPECT_EQ(find(3)->file, "kept.jpg");
  EXPECT_TRUE(app->editing.undo.empty());  // previews are no step of the user's
  const auto stored = picture_path(app->store.path, find(1)->file);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(std::filesystem::exists(*stored));
}

TEST_F(Answers, DownloadsCountDownNeverBelowZero) {
  PictureDownload page;
  page.outcome = PictureDownload::Outcome::NoPicture;
  app->sources.downloads_pending = 1;
  EXPECT_NE(status_line_text(*app).find("Downloading picture…"), std::string::npos);
  // Two answers arrive for one pending download, so the count must stop at 0 on the second instead
  // of going below it.
  for (int i = 0; i < 2; ++i)
    app->download_tx.send({"https://example.com/", app->generation, Vec2{100, 100}, page});
  take_picture_downloads(*app, canvas);
  EXPECT_EQ(app->sources.downloads_pending, 0u);
  // An address that turns out to hold no picture still adds an item, one for each answer.
  EXPECT_EQ(app->board.items.size(), 2u);
  EXPECT_EQ(status_line_text(*app).find("Downloading picture…"), std::string::npos);
}

TEST_F(Answers, DroppedTextLandsByKind) {
  add_dropped_addresses(*app, canvas, {600, 400},
                        {"just words", "file:///etc/passwd", "https://youtu.be/dQw4w9WgXcQ"});
  // The plain words and the file address add nothing, and the video link becomes a card without
  // starting a download.
  ASSERT_EQ(app->board.items.size(), 1u);
  EXPECT_EQ(app->board.items[0].kind.get<Kind::Link>()->url, "https://youtu.be/dQw4w9WgXcQ");
  EXPECT_EQ(app->sources.downloads_pending, 0u);
}

}  // namespace
}  // namespace qv
