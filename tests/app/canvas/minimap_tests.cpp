/*
 * Checks the small map of the board, from its plain numbers up to whole toolkit frames. The
 * geometry comes first: the board extent, scale, size and view, or nothing when no map is needed.
 * Item rectangles, painting and pointer handling build on these numbers, and what the pointer did
 * becomes a result that is then applied to the app, moving the camera or holding the extent during
 * a drag. The last tests run real frames and count how often the kept patches are drawn again.
 */
#include "app/canvas/minimap.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/canvas/paint_order.h"
#include "app/editing/commands.h"
#include "app/editing/moving.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "codec/picture.h"
#include "storage/store.h"
#include "support/imgui_frame.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;
using testing::make_item;

const Vec2 kCanvas{1000, 800};

// A picture of 100 × 100 unless told otherwise, which keeps the bounds easy to work out by hand.
Item at(std::uint64_t id, Vec2 pos, Vec2 size = {100, 100}) {
  return make_item(id, Kind::Image{}, pos, size);
}

TEST(MinimapGeometry, HiddenWhileEverythingFitsOrNothingIsUnpinned) {
  const View view{{0, 0}, 1.0f};
  // An empty board needs no map, and neither does one with a single pinned item: it sticks to the
  // screen, so its board position far outside the view does not count.
  EXPECT_FALSE(minimap_geometry({}, view, kCanvas, std::nullopt));
  Item pinned = at(1, {5000, 5000});
  pinned.pinned = Rect4{0, 0, 10, 10};
  EXPECT_FALSE(minimap_geometry({pinned}, view, kCanvas, std::nullopt));
  // Bounds included: an item on the canvas's edge is in view.
  EXPECT_FALSE(minimap_geometry({at(2, {0, 0}), at(3, {900, 700})}, view, kCanvas, std::nullopt));
  // Zoomed in until one item leaves the view.
  const auto g =
      minimap_geometry({at(2, {0, 0}), at(3, {900, 700})}, View{{0, 0}, 1.1f}, kCanvas, std::nullopt);
  // At zoom 1 the second item ends exactly at the canvas's corner (1000, 800). At zoom 1.1 the
  // canvas shows about 909 × 727 board points, so the same item sticks out and the map appears.
  ASSERT_TRUE(g);
  EXPECT_EQ(g->view.min, (Vec2{0, 0}));
  EXPECT_NEAR(g->view.max.x, 1000.0f / 1.1f, 1e-3f);
  // Held by a drag, the extent stays and the hide test is skipped.
  const Rect held{{-10, -10}, {90, 40}};
  // This item is in view, which would hide the map without the held extent. The scale is the
  // smaller of 200 / 100 and 140 / 50, so 2, and the map becomes 200 × 100.
  const auto kept = minimap_geometry({at(2, {0, 0})}, view, kCanvas, held);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->world, held);
  EXPECT_EQ(kept->scale, 2.0f);
  EXPECT_EQ(kept->size, (Vec2{200, 100}));
}

TEST(MinimapGeometry, WideAndTallBoardsFitTwoHundredByOneHundredForty) {
  const View view{{0, 0}, 1.0f};
  // Content and view together span 0..10000 × 0..800, grown by 3 % of 10000 on every side.
  const auto wide = minimap_geometry({at(1, {9900, 0})}, view, kCanvas, std::nullopt);
  ASSERT_TRUE(wide);
  // The margin is 300, so the world is 10600 × 1400. Its width decides the scale, 200 / 10600, and
  // the map is about 26 points high.
  EXPECT_EQ(wide->world, (Rect{{-300, -300}, {10300, 1100}}));
  EXPECT_FLOAT_EQ(wide->size.x, 200.0f);
  EXPECT_LT(wide->size.y, 140.0f);
  const auto tall = minimap_geometry({at(1, {0, 20000})}, view, kCanvas, std::nullopt);
  // Now the height is the long side, so the limit of 140 decides the scale and the width falls
  // well below 200.
  ASSERT_TRUE(tall);
  EXPECT_FLOAT_EQ(tall->size.y, 140.0f);
  EXPECT_LT(tall->size.x, 200.0f);
  // The map sits in the bottom-right corner, 14 points in from the right edge and 34 up from the
  // bottom.
  EXPECT_EQ(minimap_origin(Rect{{0, 0}, kCanvas}, tall->size), (kCanvas - tall->size - Vec2{14, 34}));
}

