/*
 * Recognizes web and file addresses in text and takes them apart by plain string scanning, without
 * a full URL parser. guess_web_address tries web_address first and adds a scheme only when that
 * fails; link_host and file_address_path cut at delimiters through before_any. The functions keep
 * no state, and those that can refuse a text return nullopt.
 */
#include "web/addresses.h"

#include "base/address.h"
#include "base/text.h"
#include "base/utf8.h"

namespace qv {

namespace {

std::string_view before_any(std::string_view text, std::string_view stops) {
  return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = ascii_lower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> web_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!starts_with_ignoring_ascii_case(trimmed, "http://") &&
      !starts_with_ignoring_ascii_case(trimmed, "https://"))
    return std::nullopt;
  if (has_white_space(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> guess_web_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || has_white_space(trimmed)) return std::nullopt;
  if (auto address = web_address(trimmed)) return address;
  const std::string_view host = before_any(trimmed, "/?#");
  if (host.find('.') == std::string_view::npos || trimmed.starts_with('.') || host.ends_with('.'))
    return std::nullopt;
  return "https://" + std::string(trimmed);
}

std::string link_host(std::string_view address) {
  std::string_view rest = address;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, std::min(rest.find("://"), rest.size()));
  }
  // A card must not show a password pasted along with the address.
  std::string_view host = without_user_info(before_any(rest, "/?#"));
  while (host.starts_with("www."))
    host.remove_prefix(4);
  return std::string(host);
}

std::optional<std::string> file_address_path(std::string_view text) {
  if (!starts_with_ignoring_ascii_case(text, "file://")) return std::nullopt;
  std::string_view rest = text.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  // Only an empty host or localhost names this machine; a path on another host can't be opened as
  // a local one.
  if (!host.empty() && !equals_ignoring_ascii_case(host, "localhost")) return std::nullopt;
  // File managers escape "?" and "#" in names: bare ones start a query or a fragment.
  const std::string_view encoded = before_any(rest.substr(slash), "?#");
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path += encoded[i];
      continue;
    }
    // Both digits must be there: "%41" gives 4 * 16 + 1 = 65, "A", while a trailing "%4" fails the
    // whole address. "%00" is refused too, as a null would end the path early in C calls. Bytes
    // from 0x80 up pass unchecked, so the path need not be valid UTF-8.
    const int high = i + 2 < encoded.size() ? hex_digit(encoded[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(encoded[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

}  // namespace qv
