/*
 * Covers how a picture search is turned into an address and how a palette is turned into a colour
 * word. The address tests run one subject through the engines with different tone filters, then
 * try subjects that could break out of the query. The palette test fixes the borders between
 * colour names with one row for each rule. Everything is compared exactly and nothing is fetched.
 */
#include "web/image_search.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Encoding works byte by byte with upper-case hex digits. The percent sign is encoded as well, so
// encoding a text twice would change it: "100%" becomes "100%25", and then "100%2525".
TEST(PercentEncode, EveryByteButTheUnreservedOnes) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"Oak-tree_1.b~", "Oak-tree_1.b~"},
      {"a b", "a%20b"},
      {"fish&chips", "fish%26chips"},
      {"a/b?c=d#e", "a%2Fb%3Fc%3Dd%23e"},
      {"caf\xC3\xA9", "caf%C3%A9"},  // each byte of é on its own
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
}

TEST(ImageSearchUrl, TheOakTreeOnEveryEngine) {
  using E = SearchEngine;
  const ToneFilter any = ToneFilter::any();
  const ToneFilter bw = ToneFilter::black_and_white();
  // The tone lands in a different place for each engine: Google takes it in the tbs parameter and
  // Unsplash in color, while Pinterest and ArtStation get it as extra words of the query. There
  // black and white is written out with spaces, each encoded as %20.
  const struct {
    E engine;
    ToneFilter tone;
    std::string url;
  } cases[] = {
      {E::GoogleImages, any, "https://www.google.com/search?tbm=isch&q=oak%20tree"},
      {E::GoogleImages, bw, "https://www.google.com/search?tbm=isch&q=oak%20tree&tbs=ic:gray"},
      {E::GoogleImages, ToneFilter::named("teal"),
       "https://www.google.com/search?tbm=isch&q=oak%20tree&tbs=ic:specific,isc:teal"},
      {E::Unsplash, any, "https://unsplash.com/s/photos/oak-tree"},
      {E::Unsplash, bw, "https://unsplash.com/s/photos/oak-tree?color=black_and_white"},
      {E::Unsplash, ToneFilter::named("red"), "https://unsplash.com/s/photos/oak-tree?color=red"},
      // The site has no filter for these three: the word joins the slug.
      {E::Unsplash, ToneFilter::named("pink"), "https://unsplash.com/s/photos/oak-tree-pink"},
      {E::Unsplash, ToneFilter::named("gray"), "https://unsplash.com/s/photos/oak-tree-gray"},
      {E::Unsplash, ToneFilter::named("brown"), "https://unsplash.com/s/photos/oak-tree-brown"},
      {E::Pinterest, any, "https://www.pinterest.com/search/pins/?q=oak%20tree"},
      {E::Pinterest, ToneFilter::named("red"), "https://www.pinterest.com/search/pins/?q=oak%20tree%20red"},
      {E::ArtStation, bw, "https://www.artstation.com/search?query=oak%20tree%20black%20and%20white"},
      {E::ArtStation, ToneFilter::named("blue"), "https://www.artstation.com/search?query=oak%20tree%20blue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(image_search_url(c.engine, "oak tree", c.tone), c.url);
    // The bytes E3 80 80 are U+3000, the ideographic space. Trimming has to come before encoding
    // or slug making, or the spaces at the ends would survive as %20 or hyphens.
    EXPECT_EQ(image_search_url(c.engine, "\t oak tree\xE3\x80\x80 ", c.tone),
              c.url);  // trimmed, Unicode spaces too
  }
}

TEST(ImageSearchUrl, ASubjectStaysOneQueryValue) {
  // Left as they are, the & and = would add a second parameter to the address. Encoded, they stay
  // part of q.
  EXPECT_EQ(image_search_url(SearchEngine::GoogleImages, "a&tbs=x/y", ToneFilter::any()),
            "https://www.google.com/search?tbm=isch&q=a%26tbs%3Dx%2Fy");
  // In an Unsplash slug a space turns into a hyphen, while other bytes are percent-encoded as in a
  // query.
  EXPECT_EQ(image_search_url(SearchEngine::Unsplash, "caf\xC3\xA9 noir", ToneFilter::any()),
            "https://unsplash.com/s/photos/caf%C3%A9-noir");
  // An empty subject leaves no stray space before the word.
  EXPECT_EQ(image_search_url(SearchEngine::Unsplash, "  ", ToneFilter::named("gray")),
            "https://unsplash.com/s/photos/gray");
  // The same rule in a query: no leading %20 when the tone word stands alone.
  EXPECT_EQ(image_search_url(SearchEngine::Pinterest, "", ToneFilter::named("red")),
            "https://www.pinterest.com/search/pins/?q=red");
  // Only the host is replaced, and it may carry a port. The https scheme, the path and the query
  // keep their form, so a local server standing in for the site has to speak TLS.
  ImageSearchSites sites;
  sites.artstation_host = "127.0.0.1:8443";
  EXPECT_EQ(image_search_url(SearchEngine::ArtStation, "x", ToneFilter::any(), sites),
            "https://127.0.0.1:8443/search?query=x");
}

using Palette = std::vector<std::pair<Color, float>>;

// Each entry is a colour with its share of the picture. Shares are summed by colour name and the
// largest sum wins: blue has 0.3, two different reds have 0.2 + 0.2 = 0.4, so the answer is red.
// Summing by exact colour would give blue.
TEST(DominantColorName, ThePaletteNamedByItsHeaviestHue) {
  const Color gray{128, 128, 128};
  // Hue alone does not settle the name. (150, 75, 0) and (255, 128, 0) both lie at about 30
  // degrees, yet the darker is brown and the brighter orange; likewise a light red is pink. Grays,
  // faint tints and very dark colours do not count as hues. When the hues stay below 0.05, the
  // first entry decides by lightness: 240 gives white, 40 gives black.
  const struct {
    const char* why;
    Palette palette;
    std::string_view name;
  } cases[] = {
      {"empty", {}, "gray"},
      {"pure red", {{{255, 0, 0}, 1.0f}}, "red"},
      {"light red", {{{255, 150, 150}, 1.0f}}, "pink"},
      {"dark orange", {{{150, 75, 0}, 1.0f}}, "brown"},
      {"bright orange", {{{255, 128, 0}, 1.0f}}, "orange"},
      {"red and green share the top: red first", {{{255, 255, 0}, 1.0f}}, "yellow"},
      {"green", {{{0, 200, 0}, 1.0f}}, "green"},
      {"green and blue share the top: green first", {{{0, 200, 200}, 1.0f}}, "teal"},
      {"blue", {{{0, 0, 255}, 1.0f}}, "blue"},
      {"purple", {{{128, 0, 255}, 1.0f}}, "purple"},
      {"magenta", {{{255, 0, 255}, 1.0f}}, "pink"},
      {"gray never counts, however heavy", {{gray, 0.9f}, {{0, 0, 255}, 0.1f}}, "blue"},
      {"a faint tint is gray", {{{120, 130, 125}, 1.0f}}, "gray"},
      {"too dark to be a colour", {{{40, 0, 0}, 1.0f}}, "black"},
      {"colours under 0.05: the first entry's lightness",
       {{{240, 240, 240}, 0.96f}, {{255, 0, 0}, 0.04f}},
       "white"},
      {"dark first entry", {{{40, 40, 40}, 0.96f}, {{0, 0, 255}, 0.04f}}, "black"},
      {"the floor itself counts", {{gray, 0.95f}, {{255, 0, 0}, 0.05f}}, "red"},
      {"sums add up per name", {{{0, 0, 255}, 0.3f}, {{255, 0, 0}, 0.2f}, {{200, 0, 0}, 0.2f}}, "red"},
      {"equal sums: the later name", {{{255, 0, 0}, 0.5f}, {{0, 0, 255}, 0.5f}}, "blue"},
      {"equal sums, the other way", {{{0, 0, 255}, 0.5f}, {{255, 0, 0}, 0.5f}}, "red"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dominant_color_name(c.palette), c.name) << c.why;
}

}  // namespace
}  // namespace qv
