#pragma once

// Image searches on four sites, opened in the browser: their addresses for a subject and a
// colour filter, and the colour word that names a picture's palette. Nothing is fetched.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/kind.h"

namespace qv {

// In button order; the value is the engine's index.
enum class SearchEngine { GoogleImages = 0, Unsplash = 1, Pinterest = 2, ArtStation = 3 };

inline constexpr std::array<SearchEngine, 4> SEARCH_ENGINES{
    SearchEngine::GoogleImages, SearchEngine::Unsplash, SearchEngine::Pinterest, SearchEngine::ArtStation};

// The button text, never translated.
std::string_view search_engine_name(SearchEngine engine);

struct ToneFilter {
  enum class Type { Any, BlackAndWhite, Named };
  Type type = Type::Any;
  std::string color;  // Named only: one of COLOR_NAMES

  static ToneFilter any() { return {}; }
  static ToneFilter black_and_white() { return {Type::BlackAndWhite, {}}; }
  static ToneFilter named(std::string word) { return {Type::Named, std::move(word)}; }
  friend bool operator==(const ToneFilter&, const ToneFilter&) = default;
};

// The colour words, untranslated in addresses and in the colour combo.
inline constexpr std::array<std::string_view, 12> COLOR_NAMES{
    "red", "orange", "yellow", "green", "teal", "blue", "purple", "pink", "brown", "black", "white", "gray"};

// Where the sites live; tests may point them elsewhere.
struct ImageSearchSites {
  std::string google_host = "www.google.com";
  std::string unsplash_host = "unsplash.com";
  std::string pinterest_host = "www.pinterest.com";
  std::string artstation_host = "www.artstation.com";
};

inline const ImageSearchSites IMAGE_SEARCH_SITES;

// Every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex): a subject stays one
// query value whatever it holds.
std::string percent_encode(std::string_view text);

// The search address for the subject (trimmed) with the tone's part; always https.
std::string image_search_url(SearchEngine engine, std::string_view subject, const ToneFilter& tone,
                             const ImageSearchSites& sites = IMAGE_SEARCH_SITES);

// The colour word of a palette (colour, share): the hue with the heaviest share among the
// saturated entries, else black, white or gray by the first entry's lightness.
std::string_view dominant_color_name(const std::vector<std::pair<Color, float>>& palette);

}  // namespace qv
