#pragma once

// Small text helpers for names, extensions and addresses, which compare letters in ASCII case
// only: a file name or a scheme is never lower-cased by the locale.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

constexpr bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

// The text after a file name's last dot. A name whose only dot leads it (".bashrc"), and "..",
// have none.
constexpr std::optional<std::string_view> name_extension(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// Text from outside made safe to show and compare: controls (C0, DEL, C1), format characters
// (bidi overrides, zero-width marks) and ill-formed UTF-8 removed, then cut to at most
// `max_code_points`.
std::string visible_text(std::string_view text, std::size_t max_code_points);

}  // namespace qv