TEST(MinimapRects, ATinyItemIsTwoByTwoAndTheViewportStaysOnTheMap) {
  // At scale 0.1 this item would be 0.1 points wide. It is grown to 2 around its centre, 100 +
  // 10.5 × 0.1 = 101.05, so it can be seen without being shifted.
  const Rect tiny = minimap_item_rect(at(1, {10, 10}, {1, 1}), {100, 100}, {0, 0}, 0.1f);
  EXPECT_FLOAT_EQ(tiny.width(), 2.0f);
  EXPECT_FLOAT_EQ(tiny.height(), 2.0f);
  EXPECT_NEAR(tiny.center().x, 101.05f, 1e-4f);
  // A larger item is just scaled and moved: (10, 20) × 0.5 + 100 gives (105, 110), and 100 × 50
  // becomes 50 × 25.
  const Rect card = minimap_item_rect(at(1, {10, 20}, {100, 50}), {100, 100}, {0, 0}, 0.5f);
  EXPECT_EQ(card, (Rect{{105, 110}, {155, 135}}));
  // Without the cut the view would span (-40, 35) to (160, 260) on screen. The map covers 10..210
  // × 10..110, so the left and bottom sides stop at its edges.
  MinimapGeometry g{{{0, 0}, {400, 200}}, 0.5f, {200, 100}, {{-100, 50}, {300, 500}}};
  EXPECT_EQ(minimap_viewport_rect(g, {10, 10}), (Rect{{10, 35}, {160, 110}}));
}

TEST(MinimapPointer, ClicksGlideDragsJumpThenPan) {
  const MinimapGeometry g{{{0, 0}, {400, 200}}, 0.5f, {200, 100}, {{0, 0}, {100, 100}}};
  const Vec2 m{10, 10};  // the viewport is 10..60 × 10..60 on screen
  // What the pointer did, at a place (none when unknown) and with a movement.
  const auto result = [&](bool MinimapPointer::*what, std::optional<Vec2> pointer_at, Vec2 moved = {}) {
    // The pointer starts with nothing set, so the result comes from the one flag under test.
    MinimapPointer p;
    p.*what = true;
    p.at = pointer_at;
    p.moved = moved;
    return minimap_pointer_result(g, m, p);
  };
  const MinimapResult click = result(&MinimapPointer::clicked, Vec2{110, 60});
  ASSERT_TRUE(std::holds_alternative<MinimapGlideTo>(click.action));
  // The pointer is (100, 50) into the map; divided by the scale 0.5 that is the board point (200,
  // 100).
  EXPECT_EQ(std::get<MinimapGlideTo>(click.action).point, (Vec2{200, 100}));
  // Hovering is reported even when the pointer's place is unknown.
  EXPECT_TRUE(result(&MinimapPointer::hovered, std::nullopt).hovered);
  // A drag grabbing the viewport only starts; one elsewhere jumps there first.
  const MinimapResult grab = result(&MinimapPointer::drag_started, Vec2{30, 30});
  EXPECT_TRUE(grab.drag_started);
  // (30, 30) lies inside the viewport, so the start carries no action. Centring on it would make
  // the view jump under a pointer that has just taken hold of it.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(grab.action));
  const MinimapResult jump = result(&MinimapPointer::drag_started, Vec2{110, 60});
  ASSERT_TRUE(std::holds_alternative<MinimapJumpTo>(jump.action));
  EXPECT_EQ(std::get<MinimapJumpTo>(jump.action).point, (Vec2{200, 100}));
  const MinimapResult pan = result(&MinimapPointer::dragging, Vec2{110, 60}, {3, -2});
  ASSERT_TRUE(std::holds_alternative<MinimapPanBy>(pan.action));
  // A movement on the map is divided by the scale to get board points: (3, -2) / 0.5 = (6, -4).
  EXPECT_EQ(std::get<MinimapPanBy>(pan.action).delta, (Vec2{6, -4}));
  // A drag that is held still gives no action, so it leaves the camera alone.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(result(&MinimapPointer::dragging, Vec2{1, 1}).action));
  EXPECT_TRUE(result(&MinimapPointer::drag_stopped, std::nullopt).drag_stopped);
}

// An app with a made-up map: 4000 × 2000 board points at scale 0.05 give 200 × 100. The test app
// must stay declared before the reference into it, since members are built in that order.
struct Minimap : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  const Rect canvas{{0, 0}, kCanvas};
  const MinimapGeometry g{{{0, 0}, {4000, 2000}}, 0.05f, {200, 100}, {{0, 0}, {1000, 800}}};
};

