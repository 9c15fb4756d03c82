/*
 * Checks the AppTextures adapter, which answers texture lookups from the app's cache by picture
 * name, filter and drawn size. The tests put states straight into that cache, so no file is
 * decoded, and then compare the view, key or error that comes back.
 */
#include "app/pictures/texture_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell/app.h"
#include "support/test_app.h"

namespace qv {
namespace {

struct AppTexturesTest : ::testing::Test {
  testing::TestApp t;
  App& app = *t.app;
  AppTextures textures{app};

  // Stores a finished 640 × 480 texture under the exact cache key, suffixes included.
  void ready(const std::string& key, std::uint64_t id) {
    app.pictures.textures.set(key, std::make_shared<const GpuTexture>(t.host.uploader, id, 640, 480, true));
  }
};

TEST_F(AppTexturesTest, SmallItemsGetTheSmallVariantAndItsKey) {
  ready("a.png@small", 7);
  ready("a.png", 8);
  // The longer side decides: 255.9 still takes the small variant, 256 takes the full one.
  EXPECT_EQ(textures.texture_for("a.png", Filter{}, {100, 255.9f}), TextureLookup(TextureView{7, 640, 480}));
  EXPECT_EQ(textures.key_for("a.png", Filter{}, {100, 255.9f}), "a.png@small");
  EXPECT_EQ(textures.texture_for("a.png", Filter{}, {256, 10}), TextureLookup(TextureView{8, 640, 480}));
  EXPECT_EQ(textures.key_for("a.png", Filter::Gray{}, {256, 10}), "a.png#gray");
}

TEST_F(AppTexturesTest, LoadingAndFailedStatesPassThrough) {
  app.pictures.textures.set("b.png", TextureLoading{});
  app.pictures.textures.set("c.png", std::string("c.png: not a picture"));
  EXPECT_TRUE(std::holds_alternative<TextureLoading>(textures.texture_for("b.png", Filter{}, {300, 300})));
  EXPECT_EQ(textures.texture_for("c.png", Filter{}, {300, 300}),
            TextureLookup(std::string("c.png: not a picture")));
}

TEST_F(AppTexturesTest, ReadyLooksUpWithoutStartingADecodeAndKeepsTheTextureDrawn) {
  EXPECT_FALSE(textures.ready("never.png"));
  // A null entry proves the question left no loading state behind.
  EXPECT_EQ(app.pictures.textures.find("never.png"), nullptr);
  app.pictures.textures.set("b.png", TextureLoading{});
  EXPECT_FALSE(textures.ready("b.png"));

  ready("a.png", 3);
  // The lookup below marks the texture as drawn in frame 5, which is what protects it from trim.
  app.pictures.frame_number = 5;
  EXPECT_EQ(textures.ready("a.png"), (TextureView{3, 640, 480}));
  // Over any budget, a texture drawn in this frame stays.
  EXPECT_EQ(app.pictures.textures.trim(0, 5), 0u);
  EXPECT_NE(app.pictures.textures.find("a.png"), nullptr);
}

TEST_F(AppTexturesTest, StillPicturesHaveNoAnimatedFrame) {
  EXPECT_FALSE(textures.animated_frame("a.png"));
}

}  // namespace
}  // namespace qv
