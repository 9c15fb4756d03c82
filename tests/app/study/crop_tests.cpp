/*
 * Follows cropping from the mode switch to the stored result. toggle_crop_mode remembers the id of
 * the one picture being cropped, a drag then draws a box on the screen, and crop_from_box turns
 * that box into fractions of the whole picture, which whole_picture_rect has laid out around the
 * visible part. reset_crop goes the other way and grows a card back to its whole picture.
 * Throughout, the part that is visible must not move on the board, whether the card is turned,
 * mirrored or zoomed.
 */
#include "app/study/crop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/adding.h"
#include "app/shell/app.h"
#include "storage/geometry.h"
#include "support/pointer_script.h"
#include "support/test_app.h"

namespace qv {
namespace {

Item picture(std::uint64_t id, Vec2 pos = {100, 100}, Vec2 size = {200, 100}) {
  Item item = new_item(id);
  item.pos = pos;
  item.size = size;
  return item;
}

void expect_near(Vec2 a, Vec2 b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(ToggleCropMode, StartsOnlyOnOneMovablePicture) {
  struct Case {
    const char* name;
    void (*set)(App&);
  };
  const Case refused[] = {
      {"nothing selected", [](App&) {}},
      {"two pictures",
       [](App& a) {
         a.editing.selection = {1, 2};
       }},
      {"locked", [](App& a) { a.board.items[0].locked = true; }},
      {"pinned",
       [](App& a) {
         a.board.items[0].pinned = Rect4{0, 0, 50, 50};
       }},
      {"a note", [](App& a) { a.board.items[0].kind = Kind::Note{}; }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // Each case gets a new app with picture 1 ready to be cropped, then spoils one condition, so a
    // refusal can only come from that.
    testing::TestApp t;
    App& app = *t.app;
    app.board.items = {picture(1), picture(2, {400, 100})};
    app.editing.selection = {1};
    // This case is recognised by its text, as its own function does nothing. If it is renamed here
    // or there alone, picture 1 stays selected and crop mode starts.
    if (std::string(c.name) == "nothing selected") app.editing.selection.clear();
    c.set(app);
    toggle_crop_mode(app);
    EXPECT_FALSE(app.study.crop_mode);
    EXPECT_EQ(testing::hint_text(app), "Select one image to crop");
  }
  testing::TestApp t;
  App& app = *t.app;
  app.board.items = {picture(1)};
  app.editing.selection = {1};
  toggle_crop_mode(app);
  EXPECT_EQ(app.study.crop_mode, 1u);
  EXPECT_EQ(testing::hint_text(app),
            "Drag over the image to crop \u00b7 Enter/Esc when done \u00b7 Shift+X resets");
  toggle_crop_mode(app);
  EXPECT_FALSE(app.study.crop_mode);
  EXPECT_EQ(testing::hint_text(app), "Crop done");
}

// In every orientation a box dragged over an already cropped card keeps each picture point
// under the same screen point, and the whole picture where it was.
TEST(CropFromBox, KeepsThePictureInPlaceInEveryOrientation) {
  const Rect card{{100, 100}, {300, 200}};
  // The box lies inside the card, so no orientation clips it and it must come back unchanged.
  const Rect box{{130, 110}, {250, 190}};
  for (std::uint8_t rotation = 0; rotation < 4; ++rotation)
    for (bool flip : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "rotation " << int(rotation) << " flip " << flip);
      Item item = picture(1);
      item.rotation = rotation;
      item.flip_x = flip;
      // The four margins are not symmetrical (0.1 left, 0.3 right, 0.2 top, 0.1 bottom), so a
      // swapped axis or a missed mirroring shifts the result.
      item.crop = {0.1f, 0.2f, 0.7f, 0.9f};
      // With no turn or flip, the 200 × 100 card shows 0.6 by 0.7 of the picture, so the whole is
      // about 333 × 143 and starts near (66.7, 71.4).
      const Rect whole = whole_picture_rect(item, card);
      const auto change = crop_from_box(item, whole, box);
      ASSERT_TRUE(change);
      EXPECT_EQ(change->shown, box);
      Item cropped = item;
      cropped.crop = change->crop;
      // A turn or flip can reverse the box's corners in picture terms; the crop must still run
      // from low to high.
      EXPECT_LE(cropped.crop[0], cropped.crop[2]);
      EXPECT_LE(cropped.crop[1], cropped.crop[3]);
      const Rect whole_after = whole_picture_rect(cropped, box);
      expect_near(whole_after.min, whole.min, 0.01f);
      expect_near(whole_after.max, whole.max, 0.01f);
      // Three corners and the centre of the box must show the same picture point before and after
      // the crop.
      for (const Vec2 p : {box.min, box.max, Vec2{box.min.x, box.max.y}, Vec2{190, 150}})
        expect_near(screen_to_picture_uv(cropped, box, p), screen_to_picture_uv(item, card, p));
    }
}

TEST(CropFromBox, IsClippedToTheWholePicture) {
  Item item = picture(1);
  item.rotation = 1;
  item.flip_x = true;
  item.crop = {0.25f, 0.25f, 0.75f, 0.75f};
  const Rect card{{100, 100}, {300, 200}};
  // The card shows the middle half each way, so the whole is 400 × 200, from (0, 50) to (400,
  // 250).
  const Rect whole = whole_picture_rect(item, card);
  // A box over everything gives the whole picture back, and no more.
  const auto all = crop_from_box(item, whole, {{-1000, -1000}, {1000, 1000}});
  ASSERT_TRUE(all);
  // The first two values are the low corner and the last two the high corner, so the full picture
  // is 0, 0, 1, 1.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(all->crop[i], i < 2 ? 0.0f : 1.0f, 1e-5f);
  EXPECT_EQ(all->shown, whole);
  // Less than 4 points of overlap either way: no crop.
  EXPECT_FALSE(crop_from_box(item, whole, {{whole.max.x - 3, whole.min.y}, {whole.max.x + 50, whole.max.y}}));
}

// The drag itself, through the pointer: a click ends crop mode, a thin drag is dropped, a real one
// crops with one undo step and leaves crop mode on.
TEST(CropDrag, ClicksThinDragsAndBoxes) {
  testing::TestApp t;
  App& app = *t.app;
  testing::PointerScript pointer(app, t.clock);
  app.board.items = {picture(1, {0, 0}, {400, 200})};
  app.editing.selection = {1};
  toggle_crop_mode(app);
  pointer.drag({50, 50}, {{3, 50}});  // 3 × 50: not a click, too narrow
  EXPECT_EQ(app.study.crop_mode, 1u);
  EXPECT_TRUE(app.editing.undo.empty());

  // The second argument is a movement, not an end point. The box ends at (300, 150), which on a
  // 400 × 200 picture is 0.75 both ways, and it starts at 0.25.
  pointer.drag({100, 50}, {{200, 100}});
  EXPECT_EQ(app.study.crop_mode, 1u);
  EXPECT_EQ(app.editing.undo.size(), 1u);
  const Item& cropped = app.board.items[0];
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(cropped.crop[i], (Rect4{0.25f, 0.25f, 0.75f, 0.75f})[i], 1e-5f);
  expect_near(cropped.pos, {100, 50});
  expect_near(cropped.size, {200, 100});

  // The cropped card now starts at (100, 50), so this click misses it and still ends the mode.
  pointer.click({10, 10});
  EXPECT_FALSE(app.study.crop_mode);
  EXPECT_EQ(testing::hint_text(app), "Crop done");
}

TEST(CropDrag, APictureDeletedMeanwhileTakesNothing) {
  testing::TestApp t;
  App& app = *t.app;
  testing::PointerScript pointer(app, t.clock);
  app.board.items = {picture(1, {0, 0}, {400, 200})};
  app.study.crop_mode = 7;  // no such item
  pointer.drag({100, 50}, {{200, 100}});
  EXPECT_TRUE(app.editing.undo.empty());
  // The drag crosses picture 1, which must not be cropped in place of the missing one.
  EXPECT_EQ(app.board.items[0].crop, (Rect4{0, 0, 1, 1}));
}

TEST(ResetCrop, EveryCroppedSelectedPictureInOneStep) {
  testing::TestApp t;
  App& app = *t.app;
  // At zoom 1 screen and board lengths are equal; zoom 2 exposes a result left in screen units.
  app.board.view = {{0, 0}, 2.0f};
  Item a = picture(1, {100, 100}, {100, 50});
  a.crop = {0.5f, 0.0f, 1.0f, 0.5f};
  Item b = picture(2, {400, 100}, {60, 60});
  b.rotation = 1;
  b.crop = {0.0f, 0.0f, 0.5f, 1.0f};
  Item plain = picture(3, {700, 100});
  app.board.items = {a, b, plain};
  app.editing.selection = {1, 2, 3};
  reset_crop(app, {0, 0});
  EXPECT_EQ(app.editing.undo.size(), 1u);
  EXPECT_EQ(testing::hint_text(app), "Crop reset");
  for (const Item& item : app.board.items)
    EXPECT_EQ(item.crop, (Rect4{0, 0, 1, 1}));
  expect_near(app.board.items[0].pos, {0, 100});  // the visible right half stays put
  // Half of each side was visible, so 100 × 50 grows to 200 × 100, and the left edge moves from
  // 100 to 100 - 0.5 × 200 = 0.
  expect_near(app.board.items[0].size, {200, 100});
  expect_near(app.board.items[1].pos, {400, 100});  // turned: the left half shows on top
  // The quarter turn puts the picture's width on the vertical, so the halved width doubles the
  // height and leaves the 60 across alone.
  expect_near(app.board.items[1].size, {60, 120});
  EXPECT_EQ(app.board.items[2].pos, plain.pos);

  // Nothing cropped: nothing happens.
  reset_crop(app, {0, 0});
  EXPECT_EQ(app.editing.undo.size(), 1u);
}

// A pinned card takes its place from its pinned rect every frame: that rect grows with it.
TEST(ResetCrop, APinnedCardKeepsItsWholePicture) {
  testing::TestApp t;
  App& app = *t.app;
  Item item = picture(1);
  item.crop = {0.0f, 0.0f, 0.5f, 0.5f};
  // Here the four numbers are a position and a size, while those of a crop are two corners. Half
  // of each side is visible, so 100 × 50 becomes 200 × 100 at the same place.
  item.pinned = Rect4{20, 30, 100, 50};
  app.board.items = {item};
  app.editing.selection = {1};
  reset_crop(app, {5, 5});
  // Placing the card again shows that the new size lasts: it would shrink back if only the item
  // had grown and not its pinned rect.
  app.place_pinned_items();
  const Item& reset = app.board.items[0];
  ASSERT_TRUE(reset.pinned);
  EXPECT_EQ(*reset.pinned, (Rect4{20, 30, 200, 100}));
  expect_near(reset.size, {200, 100});
}

}  // namespace
}  // namespace qv
