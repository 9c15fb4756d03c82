#include "storage/signature.h"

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

Result<std::string> write_signatures_json(const Signatures& signatures) {
  return to_json(signatures, JsonLayout::Compact, 64 + signatures.size() * 320);
}

Result<Signatures> parse_signatures(std::string_view bytes) {
  return from_json<Signatures>(bytes);
}

Result<Latest> Latest::deserialize(std::string_view bytes) {
  return from_json<Latest>(bytes);
}

}  // namespace qv
