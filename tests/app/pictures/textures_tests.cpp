#include "app/pictures/textures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "app/pictures/anim.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "codec/transform.h"
#include "support/env.h"
#include "support/fake_host.h"
#include "support/imgui_frame.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace qv {
namespace {

using testing::write_file;

struct Textures : ::testing::Test, testing::TestApp {
  void add_picture(const std::string& name, std::uint32_t w, std::uint32_t h) {
    write_file(dir / "board" / "images" / name, *encode_png(testing::noise(w, h, 7)));
  }
  // Takes results until the variant is no longer loading.
  const TextureState& settle(const std::string& file, const Filter& filter = Filter{},
                             TextureSize size = TextureSize::Full) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::holds_alternative<TextureLoading>(app->texture_for(file, filter, size)) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      app->take_texture_results();
    }
    return app->texture_for(file, filter, size);
  }
};

TEST_F(Textures, FirstRequestDecodesOnAWorkerAndUploadsWithMipmaps) {
  add_picture("a.png", 300, 200);
  EXPECT_TRUE(std::holds_alternative<TextureLoading>(app->texture_for("a.png", Filter{})));
  const Texture* texture = ready_texture(settle("a.png"));
  ASSERT_TRUE(texture && *texture);
  EXPECT_EQ((*texture)->width(), 300u);
  const auto& upload = host.uploader->live.at((*texture)->id());
  EXPECT_EQ(upload.name, "a.png");
  EXPECT_TRUE(upload.mipmaps);
  EXPECT_EQ(upload.levels, 0u) << "the GPU makes a full-size picture's levels";
  EXPECT_EQ(app->pictures.pixels.at("a.png").width, 300u);  // the picking copy of a plain decode
  // The worker asks once its result is sent, perhaps just after the frame took it.
  for (int i = 0; i < 2000 && host.repaint->requests.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(host.repaint->requests.load(), 1);  // the worker woke the window
  // and no frame ran before: at once
  EXPECT_EQ(host.repaint->last_delay.load(), 0.0);

  // The gray variant is a job of its own and makes no picking copy.
  app->pictures.pixels.clear();
  EXPECT_TRUE(ready_texture(settle("a.png", Filter::Gray{})));
  EXPECT_TRUE(app->pictures.pixels.empty());
  EXPECT_NE(app->pictures.textures.find("a.png#gray"), nullptr);

  // The small variant has its own key.
  const Texture* small = ready_texture(settle("a.png", Filter{}, TextureSize::Small));
  ASSERT_TRUE(small && *small);
  EXPECT_EQ(host.uploader->live.at((*small)->id()).levels, 8u)
      << "150 × 100 down to 1 × 1, made by the worker";
  EXPECT_NE(app->pictures.textures.find(std::string("a.png") + std::string(SMALL_TEXTURE_SUFFIX)), nullptr);
  EXPECT_TRUE(app->pictures.average_colors.contains("a.png")) << "kept for items drawn as one rect";
}

// A GPU that takes `cost` seconds of the App's clock for each upload.
class SlowUploader : public TextureUploader {
 public:
  SlowUploader(testing::FakeClock& clock, double cost) : clock_(clock), cost_(cost) {}
  std::uint64_t upload(const Picture&, bool, const std::string&) override {
    clock_.time += cost_;
    return ++uploads;
  }
  void release(std::uint64_t) override {}
  std::size_t uploads = 0;

 private:
  testing::FakeClock& clock_;
  double cost_;
};

std::string waiting_key(std::size_t i) {
  return "p" + std::to_string(i) + ".png";
}

TEST_F(Textures, AFrameUploadsABoundedShareAndLaterFramesTheRest) {
  const struct {
    double cost;
    double share;  // as the frame before leaves it: the time its other work took, 4 to 32 ms
    std::size_t queued;
    std::size_t per_frame;
  } cases[] = {
      {0.0015, LEAST_UPLOAD_TIME, 40, 3},  // 1.5, 3 and 4.5 ms: the upload that passes 4 ms is the last
      {0.0015, 0.010, 40, 7},              // after a slow frame, up to 10.5 ms
      {0.0, LEAST_UPLOAD_TIME, 300, 256},  // a clock that does not move: the count holds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cost << " s an upload, " << c.share << " s a frame");
    app->pictures.textures.clear();
    app->pictures.upload_time = c.share;
    auto uploader = std::make_shared<SlowUploader>(clock, c.cost);
    app->pictures.uploader = uploader;
    for (std::size_t i = 0; i < c.queued; ++i)
      app->texture_tx.send(TextureResult{waiting_key(i), waiting_key(i), app->generation,
                                         DecodedTexture{make_picture(4, 4), {}, {}}});
    const int repaints = host.repaint->requests.load();
    app->take_texture_results();
    EXPECT_EQ(uploader->uploads, c.per_frame);
    EXPECT_EQ(app->pictures.textures.find(waiting_key(c.per_frame)), nullptr);
    EXPECT_GT(host.repaint->requests.load(), repaints) << "the frame asks for the next one";
    EXPECT_EQ(host.repaint->last_delay.load(), 0.0);

    std::size_t frames = 1;
    for (std::size_t before = uploader->uploads; uploader->uploads < c.queued && frames < c.queued;
         before = uploader->uploads, ++frames) {
      app->take_texture_results();
      EXPECT_LE(uploader->uploads - before, c.per_frame);
    }
    EXPECT_EQ(frames, (c.queued + c.per_frame - 1) / c.per_frame);
    for (std::size_t i = 0; i < c.queued; ++i)
      ASSERT_NE(app->pictures.textures.find(waiting_key(i)), nullptr) << i;
    EXPECT_TRUE(ready_texture(*app->pictures.textures.find(waiting_key(c.queued - 1))));
  }
}

TEST_F(Textures, TheRestOfACutShortFrameWaitsForTheNextPictureFrame) {
  app->pictures.uploader = std::make_shared<SlowUploader>(clock, 0.003);
  const struct {
    const char* name;
    double started;  // the frame's start from now, on the steady clock: later is just now, however slow
    double delay;
  } cases[] = {
      {"a frame that began just now", 60.0, PICTURE_FRAME_INTERVAL},
      {"a frame long ago", -60.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->pictures.textures.clear();
    app->pictures.upload_time = LEAST_UPLOAD_TIME;
    for (std::size_t i = 0; i < 10; ++i)
      app->texture_tx.send(TextureResult{waiting_key(i), waiting_key(i), app->generation,
                                         DecodedTexture{make_picture(4, 4), {}, {}}});
    app->pictures.frame_started_steady->store(SteadyClock().now() + c.started);
    const int repaints = host.repaint->requests.load();
    app->take_texture_results();
    ASSERT_TRUE(app->pictures.next_upload) << "cut short";
    EXPECT_GT(host.repaint->requests.load(), repaints);
    EXPECT_EQ(host.repaint->last_delay.load(), c.delay);
    while (app->pictures.next_upload)
      app->take_texture_results();
  }
}

TEST_F(Textures, TheShareCountsTheWindowsPartOfTheFrameBefore) {
  testing::HeadlessImGui imgui;
  auto uploader = std::make_shared<SlowUploader>(clock, 0.001);
  app->pictures.uploader = uploader;
  FrameInput input;
  input.window_size = {1280, 800};
  const struct {
    double window;  // drawing and presenting after the App's part, or waiting for events
    std::size_t queued;
    double share;
  } cases[] = {
      {0.020, 0, 0.020},   // no uploads: the whole frame before
      {0.020, 50, 0.020},  // its 4 ms of uploads are not part of the rest
      {0.001, 0, LEAST_UPLOAD_TIME},
      {5.0, 0, MOST_UPLOAD_TIME},  // after a long wait for events
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window << " s after the App's part");
    while (app->texture_rx.try_recv()) {
    }
    app->pictures.next_upload.reset();
    app->pictures.upload_time = LEAST_UPLOAD_TIME;
    for (std::size_t i = 0; i < c.queued; ++i)
      app->texture_tx.send(TextureResult{waiting_key(i), waiting_key(i), app->generation,
                                         DecodedTexture{make_picture(4, 4), {}, {}}});
    input.now = clock.time;
    imgui.frame([&] { app->update(input); });
    clock.time += c.window;
    input.now = clock.time;
    imgui.frame([&] { app->update(input); });
    EXPECT_NEAR(app->pictures.upload_time, c.share, 1e-9);
  }
}

TEST(PictureFrames, APictureWaitsUntilAnIntervalAfterTheFrameBeforeBegan) {
  const double interval = PICTURE_FRAME_INTERVAL;
  const struct {
    double since_frame;
    double delay;
  } cases[] = {
      {0.0, interval},  {interval / 4, interval * 3 / 4},
      {interval, 0.0},  {1.0, 0.0},  // after a pause: at once
      {-5.0, interval},              // a clock that went back never holds a picture longer
  };
  for (const auto& c : cases)
    EXPECT_NEAR(picture_frame_delay(100.0, 100.0 + c.since_frame), c.delay, 1e-12) << c.since_frame;
  EXPECT_EQ(picture_frame_delay(-std::numeric_limits<double>::infinity(), 100.0), 0.0) << "no frame yet";
}

TEST_F(Textures, DecodeWorkersAskForTheirFrameAnIntervalAfterTheFrameBefore) {
  testing::HeadlessImGui imgui;
  FrameInput input;
  input.window_size = {1280, 800};
  const double before = SteadyClock().now();
  imgui.frame([&] { app->update(input); });
  EXPECT_GE(app->pictures.frame_started_steady->load(), before);
  const struct {
    const char* file;
    std::size_t others;  // decodes still running besides this one
    double delay;
  } cases[] = {
      {"a.png", 1, PICTURE_FRAME_INTERVAL},  // shares the frame with the pictures still to come
      {"b.png", 0, 0.0},                     // the last one: nothing else is coming
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A frame that began just now, however long the decode takes.
    app->pictures.frame_started_steady->store(SteadyClock().now() + 60.0);
    app->pictures.decodes_running->fetch_add(c.others);
    const int requests = host.repaint->requests.load();
    add_picture(c.file, 30, 20);
    ASSERT_TRUE(ready_texture(settle(c.file)));
    for (int i = 0; i < 2000 && host.repaint->requests.load() == requests; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(host.repaint->last_delay.load(), c.delay);
    app->pictures.decodes_running->fetch_sub(c.others);
  }
  EXPECT_EQ(app->pictures.decodes_running->load(), 0u);
}

TEST_F(Textures, ACloseIsSavedAtOnceWhilePicturesWait) {
  testing::HeadlessImGui imgui;
  auto uploader = std::make_shared<SlowUploader>(clock, 0.01);
  app->pictures.uploader = uploader;
  const auto finish = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      app->texture_tx.send(TextureResult{waiting_key(i), waiting_key(i), app->generation,
                                         DecodedTexture{make_picture(4, 4), {}, {}}});
  };
  FrameInput input;
  input.window_size = {1280, 800};
  const auto frame = [&] {
    input.now = clock.time;
    imgui.frame([&] { app->update(input); });
  };
  finish(0, 2500);
  frame();
  EXPECT_LE(uploader->uploads, 1u) << "one upload of 10 ms spends the frame's share";
  finish(2500, 5000);  // the decodes go on meanwhile
  input.close_requested = true;
  const double asked = clock.time;
  frame();
  EXPECT_TRUE(host.closed);
  EXPECT_TRUE(std::filesystem::exists(dir / "board" / "board.json"));
  EXPECT_LT(clock.time - asked, 2.0) << "the close waited for " << uploader->uploads << " uploads";
}

TEST(AverageColor, WeightedByAlphaFromASampleOfPixels) {
  EXPECT_FALSE(average_color(Picture{}));
  EXPECT_FALSE(average_color(make_picture(4, 4, 255, 0, 0, 0))) << "fully transparent";
  EXPECT_EQ(average_color(make_picture(1000, 3, 10, 20, 30, 255)), (Color{10, 20, 30}));
  // Half opaque red, half faint blue: the red outweighs.
  Picture half = make_picture(2, 1, 255, 0, 0, 255);
  half.rgba[4] = 0;
  half.rgba[6] = 255;
  half.rgba[7] = 85;
  EXPECT_EQ(average_color(half), (Color{191, 0, 64}));
}

TEST_F(Textures, MissingAndForeignNamesFailWithoutRetry) {
  const auto* missing = std::get_if<std::string>(&settle("gone.png"));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->empty());
  // A name with a folder in it is never read: it fails at once, with no job.
  write_file(dir / "secret.png", *encode_png(testing::noise(4, 4, 1)));
  EXPECT_TRUE(std::holds_alternative<std::string>(app->texture_for("../secret.png", Filter{})));
  EXPECT_FALSE(app->texture_rx.try_recv());
}

