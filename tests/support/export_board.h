#pragma once

// A board of every kind for export tests: pictures turned, cropped and mirrored with marks,
// captions and vanishing points, both palette sizes, an overflowing note, a frame listed after
// a picture, slots, cards with and without thumbnails and a drawing.

#include <filesystem>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "storage/item.h"
#include "support/temp_dir.h"

namespace qv::testing {

// Left half red, right half blue, a green top row: turns and mirrors show.
inline Picture halves(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h, 0, 0, 0, 255);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      px[0] = x < w / 2 ? 220 : 20;
      px[1] = y < h / 8 ? 200 : 30;
      px[2] = x < w / 2 ? 20 : 220;
    }
  return p;
}

inline Item item_at(std::uint64_t id, Kind kind, Vec2 pos, Vec2 size, std::string file = {}) {
  Item item;
  item.id = id;
  item.kind = std::move(kind);
  item.pos = pos;
  item.size = size;
  item.file = std::move(file);
  return item;
}

// Writes the pictures into `images` and returns the items.
inline std::vector<Item> every_kind_board(const std::filesystem::path& images) {
  write_file(images / "halves.png", *encode_png(halves(160, 120)));
  write_file(images / "thumb.png", *encode_png(halves(64, 36)));
  std::vector<Item> items;
  Item plain = item_at(1, Kind::Image{}, {0, 0}, {320, 240}, "halves.png");
  plain.caption = "A caption long enough to wrap over two lines of the picture";
  plain.marks = {Mark{MarkShape::Arrow, {{0.1f, 0.9f}, {0.6f, 0.5f}}, 1},
                 Mark{MarkShape::Circle, {{0.6f, 0.2f}, {0.9f, 0.5f}}, 3}};
  plain.vanishing = {{1.4f, 0.3f}, {-0.5f, 0.35f}};
  items.push_back(plain);
  Item turned = item_at(2, Kind::Image{}, {360, 0}, {120, 160}, "halves.png");
  turned.rotation = 1;
  turned.flip_x = true;
  turned.marks = {Mark{MarkShape::Box, {{0.1f, 0.1f}, {0.4f, 0.4f}}, 0}};
  items.push_back(turned);
  Item cropped = item_at(3, Kind::Image{}, {520, 0}, {160, 240}, "halves.png");
  cropped.crop = {0.25f, 0.0f, 0.75f, 1.0f};
  cropped.grayscale = true;
  cropped.caption = "gray";
  items.push_back(cropped);
  // Listed after the pictures it lies under.
  items.push_back(item_at(4, Kind::Frame{"Frame title"}, {-20, -60}, {720, 400}));
  items.push_back(
      item_at(5, Kind::Palette{{{255, 255, 255}, {0, 0, 0}, {200, 40, 40}}}, {0, 420}, {420, 140}));
  items.push_back(item_at(
      6,
      Kind::Palette{{{10, 200, 10}, {10, 10, 200}, {200, 200, 10}, {90, 90, 90}, {250, 120, 0}, {0, 0, 0}}},
      {440, 420}, {240, 40}));
  items.push_back(
      item_at(7,
              Kind::Note{"A note with more text than its card can hold: it goes on and on, line after "
                         "line, until the bottom cuts it off somewhere.",
                         2},
              {700, 420}, {200, 110}));
  items.push_back(item_at(8, Kind::Placeholder{"  "}, {720, 0}, {200, 150}));
  items.push_back(item_at(9, Kind::Placeholder{"Hands"}, {720, 170}, {200, 150}));
  items.push_back(item_at(10, Kind::File{"/home/ana/refs/Report.final.PDF", false}, {0, 600}, {300, 76}));
  items.push_back(item_at(11, Kind::File{"/home/ana/refs", true}, {320, 600}, {300, 76}));
  items.push_back(item_at(12, Kind::Link{"https://www.example.org/page", "Example page"}, {0, 700}, {300, 76},
                          "thumb.png"));
  items.push_back(item_at(13, Kind::Link{"https://youtu.be/dQw4w9WgXcQ", "A video"}, {640, 600}, {320, 180},
                          "thumb.png"));
  items.push_back(item_at(14, Kind::Drawing{Mark{MarkShape::Pen, {{0, 0}, {0.5f, 1.0f}, {1.0f, 0.2f}}, 2}},
                          {320, 700}, {200, 80}));
  return items;
}

}  // namespace qv::testing