TEST_F(Minimap, ActionsMoveTheCameraAndADragHoldsTheExtent) {
  app.board.view = View{{0, 0}, 2.0f};
  app.animations = false;
  // Centring puts the board point in the middle of the canvas: the offset is the centre minus
  // point × zoom, so 500 − 1000 × 2 and 400 − 500 × 2. With animations off the camera is there at
  // once. The flags after the action are drag started, drag stopped and hovered.
  apply_minimap_result(app, canvas, g, {MinimapGlideTo{{1000, 500}}, false, false, true});
  EXPECT_EQ(app.board.view.offset, (Vec2{500 - 2000, 400 - 1000}));
  EXPECT_EQ(app.cursor, Cursor::Grab);
  EXPECT_TRUE(app.dirty_since);
  // With animations a click glides; a drag never does.
  app.animations = true;
  apply_minimap_result(app, canvas, g, {MinimapGlideTo{{0, 0}}, false, false, false});
  EXPECT_TRUE(app.canvas_state.motion.glide);
  // The jump has to end the glide begun just above, which would otherwise carry the camera away
  // from the dragged place. The drag start also holds the extent, so the map does not rescale
  // while the camera moves.
  apply_minimap_result(app, canvas, g, {MinimapJumpTo{{0, 0}}, true, false, false});
  EXPECT_FALSE(app.canvas_state.motion.glide);
  EXPECT_EQ(app.board.view.offset, (Vec2{500, 400}));
  EXPECT_EQ(app.canvas_state.minimap_world, g.world);
  // The camera's offset goes against the pan, multiplied by the zoom: 500 − 10 × 2 = 480 and 400 +
  // 5 × 2 = 410.
  apply_minimap_result(app, canvas, g, {MinimapPanBy{{10, -5}}, false, false, false});
  EXPECT_EQ(app.board.view.offset, (Vec2{480, 410}));
  apply_minimap_result(app, canvas, g, {std::monostate{}, false, true, false});
  EXPECT_FALSE(app.canvas_state.minimap_world);
  EXPECT_EQ(app.board.view.zoom, 2.0f);
}

TEST_F(Minimap, PaintsEachKindItsWayAndTheViewport) {
  // Items for the different ways of painting. The lookup below gives a texture to item 1 alone.
  // The palette without colours tests the grey it falls back to, and the drawing adds no fill,
  // outline or mesh to the counts.
  std::vector<Item> items{at(1, {0, 0}),
                          at(2, {100, 0}),
                          make_item(3, Kind::Palette{{{9, 8, 7}}}),
                          make_item(4, Kind::Palette{}),
                          make_item(5, Kind::Note{"n", 2}),
                          make_item(6, Kind::Frame{"f"}),
                          make_item(7, Kind::Placeholder{}),
                          make_item(8, Kind::Drawing{}),
                          make_item(9, Kind::File{"/x/y.pdf", false})};
  RecordingPainter painter;
  const auto textures = [](const Item& item) -> std::optional<std::uint64_t> {
    if (item.id == 1) return 77;
    return std::nullopt;
  };
  paint_minimap(painter, g, {0, 0}, items, items_in_paint_order(items), textures);
  // A picture with a texture becomes a mesh; item 2, without one, shows up among the fills as
  // plain grey.
  const auto meshes = painter.all<Mesh>();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].texture, 77u);
  const auto fills = painter.all<FillRect>();
  // Backdrop, no texture, two palettes, the note, the file card, the viewport.
  ASSERT_EQ(fills.size(), 7u);
  EXPECT_EQ(fills[0].color, (PremulColor{0, 0, 0, 190}));
  EXPECT_EQ(fills[1].color, PremulColor::opaque(95, 95, 95));
  EXPECT_EQ(fills[2].color, PremulColor::opaque(9, 8, 7));
  EXPECT_EQ(fills[3].color, PremulColor::opaque(120, 120, 120));
  EXPECT_EQ(fills[6].color, (PremulColor{11, 19, 31, 31}));
  // The viewport is the last fill, over the items: 1000 × 800 at scale 0.05 is 50 × 40. Its low
  // alpha of 31 lets them show through.
  EXPECT_EQ(fills[6].rect, (Rect{{0, 0}, {50, 40}}));
  const auto outlines = painter.all<StrokeRect>();
  ASSERT_EQ(outlines.size(), 3u);  // the frame comes first in paint order
  EXPECT_EQ(outlines[0].color, PremulColor::opaque(110, 110, 110));
  EXPECT_EQ(outlines[1].color, PremulColor::opaque(130, 130, 130));
  EXPECT_EQ(outlines[2].width, 1.5f);
}