TEST_F(Textures, LateResultsOfAnotherBoard) {
  Picture picture = testing::noise(8, 8, 3);
  app->texture_tx.send(TextureResult{"old.png", "old.png", app->generation + 7, std::string("no such file")});
  app->texture_tx.send(
      TextureResult{"same.png", "same.png", app->generation + 7, DecodedTexture{picture, {}, {}}});
  app->take_texture_results();
  // A failure elsewhere is dropped (this board may have the file); a picture is kept.
  EXPECT_EQ(app->pictures.textures.find("old.png"), nullptr);
  ASSERT_NE(app->pictures.textures.find("same.png"), nullptr);
  EXPECT_TRUE(ready_texture(*app->pictures.textures.find("same.png")));
}

TEST_F(Textures, TheFinerPickingCopyStays) {
  const auto send = [&](const char* key, std::uint32_t side) {
    DecodedTexture decoded{make_picture(side, side), make_picture(side, side), {}};
    app->texture_tx.send(TextureResult{key, "p.jpg", app->generation, std::move(decoded)});
    app->take_texture_results();
  };
  send("p.jpg", 8);
  send("p.jpg@small", 4);  // seen large first, then small
  EXPECT_EQ(app->pictures.pixels.at("p.jpg").width, 8u);
  send("p.jpg", 16);
  EXPECT_EQ(app->pictures.pixels.at("p.jpg").width, 16u);
}

