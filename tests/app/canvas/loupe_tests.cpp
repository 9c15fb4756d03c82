/*
 * Checks the loupe from its geometry up to a painted frame. The outline is a polygon around the
 * pointer, and a picture is magnified about the pointer, clipped to that outline and given the uvs
 * of the part that remains. The painting tests put items on a board, mark chosen texture keys as
 * ready in FakeTextures, and then read back the recorded shapes and the texture requests.
 */
#include "app/canvas/loupe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/shell/app.h"
#include "app/study/study_views.h"
#include "storage/geometry.h"
#include "support/fake_textures.h"
#include "support/items.h"
#include "support/test_app.h"
#include "ui/recording_painter.h"

namespace qv {
namespace {

using namespace paint_record;
using testing::make_item;

TEST(Loupe, OutlineSourceSquareAndLabel) {
  const std::vector<Vec2> outline = loupe_outline({100, 200});
  // The 72 points lie 5 degrees apart on a radius of 120, starting at the right. Index 18 is a
  // quarter turn, which is straight down because y grows downwards.
  ASSERT_EQ(outline.size(), 72u);
  EXPECT_EQ(outline[0], (Vec2{220, 200}));
  EXPECT_NEAR(outline[18].x, 100.0f, 1e-3f);
  EXPECT_NEAR(outline[18].y, 320.0f, 1e-3f);
  // Half the source square is the radius divided by the zoom: 120 / 8 = 15.
  for (const auto& [zoom, half] : {std::pair{2.0f, 60.0f}, std::pair{8.0f, 15.0f}, std::pair{3.0f, 40.0f}})
    EXPECT_EQ(loupe_source_square({0, 0}, zoom), (Rect{{-half, -half}, {half, half}})) << zoom;
  EXPECT_EQ(loupe_label(3.0f), "3.0\u00d7");
  EXPECT_EQ(loupe_label(2.0f), "2.0\u00d7");
}

TEST(Loupe, APictureFillsOnlyItsPartOfTheDiscWithItsOwnUvs) {
  Item item = make_item(1, Kind::Image{});
  // Crop, rotation and flip are all set together, so the uvs come out right only if each of them
  // is taken into account.
  item.crop = {0.2f, 0.1f, 0.8f, 0.9f};
  item.rotation = 3;
  item.flip_x = true;
  const Vec2 p{500, 500};
  const std::vector<Vec2> outline = loupe_outline(p);
  // The picture's right edge lies 10 points right of the pointer: 20 once magnified twice.
  const Rect shown{{300, 300}, {510, 700}};
  const std::vector<MeshVertex> mesh = loupe_picture_mesh(item, shown, p, 2.0f, outline);
  ASSERT_GE(mesh.size(), 3u);
  // Edges move away from the pointer by the zoom: 500 + (510 - 500) × 2 = 520 and 500 + (300 -
  // 500) × 2 = 100.
  const Rect magnified{{100, 100}, {520, 900}};
  for (const MeshVertex& v : mesh) {
    EXPECT_LE(v.pos.x, 520.0f + 1e-3f);
    const Vec2 uv = screen_to_picture_uv(item, magnified, v.pos);
    EXPECT_NEAR(v.uv.x, uv.x, 1e-5f);
    EXPECT_NEAR(v.uv.y, uv.y, 1e-5f);
    EXPECT_EQ(v.color, WHITE);
  }
  // Wholly outside the disc, or a card without area: nothing.
  EXPECT_TRUE(loupe_picture_mesh(item, {{700, 700}, {800, 800}}, p, 2.0f, outline).empty());
  EXPECT_TRUE(loupe_picture_mesh(item, {{490, 490}, {490, 520}}, p, 2.0f, outline).empty());
}

struct LoupePaint : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  testing::FakeTextures textures;
  RecordingPainter painter;
};

TEST_F(LoupePaint, OnlyReadyPicturesPinnedOnesLastThenTheRingAndLabel) {
  Item pinned = make_item(1, Kind::Image{});
  pinned.file = "pinned.png";
  // A screen rect given as x, y, width and height, so it is centred on the pointer. The item is
  // first on the board but has to be painted last.
  pinned.pinned = Rect4{480, 480, 40, 40};
  Item loading = make_item(2, Kind::Image{}, {450, 450}, {100, 100});
  loading.file = "loading.png";
  Item plain = make_item(3, Kind::Image{}, {400, 400}, {200, 200});
  plain.file = "plain.png";
  Item note = make_item(4, Kind::Note{"n", 0}, {450, 450}, {100, 100});
  Item far = make_item(5, Kind::Image{}, {2000, 2000}, {100, 100});
  far.file = "far.png";
  app.board.items = {pinned, loading, plain, note, far};
  app.study.loupe_zoom = 4.0f;
  // Textures are looked up by a key made from the item's filter and its file. The loading picture
  // gets no ready key. The far one does, so its absence from the result can only come from its
  // position.
  textures.set_ready(filter_key(card_filter(app, pinned), "pinned.png"), 11);
  textures.set_ready(filter_key(card_filter(app, plain), "plain.png"), 33);
  textures.set_ready(filter_key(card_filter(app, far), "far.png"), 55);
  paint_loupe(app, painter, textures, {0, 0}, {500, 500});
  const auto meshes = painter.all<Mesh>();
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].texture, 33u);
  EXPECT_EQ(meshes[1].texture, 11u);
  // A convex outline of n corners splits into n - 2 triangles of three indices each.
  EXPECT_EQ(meshes[0].indices.size(), 3 * (meshes[0].vertices.size() - 2));
  // The loading picture was asked for at its magnified size; the far one not at all.
  bool asked_loading = false;
  for (const auto& request : textures.requests) {
    EXPECT_NE(request.file, "far.png");
    if (request.file == "loading.png") {
      asked_loading = true;
      // Its 100 points on the board times the zoom of 4.
      EXPECT_EQ(request.size, (Vec2{400, 400}));
    }
  }
  EXPECT_TRUE(asked_loading);
  const auto disc = painter.all<FillConvex>();
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_EQ(disc[0].color, PremulColor::opaque(30, 31, 34));
  const auto rings = painter.all<Polyline>();
  ASSERT_EQ(rings.size(), 2u);
  // The 72 outline points plus the first one again, which closes the ring.
  EXPECT_EQ(rings[0].points.size(), 73u);
  EXPECT_EQ(rings[1].color, ACCENT);
  EXPECT_EQ(painter.texts(), (std::vector<std::string>{"4.0\u00d7"}));
}

TEST_F(LoupePaint, WhileItsVariantLoadsTheCanvasCardServes) {
  Item item = make_item(1, Kind::Image{}, {450, 450}, {100, 100});
  item.file = "a.png";
  app.board.items = {item};
  // The key belongs to item id 1 and names the texture its canvas card last showed. The loupe's
  // own key is not ready here, so this one has to serve or the disc would stay empty.
  app.pictures.last_shown_keys[1] = "a.png@small";
  textures.set_ready("a.png@small", 9);
  paint_loupe(app, painter, textures, {0, 0}, {500, 500});
  const auto meshes = painter.all<Mesh>();
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].texture, 9u);
}

}  // namespace
}  // namespace qv
