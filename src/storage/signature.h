#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "storage/kind.h"

namespace qv {

// What the library compares to find pictures like a given one.
struct Signature {
  std::vector<std::uint8_t> values;              // mean lightness of 8 x 8 cells, row by row
  std::vector<std::pair<Color, float>> palette;  // colour and its share, most common first
};

// signatures.json: picture file name -> signature.
using Signatures = std::unordered_map<std::string, Signature>;

Result<std::string> write_signatures_json(const Signatures& signatures);
// Entries holding a number that is not finite are left out.
Result<Signatures> parse_signatures(std::string_view bytes);

// The update manifest, latest.json.
struct Latest {
  std::string version;
  std::vector<std::string> notes;
  std::vector<std::string> notes_es;
  std::vector<std::string> notes_ca;
  std::optional<std::string> page;
  std::optional<std::string> windows_installer;
  // The Debian package that "Update now" installs on Linux. Read from the object form only:
  // the six-element array form stays as it is.
  std::optional<std::string> linux_package;

  Latest clone() const { return *this; }
  static Result<Latest> deserialize(std::string_view bytes);
};

}  // namespace qv