// Patches go to the painter in runs; whatever else a patch draws keeps its place among them,
// past the length of one run too.
TEST_F(Minimap, PatchesKeepThePaintOrderAroundPicturesAndOutlines) {
  // A long row of plain pictures, followed by items that break it: a textured picture, one more
  // plain one, an outline and a note. The placeholder is pinned, so it is painted after the note
  // although it stands before it in the list.
  std::vector<Item> items;
  for (std::uint64_t id = 1; id <= 300; ++id)
    items.push_back(at(id, {static_cast<float>(id) * 10, 0}));
  items.push_back(at(301, {0, 500}));
  items.push_back(at(302, {50, 500}));
  items.push_back(make_item(303, Kind::Placeholder{}));
  items.back().pinned = Rect4{0, 0, 10, 10};
  items.push_back(make_item(304, Kind::Note{"n", 0}));
  const auto textures = [](const Item& item) -> std::optional<std::uint64_t> {
    if (item.id == 301) return 5;
    return std::nullopt;
  };
  RecordingPainter painter;
  paint_minimap(painter, g, {0, 0}, items, items_in_paint_order(items), textures);
  // One letter for a record keeps the order across record types, which separate lists of fills,
  // outlines and meshes would lose.
  std::string kinds;  // f fill, s stroke, m mesh, and the clip
  std::vector<float> fill_x;
  for (const PaintRecord& record : painter.records) {
    if (const auto* fill = std::get_if<FillRect>(&record)) {
      kinds += 'f';
      fill_x.push_back(fill->rect.center().x);
    } else if (std::holds_alternative<StrokeRect>(record)) {
      kinds += 's';
    } else if (std::holds_alternative<Mesh>(record)) {
      kinds += 'm';
    } else {
      kinds += 'c';
    }
  }
  // Clip, backdrop, 300 pictures, the textured one, one more, the note, the pinned slot, the
  // viewport.
  EXPECT_EQ(kinds, "cf" + std::string(300, 'f') + "mff" + "s" + "fsc");
  // The fills are the backdrop, 300 pictures, item 302, the note and the viewport: 304. The
  // backdrop has index 0, so picture i stands at index i.
  ASSERT_EQ(fill_x.size(), 304u);
  for (std::size_t i = 1; i <= 300; ++i)
    EXPECT_FLOAT_EQ(fill_x[i], (static_cast<float>(i) * 10 + 50) * 0.05f) << i;
  // Item 302 has its centre at 50 + 50 = 100. The textured picture before it is a mesh and takes
  // no index among the fills.
  EXPECT_FLOAT_EQ(fill_x[301], 100 * 0.05f);
}

// The map reads the textures the canvas showed without keeping them for the budget.
TEST_F(Minimap, HeadlessFramesShowTheMapAndAClickGlides) {
  testing::HeadlessImGui ui;
  app.animations = false;
  app.board.items = {at(1, {0, 0}), at(2, {3000, 2000})};
  app.board.view = View{{0, 0}, 1.0f};
  const auto frame = [&](Vec2 pointer, bool down) {
    // The pointer is set before the frame begins, because the toolkit takes its input in at the
    // start of a frame.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(pointer.x, pointer.y);
    io.MouseDown[0] = down;
    ui.frame([&] { minimap_step(app, canvas); });
  };
  // With the pointer away from the map, this frame just creates the window that is looked up next.
  frame({-1, -1}, false);
  ImGuiWindow* window = ImGui::FindWindowByName("quiverlen-minimap");
  ASSERT_NE(window, nullptr);
  // Worked out before the click, since the view is part of the extent and the click moves it.
  const auto geometry = minimap_geometry(app.board.items, app.board.view, kCanvas, std::nullopt);
  ASSERT_TRUE(geometry);
  const Vec2 m = minimap_origin(canvas, geometry->size);
  // A click near the map's bottom-right corner centres the camera on that board point.
  const Vec2 p = m + geometry->size - Vec2{5, 5};
  // Hover, press and release get a frame each: the toolkit must see the button down in one frame
  // and up in a later one to count a click.
  frame(p, false);
  frame(p, true);
  frame(p, false);
  // The toolkit puts windows on whole points: within one point of the map.
  const Vec2 target = geometry->world.min + (p - m) / geometry->scale;
  // The map shows 3286 board points across 200, so one point of window rounding is worth about
  // 16.4 board points. At zoom 1 the offset is the canvas's centre minus the target.
  EXPECT_NEAR(app.board.view.offset.x, 500 - target.x, 1.0f / geometry->scale);
  EXPECT_NEAR(app.board.view.offset.y, 400 - target.y, 1.0f / geometry->scale);
  EXPECT_FALSE(app.canvas_state.minimap_world);
  // Turned off in the settings: no map, and no drag held.
  app.minimap = false;
  // This stands for a drag under way when the map is turned off. The extent must be let go
  // although no map is shown, or it would still be held when the map comes back.
  app.canvas_state.minimap_world = Rect{};
  frame({-1, -1}, false);
  EXPECT_FALSE(app.canvas_state.minimap_world);
}