TEST_F(Textures, ASmallPictureBecomesItsOwnPickingCopyOnceUploaded) {
  const Picture shown = testing::noise(6, 4, 3);
  DecodedTexture decoded{shown, std::nullopt, mipmap_levels(shown)};
  decoded.picking_is_picture = true;
  decoded.average = Color{1, 2, 3};
  app->texture_tx.send(TextureResult{"p.jpg@small", "p.jpg", app->generation, std::move(decoded)});
  app->take_texture_results();
  const Texture* texture = ready_texture(*app->pictures.textures.find("p.jpg@small"));
  ASSERT_TRUE(texture && *texture);
  const auto& upload = host.uploader->live.at((*texture)->id());
  EXPECT_EQ(upload.width, 6u) << "uploaded before it moved";
  EXPECT_EQ(upload.levels, mipmap_levels(shown).size());
  ASSERT_TRUE(app->pictures.pixels.contains("p.jpg"));
  EXPECT_TRUE(app->pictures.pixels.at("p.jpg") == shown);
  EXPECT_EQ(app->pictures.average_colors.at("p.jpg"), (Color{1, 2, 3})) << "as the job found it";
}

TEST_F(Textures, SwitchingBoardsReleasesEveryTexture) {
  add_picture("a.png", 16, 16);
  ASSERT_TRUE(ready_texture(settle("a.png")));
  EXPECT_EQ(host.uploader->live.size(), 1u);
  ASSERT_TRUE(app->switch_board(dir / "other"));
  // The frame under way may still draw them: they go when the next one begins.
  EXPECT_EQ(host.uploader->live.size(), 1u);
  app->pictures.textures.release_dropped();
  EXPECT_TRUE(host.uploader->live.empty());
}

