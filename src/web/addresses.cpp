#include "web/addresses.h"

#include "base/address.h"
#include "base/text.h"
#include "base/utf8.h"

namespace qv {

namespace {

std::string_view before_any(std::string_view text, std::string_view stops) {
  return text.substr(0, std::min(text.find_first_of(stops), text.size()));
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

}  // namespace qv