// The map keeps its patches between frames: every change of what they show draws them anew,
// and a still frame draws nothing anew.
TEST_F(Minimap, EveryChangeOfTheBoardDrawsTheMapAnew) {
  testing::HeadlessImGui ui;
  Vec2 window{1280, 800};
  const auto frame = [&] {
    FrameInput input;
    // The size is captured by reference and read anew in each frame, which lets a case resize the
    // window between two of them.
    input.now = t.clock.time;
    input.window_size = window;
    ui.frame([&] { app.update(input); });
  };
  const Rect board_canvas{{0, 0}, window};
  app.canvas_state.help_open = false;
  app.board.items = {at(1, {0, 0}), at(2, {5000, 3000}), make_item(3, Kind::Note{"n", 0}, {300, 300}),
                     make_item(4, Kind::Placeholder{}, {600, 300})};
  app.board.items[3].pinned = Rect4{900, 100, 50, 50};
  // Ids 1 to 4 are taken, so the note added by the first case must not start below 5.
  app.board.next_id = 5;
  const std::string key = "shown-key";
  const std::filesystem::path watched = t.dir / "watched";
  const std::filesystem::path other = t.dir / "other";
  {
    // The board for the last case is saved ahead of time with other items, and unlocked so that
    // the app can open it.
    auto store = open_board_folder(other);
    ASSERT_TRUE(store.ok());
    Board board;
    board.items = {at(1, {0, 0}), at(2, {-4000, 100})};
    ASSERT_TRUE(save_board(*store, board).ok());
    unlock_board(*store);
  }
  // The cases run in this order on one board and build on each other: the undo takes back the drag
  // and the redo repeats it, and the texture goes to item 2 because item 1 has been deleted by
  // then.
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a note added",
       [&] {
         app.add_note(board_canvas.min, {200, 600});
       }},
      {"items moved by a drag",
       [&] {
         start_move(app, 1, false);
         advance_move(app, std::get<DragMove>(app.editing.drag), board_canvas, {40, 0}, false);
         app.editing.drag = DragNone{};
       }},
      {"undone", [&] { undo_edit(app); }},
      {"redone", [&] { redo_edit(app); }},
      {"a note's colour",
       [&] {
         app.editing.selection = {3};
         cycle_note_color(app);
       }},
      {"deleted",
       [&] {
         app.editing.selection = {1};
         delete_selection(app);
       }},
      {"a pinned item left where the camera moved",
       [&] {
         // Item 4 keeps its place on the screen, so a moved camera changes where it stands on the
         // board and therefore on the map.
         app.board.view.offset = {-30, -20};
       }},
      {"a picture's texture shown",
       [&] {
         // A texture is reached in two steps, from item to key and from key to texture, so both
         // are set. The next case removes the texture and leaves the key, and the map must notice
         // that as well.
         app.pictures.last_shown_keys[2] = key;
         app.pictures.textures.set(
             key, upload_texture(app.pictures.uploader, make_picture(4, 4, 1, 2, 3, 255), false, key));
       }},
      {"that texture gone", [&] { app.pictures.textures.erase(key); }},
      {"the window resized",
       [&] {
         window = {1100, 700};
       }},
      {"a watched folder's picture",
       [&] {
         app.board.watch = WatchFolder{watched, {}, {}, {}, {}};
         ImportedFile file;
         file.outcome = ImportedFile::Outcome::Stored;
         file.file = "0000000000000001.png";
         file.width = 40;
         file.height = 30;
         app.take_watched_pictures(WatchedNames{watched, {"a.png"}, false}, {file});
       }},
      {"another board opened", [&] { ASSERT_TRUE(app.switch_board(other)); }},
  };
  frame();
  // A reference, so that the count read after a frame is the current one; a copy would stay at its
  // first value.
  const MinimapKeep& keep = app.canvas_state.minimap_keep;
  ASSERT_NE(ImGui::FindWindowByName("quiverlen-minimap"), nullptr);
  for (const auto& c : cases) {
    // This frame lets the previous case's change settle before the count is read. The next one
    // changes nothing and must leave the count alone, and the one after the change must raise it,
    // by no matter how much.
    frame();
    const std::uint64_t before = keep.patch_drawings;
    frame();
    EXPECT_EQ(keep.patch_drawings, before) << "a still frame before: " << c.name;
    c.change();
    frame();
    EXPECT_GT(keep.patch_drawings, before) << c.name;
  }
}

}  // namespace
}  // namespace qv
