#include "storage/signature.h"

#include <algorithm>
#include <cmath>

#include "storage/json.h"

namespace qv {

template <>
struct JsonSchema<Signature> {
  static constexpr std::string_view name = "Signature";
  static constexpr auto fields =
      std::make_tuple(required("values", &Signature::values), required("palette", &Signature::palette));
};

template <>
struct JsonSchema<Latest> {
  static constexpr std::string_view name = "Latest";
  static constexpr auto fields = std::make_tuple(
      required("version", &Latest::version), defaulted("notes", &Latest::notes),
      defaulted("notes_es", &Latest::notes_es), defaulted("notes_ca", &Latest::notes_ca),
      defaulted("page", &Latest::page), defaulted("windows_installer", &Latest::windows_installer));
};

// The keys of the object form beyond the six of the array form.
struct LatestExtras {
  std::optional<std::string> linux_package;
};

template <>
struct JsonSchema<LatestExtras> {
  static constexpr std::string_view name = "Latest";
  static constexpr auto fields = std::make_tuple(defaulted("linux_package", &LatestExtras::linux_package));
};

Result<std::string> write_signatures_json(const Signatures& signatures) {
  return to_json(signatures, JsonLayout::Compact, 64 + signatures.size() * 320);
}

Result<Signatures> parse_signatures(std::string_view bytes) {
  auto map = from_json<Signatures>(bytes);
  if (!map) return map;
  // The writer refuses a number that is not finite, so one such entry would keep the whole
  // file from ever being written again; it goes, and is computed anew like a missing one.
  std::erase_if(*map, [](const auto& entry) {
    const auto& palette = entry.second.palette;
    return std::any_of(palette.begin(), palette.end(),
                       [](const auto& c) { return !std::isfinite(c.second); });
  });
  return map;
}

Result<Latest> Latest::deserialize(std::string_view bytes) {
  auto latest = from_json<Latest>(bytes);
  if (!latest) return latest;
  const std::size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || bytes[start] != '{') return latest;
  auto extras = from_json<LatestExtras>(bytes);
  if (!extras) return extras.error();
  latest->linux_package = std::move(extras->linux_package);
  return latest;
}

}  // namespace qv
