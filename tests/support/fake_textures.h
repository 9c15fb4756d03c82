/*
 * Serves texture lookups from maps a test fills, with nothing loaded or decoded. Lookups by key
 * and by request share `states`, so a state put there under the key of a file and filter answers
 * both. Animated frames and average colours are held apart from it, by file name alone.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/pictures/texture_access.h"
#include "filters/filters.h"

namespace qv::testing {

// The texture cache as painting sees it: every key answers what the test put there, Loading
// otherwise; every request is kept.
class FakeTextures : public TextureSource {
 public:
  struct Request {
    std::string file;
    Filter filter;
    Vec2 size;
  };

  TextureLookup texture_for(const std::string& file, const Filter& filter, Vec2 drawn_size) override {
    requests.push_back({file, filter, drawn_size});
    // The drawn size is recorded but takes no part in the key, so one entry answers for every
    // size.
    const auto it = states.find(filter_key(filter, file));
    return it == states.end() ? TextureLookup{TextureLoading{}} : it->second;
  }
  std::string key_for(const std::string& file, const Filter& filter, Vec2) override {
    return filter_key(filter, file);
  }
  std::optional<TextureView> ready(const std::string& key) override {
    const auto it = states.find(key);
    if (it == states.end()) return std::nullopt;
    if (const auto* view = std::get_if<TextureView>(&it->second)) return *view;
    // An entry that holds something other than a view, such as Loading, gives the same answer as
    // no entry.
    return std::nullopt;
  }
  std::optional<TextureView> animated_frame(const std::string& file) override {
    animated_asked.push_back(file);
    const auto it = frames.find(file);
    return it == frames.end() ? std::nullopt : std::optional<TextureView>(it->second);
  }

  std::optional<Color> average_color(const std::string& file) override {
    const auto it = averages.find(file);
    return it == averages.end() ? std::nullopt : std::optional<Color>(it->second);
  }

  // One colour for one file turns this on for all, while `average_color` still gives nothing for
  // the others.
  bool has_average_colors() override { return !averages.empty(); }

  // Replaces whatever state the key had; `key` must be spelled as `key_for` returns it, or lookups
  // stay at Loading.
  void set_ready(const std::string& key, std::uint64_t id) { states[key] = TextureView{id, 64, 64}; }

  std::map<std::string, TextureLookup> states;
  std::map<std::string, TextureView> frames;
  std::vector<Request> requests;
  std::vector<std::string> animated_asked;
  std::map<std::string, Color> averages;
};

}  // namespace qv::testing
