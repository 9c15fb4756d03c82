// A frame's search work (search_hits and count_tags) on 5,000 mixed items against lower-casing
// the same texts once with ICU's ucasemap_utf8ToLower, in the same run. Target: at most 0.5×.

#include <unicode/ucasemap.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/editing/adding.h"
#include "app/editing/search.h"
#include "app/editing/tags.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

// Times one frame of searching against a plain pass of ICU over the same data. Items are built
// from a fixed seed with words as their text, texts_of copies that text out for ICU, and both
// sides go through median_seconds. The ratio of the two medians decides the exit code.
std::string words(std::mt19937& rng, std::size_t length) {
  static const char* pool[] = {"cobalt", "Umber", "portrait", "study", "light",  "Rim",  "shadow", "sky",
                               "étude",  "Ärmel", "warm",     "cool",  "figure", "Hand", "glaze",  "ochre"};
  std::string out;
  // The length is in bytes, so accented letters count twice. The loop overshoots and the resize
  // below trims.
  while (out.size() < length) {
    if (!out.empty()) out += ' ';
    // 16 is the number of entries in pool and must change with it.
    out += pool[rng() % 16];
  }
  out.resize(length);  // may cut a character in two: the search reads such text too
  return out;
}

// Kind repeats every 4 items and tag count every 3, so item 5 is an image with two tags, which may
// be equal.
std::vector<Item> mixed_items(std::size_t n) {
  // The fixed seed gives every run the same items, which keeps results comparable.
  std::mt19937 rng(7);
  std::vector<Item> items;
  for (std::size_t i = 0; i < n; ++i) {
    Item item = new_item(i + 1);
    switch (i % 4) {
      case 0:
        item.kind = Kind::Note{words(rng, 300), 0};
        break;
      case 1:
        item.kind = Kind::Image{};
        item.caption = words(rng, 40);
        break;
      case 2:
        item.kind = Kind::Frame{words(rng, 24)};
        break;
      default:
        item.kind = Kind::Link{"https://example.com/" + std::to_string(i), words(rng, 60)};
        break;
    }
    for (std::size_t t = 0; t < i % 3; ++t)
      item.tags.push_back("tag" + std::to_string(rng() % 40));
    items.push_back(std::move(item));
  }
  return items;
}

// Gives one string per item, in item order, even when it is empty. Tags are not included.
std::vector<std::string> texts_of(const std::vector<Item>& items) {
  std::vector<std::string> texts;
  for (const Item& item : items) {
    if (const auto* note = item.kind.get<Kind::Note>())
      texts.push_back(note->text);
    else if (const auto* frame = item.kind.get<Kind::Frame>())
      texts.push_back(frame->title);
    else if (const auto* link = item.kind.get<Kind::Link>())
      texts.push_back(link->title + " " + link->url);
    else
      texts.push_back(item.caption);
  }
  return texts;
}

// Needs at least one run. For an odd count such as 41 this picks the true middle, index 20; for an
// even count, the upper of the two middle times.
template <class F>
double median_seconds(F&& f, int runs) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const std::vector<Item> items = mixed_items(5000);
  const std::vector<std::string> texts = texts_of(items);
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &status);
  // The longest text is a 300 byte note, so every lower-cased result fits in this one reused
  // buffer.
  std::string out(4096, '\0');
  // Both sides add to this and it is printed at the end, so the compiler cannot drop the timed
  // work.
  std::size_t sink = 0;
  const double icu = median_seconds(
      [&] {
        for (const std::string& text : texts) {
          // ICU calls return at once when handed a failed status, so each text starts with a fresh
          // one.
          UErrorCode e = U_ZERO_ERROR;
          sink += static_cast<std::size_t>(ucasemap_utf8ToLower(map, out.data(),
                                                                static_cast<int32_t>(out.size()), text.data(),
                                                                static_cast<int32_t>(text.size()), &e));
        }
      },
      41);
  const double frame = median_seconds(
      [&] {
        // Both query words are in the pool of words, so the search has text to match.
        sink += search_hits(items, "Glaze  ochre").size();
        sink += count_tags(items).size();
      },
      41);
  ucasemap_close(map);
  const double ratio = frame / icu;
  std::printf("search frame %.3f ms, ICU lower-casing %.3f ms: %.2fx (target at most 0.5x) [%zu]\n",
              frame * 1e3, icu * 1e3, ratio, sink % 10);
  return ratio <= 0.5 ? 0 : 1;
}
