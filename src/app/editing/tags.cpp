/*
 * Brings tags to one normal form, and edits and counts lists of them. add_tag normalises before it
 * compares, so "Red  Car" is not added beside "red car". remove_string and count_tags take the
 * stored bytes as they are, so differing spellings already in a list stay separate there.
 */
#include "app/editing/tags.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

namespace qv {

std::optional<std::string> collapse_whitespace(std::string_view text) {
  const icu::UnicodeString whole =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  icu::UnicodeString joined;
  bool in_word = false;
  // Steps by code point, so a character stored as a surrogate pair is read whole.
  for (std::int32_t i = 0; i < whole.length(); i = whole.moveIndex32(i, 1)) {
    const UChar32 c = whole.char32At(i);
    if (u_isUWhiteSpace(c)) {
      in_word = false;
      continue;
    }
    // The space waits until a further word begins, so whitespace at either end leaves nothing
    // behind: "  Red   Car " gives "red car".
    if (!in_word && !joined.isEmpty()) joined.append(u' ');
    joined.append(c);
    in_word = true;
  }
  if (joined.isEmpty()) return std::nullopt;
  // Lower-casing the joined text, not each character, lets the mapping see context (a final Σ).
  joined.toLower(icu::Locale::getRoot());
  std::string out;
  joined.toUTF8String(out);
  return out;
}

void add_tag(Item& item, const std::optional<std::string>& text) {
  if (!text) return;
  auto tag = collapse_whitespace(*text);
  if (!tag || std::find(item.tags.begin(), item.tags.end(), *tag) != item.tags.end()) return;
  item.tags.push_back(std::move(*tag));
}

void remove_string(std::vector<std::string>& list, std::string_view text) {
  std::erase_if(list, [&](const std::string& entry) { return entry == text; });
}

std::vector<TagCount> count_tags(const std::vector<Item>& items) {
  // The keys are views into the items' own strings; they stay valid because the items are not
  // changed before the copies are made below.
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const Item& item : items)
    for (const std::string& tag : item.tags)
      ++counts[tag];
  std::vector<TagCount> sorted;
  sorted.reserve(counts.size());
  for (const auto& [tag, count] : counts)
    sorted.emplace_back(std::string(tag), count);
  // std::string's ordering compares as unsigned bytes, which is the byte order asked for.
  std::sort(sorted.begin(), sorted.end(), [](const TagCount& a, const TagCount& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return sorted;
}

}  // namespace qv
