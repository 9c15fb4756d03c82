/*
 * Turns a subject and a tone into a search address for one of four image sites, and separately
 * names the main colour of a palette. An address starts from the trimmed subject; Google and
 * Unsplash take the tone as a parameter where they have one, while Pinterest and ArtStation get it
 * as an extra query word. Subject text passes through percent_encode before it joins an address.
 * The palette side converts each entry to HSV, adds up shares by colour word and falls back on
 * lightness when no hue is strong enough.
 */
#include "web/image_search.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "base/utf8.h"
#include "filters/color_math.h"

namespace qv {

namespace {

std::string trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

// The subject and a word as one query, with no stray space when either is empty.
std::string with_word(std::string_view subject, std::string_view word) {
  return trimmed(std::string(subject) + " " + std::string(word));
}

// Expects the output of percent_encode, where "%20" can only stand for a space: a typed "%20"
// arrives as "%2520", which does not contain that triple. "red%20fox" becomes "red-fox".
std::string spaces_as_hyphens(std::string encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded.compare(i, 3, "%20") == 0) {
      out += '-';
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

// For Named the view points into tone.color, so it must not outlive the tone.
std::string_view query_word(const ToneFilter& tone) {
  switch (tone.type) {
    case ToneFilter::Type::Any:
      return {};
    case ToneFilter::Type::BlackAndWhite:
      return "black and white";
    case ToneFilter::Type::Named:
      return tone.color;
  }
  return {};
}

std::string google_url(const std::string& host, const std::string& s, const ToneFilter& tone) {
  std::string url = "https://" + host + "/search?tbm=isch&q=" + percent_encode(s);
  if (tone.type == ToneFilter::Type::BlackAndWhite) url += "&tbs=ic:gray";
  // The colour is appended without encoding, which relies on it being one of the plain words in
  // COLOR_NAMES.
  if (tone.type == ToneFilter::Type::Named) url += "&tbs=ic:specific,isc:" + tone.color;
  return url;
}

std::string unsplash_url(const std::string& host, const std::string& s, const ToneFilter& tone) {
  const std::string base = "https://" + host + "/s/photos/";
  // The site has no colour filter for these three: the word joins the subject instead.
  const bool in_slug = tone.type == ToneFilter::Type::Named &&
                       (tone.color == "pink" || tone.color == "gray" || tone.color == "brown");
  if (in_slug) return base + spaces_as_hyphens(percent_encode(with_word(s, tone.color)));
  std::string url = base + spaces_as_hyphens(percent_encode(s));
  if (tone.type == ToneFilter::Type::BlackAndWhite) url += "?color=black_and_white";
  if (tone.type == ToneFilter::Type::Named) url += "?color=" + tone.color;
  return url;
}

struct Hsv {
  float hue = 0.0f;  // degrees
  float saturation = 0.0f;
  float value = 0.0f;
};

// The hue depends on which channel is largest, with 60 degrees to a sector. (255, 0, 128) has red
// on top and a sector of about -0.5, which wraps to 5.5 and gives 330 degrees.
Hsv hsv_of(const Color& c) {
  const float r = static_cast<float>(c[0]) / 255.0f;
  const float g = static_cast<float>(c[1]) / 255.0f;
  const float b = static_cast<float>(c[2]) / 255.0f;
  Hsv out;
  out.value = std::max({r, g, b});
  const float delta = out.value - std::min({r, g, b});
  out.saturation = out.value > 0.0f ? delta / out.value : 0.0f;
  // Greys and black have no hue; leaving here also avoids dividing by zero below.
  if (delta == 0.0f) return out;
  if (out.value == r) {
    float sector = std::fmod((g - b) / delta, 6.0f);
    if (sector < 0.0f) sector += 6.0f;
    out.hue = 60.0f * sector;
  } else if (out.value == g) {
    out.hue = 60.0f * ((b - r) / delta + 2.0f);
  } else {
    out.hue = 60.0f * ((r - g) / delta + 4.0f);
  }
  return out;
}

float lightness_of(const Color& c) {
  return lstar_of(luminance(srgb_decode(c[0]), srgb_decode(c[1]), srgb_decode(c[2])));
}

// Each range excludes its upper bound, and red wraps around 0. Brown is dark orange: (139, 69, 19)
// has hue 25 and value 0.55, below 0.6, so it is "brown".
std::string_view hue_name(float hue, float value, float lightness) {
  if (hue < 15.0f || hue >= 345.0f) return lightness > 70.0f ? "pink" : "red";
  if (hue < 40.0f) return value >= 0.6f ? "orange" : "brown";
  if (hue < 70.0f) return "yellow";
  if (hue < 160.0f) return "green";
  if (hue < 195.0f) return "teal";
  if (hue < 255.0f) return "blue";
  if (hue < 290.0f) return "purple";
  return "pink";
}

}  // namespace

std::string_view search_engine_name(SearchEngine engine) {
  switch (engine) {
    case SearchEngine::GoogleImages:
      return "Google Images";
    case SearchEngine::Unsplash:
      return "Unsplash";
    case SearchEngine::Pinterest:
      return "Pinterest";
    case SearchEngine::ArtStation:
      return "ArtStation";
  }
  return {};
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Unsigned, because a negative char would make the shift below index outside kHex. The two
    // bytes C3 A9 become "%C3%A9".
    const auto byte = static_cast<unsigned char>(ch);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string image_search_url(SearchEngine engine, std::string_view subject, const ToneFilter& tone,
                             const ImageSearchSites& sites) {
  // Trimmed before the switch because the Google and Unsplash branches can encode it directly, and
  // outer spaces would end up in the address.
  const std::string s = trimmed(subject);
  switch (engine) {
    case SearchEngine::GoogleImages:
      return google_url(sites.google_host, s, tone);
    case SearchEngine::Unsplash:
      return unsplash_url(sites.unsplash_host, s, tone);
    case SearchEngine::Pinterest:
      return "https://" + sites.pinterest_host +
             "/search/pins/?q=" + percent_encode(with_word(s, query_word(tone)));
    case SearchEngine::ArtStation:
      return "https://" + sites.artstation_host +
             "/search?query=" + percent_encode(with_word(s, query_word(tone)));
  }
  return {};
}

std::string_view dominant_color_name(const std::vector<std::pair<Color, float>>& palette) {
  if (palette.empty()) return "gray";
  std::vector<std::pair<std::string_view, float>> sums;  // in order of first occurrence
  for (const auto& [color, weight] : palette) {
    const Hsv hsv = hsv_of(color);
    // Near-black and washed-out entries are skipped: their hue says little about how they look.
    // They still count for the fallback if they come first in the palette.
    if (!(hsv.value >= 0.2f) || hsv.saturation < 0.25f) continue;
    const std::string_view name = hue_name(hsv.hue, hsv.value, lightness_of(color));
    auto found =
        std::find_if(sums.begin(), sums.end(), [&](const auto& entry) { return entry.first == name; });
    if (found == sums.end()) {
      sums.emplace_back(name, weight);
    } else {
      found->second += weight;
    }
  }
  // Equal sums: the name that occurred later wins.
  const std::pair<std::string_view, float>* best = nullptr;
  for (const auto& entry : sums)
    if (best == nullptr || std::strong_order(entry.second, best->second) >= 0) best = &entry;
  // The threshold applies to the sum of a name, not to one entry: two reds of 0.03 each reach 0.06
  // and give "red", while a single one falls through to lightness.
  if (best != nullptr && best->second >= 0.05f) return best->first;
  // Judges the first entry alone, whatever its share, so the order of the palette matters here.
  const float lightness = lightness_of(palette.front().first);
  if (lightness < 25.0f) return "black";
  if (lightness > 80.0f) return "white";
  return "gray";
}

}  // namespace qv
