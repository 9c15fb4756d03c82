// Reading and writing a large item list with our codec, against nlohmann-json's DOM on the
// same bytes. Target: ours at least 3x faster in both directions.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "storage/item_json.h"

namespace {

std::vector<qv::Item> make_items(std::size_t count) {
  std::vector<qv::Item> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    qv::Item item;
    item.id = i + 1;
    const auto f = static_cast<float>(i);
    item.pos = {f * 13.5f - 4000.0f, f * 0.37f};
    item.size = {320.0f + f * 0.01f, 240.25f};
    switch (i % 8) {
      case 0:
      case 1:
      case 2:
        item.file = "0123456789abcdef.png";
        item.crop = {0.125f, 0.0f, 0.875f, 0.9f};
        item.rotation = static_cast<std::uint8_t>(i % 4);
        item.tags = {"portrait", "light"};
        item.marks = {qv::Mark{qv::MarkShape::Pen, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.45f}}, 2}};
        item.caption = "Velmoran, 1885, rim light";
        break;
      case 3:
        item.kind = qv::Kind::Note{"Remember the warm shadows\nand cool lights", 3};
        break;
      case 4:
        item.kind = qv::Kind::Palette{{{12, 34, 56}, {200, 180, 160}, {90, 90, 90}, {255, 0, 0}}};
        break;
      case 5:
        item.kind = qv::Kind::Frame{"Hands"};
        break;
      case 6:
        item.kind = qv::Kind::Link{"https://example.org/gallery/1234", "A gallery"};
        break;
      default:
        item.kind = qv::Kind::Drawing{qv::Mark{qv::MarkShape::Arrow, {{0.0f, 0.0f}, {1.0f, 0.75f}}, 1}};
        item.group = i / 16;
    }
    items.push_back(std::move(item));
  }
  return items;
}

const std::string& document() {
  static const std::string text = *qv::to_json(make_items(5000));
  return text;
}

void BM_ReadItems(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto items = qv::from_json<std::vector<qv::Item>>(text);
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteItems(benchmark::State& state) {
  const auto items = *qv::from_json<std::vector<qv::Item>>(document());
  for (auto _ : state) {
    auto text = qv::to_json(items, qv::JsonLayout::Pretty, 128);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BM_ReadItemsNlohmann(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto dom = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(dom);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteItemsNlohmann(benchmark::State& state) {
  const auto dom = nlohmann::json::parse(document());
  for (auto _ : state) {
    auto text = dom.dump(2);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

BENCHMARK(BM_ReadItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadItemsNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteItemsNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