TEST(TextureCache, TrimReleasesTheLeastRecentlyDrawnFirst) {
  auto uploader = std::make_shared<testing::FakeUploader>();
  TextureCache cache;
  const Picture picture = make_picture(16, 16);  // 1 KiB, no mipmaps
  for (int i = 0; i < 4; ++i) {
    const std::string key = "p" + std::to_string(i);
    cache.set(key, upload_texture(uploader, picture, false, key));
    cache.touch(key, static_cast<std::uint64_t>(10 + i));
  }
  cache.set("loading", TextureLoading{});
  EXPECT_EQ(cache.bytes(), 4u * 1024);
  EXPECT_EQ(cache.trim(4 * 1024, 20), 0u);  // within the budget

  cache.touch("p0", 20);  // drawn in this frame: kept even though oldest before
  EXPECT_EQ(cache.trim(2 * 1024, 20), 2u);
  EXPECT_NE(cache.find("p0"), nullptr);
  EXPECT_EQ(cache.find("p1"), nullptr);
  EXPECT_EQ(cache.find("p2"), nullptr);
  EXPECT_NE(cache.find("p3"), nullptr);
  EXPECT_NE(cache.find("loading"), nullptr);
  EXPECT_EQ(cache.bytes(), 2u * 1024);
  EXPECT_EQ(uploader->live.size(), 4u);  // until the next frame begins
  cache.release_dropped();
  EXPECT_EQ(uploader->live.size(), 2u);

  // Everything drawn this frame stays, over the budget or not.
  cache.touch("p3", 21);
  cache.touch("p0", 21);
  EXPECT_EQ(cache.trim(0, 21), 0u);
  cache.clear();
  cache.release_dropped();
  EXPECT_TRUE(uploader->live.empty());
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(TextureCache, BudgetAndKeys) {
  EXPECT_LE(texture_budget(), std::size_t{2} << 30);
  EXPECT_GT(texture_budget(), 0u);
  EXPECT_EQ(texture_size_for(255.9f), TextureSize::Small);
  EXPECT_EQ(texture_size_for(256.0f), TextureSize::Full);
  EXPECT_EQ(texture_key("a.png", Filter{}, TextureSize::Full), "a.png");
  EXPECT_EQ(texture_key("a.png", Filter::Gray{}, TextureSize::Small), "a.png#gray@small");
}

TEST(TextureCache, StaleAdjustKeys) {
  TextureCache cache;
  for (const char* key : {"a.png", "a.png#adj1,2,3", "a.png#adj4,5,6", "b.png#adj1,2,3", "a.png#gray"})
    cache.set(key, TextureLoading{});
  stale_adjust_keys(cache, {"a.png"}, {"a.png#adj4,5,6"});
  EXPECT_EQ(cache.find("a.png#adj1,2,3"), nullptr);
  EXPECT_NE(cache.find("a.png#adj4,5,6"), nullptr);  // still on screen
  EXPECT_NE(cache.find("b.png#adj1,2,3"), nullptr);  // another picture
  EXPECT_NE(cache.find("a.png#gray"), nullptr);
  stale_adjust_keys(cache, {"a.png"}, {});
  EXPECT_EQ(cache.find("a.png#adj4,5,6"), nullptr);
  EXPECT_EQ(cache.size(), 3u);
}

TEST(AnimatedPictures, FramePickingOnTheSharedClock) {
  const struct {
    std::vector<float> ends;
    float t;
    std::size_t frame;
    float repaint;
  } cases[] = {
      {{0.1f, 0.3f}, 0.35f, 0, 0.05f},           // 0.35 mod 0.3 = 0.05, inside frame 0
      {{0.1f, 0.3f}, 0.2f, 1, 0.1f},             //
      {{0.02f, 0.04f, 0.06f}, 0.05f, 2, 0.02f},  // repaints never come sooner than 0.02 s
      {{0.1f, 0.3f}, -5.0f, 0, 0.1f},            // a clock before the epoch counts as 0
  };
  for (const auto& c : cases) {
    const AnimFramePick pick = pick_anim_frame(c.ends, c.t);
    EXPECT_EQ(pick.frame, c.frame) << c.t;
    EXPECT_NEAR(pick.repaint_after, c.repaint, 1e-5) << c.t;
  }
  EXPECT_TRUE(is_gif("a.GIF"));
  EXPECT_TRUE(is_gif("x.gif"));
  EXPECT_FALSE(is_gif("gif"));
  EXPECT_FALSE(is_gif("a.gifs"));
}

TEST_F(Textures, AnimationUploadsOneTexturePerFrame) {
  std::vector<AnimFrame> frames{{make_picture(4, 4), 0.1f}, {make_picture(4, 4), 0.2f}};
  app->pictures.anim.entries["x.gif"] = AnimLoading{};
  app->pictures.anim.tx.send(AnimResult{"x.gif", frames});
  clock.time = app->pictures.anim.epoch + 0.35;
  const Texture texture = app->animated_frame_for("x.gif");
  ASSERT_TRUE(texture);
  const auto& ready = std::get<AnimReady>(app->pictures.anim.entries.at("x.gif"));
  EXPECT_EQ(texture, ready.frame_textures[0]);
  EXPECT_EQ(host.uploader->live.at(texture->id()).name, "x.gif#frame0");
  EXPECT_FALSE(host.uploader->live.at(texture->id()).mipmaps);
  EXPECT_NEAR(host.repaint->last_delay.load(), 0.05, 1e-4);
  // Not a GIF: nothing, and no job.
  EXPECT_FALSE(app->animated_frame_for("still.png"));
  EXPECT_FALSE(app->pictures.anim.entries.contains("still.png"));
}

}  // namespace
}  // namespace qv
