#include "base/address.h"

#include <algorithm>
#include "base/text.h"

namespace qv {

namespace {

constexpr std::string_view kAuthorityStart = "://";

// Where the authority (user info, host, port) of an address begins and ends; both npos when
// the address has no "scheme://" part.
std::pair<std::size_t, std::size_t> authority_span(std::string_view address) {
  const std::size_t scheme_end = address.find(kAuthorityStart);
  if (scheme_end == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
  const std::size_t begin = scheme_end + kAuthorityStart.size();
  const std::size_t end = std::min(address.find_first_of("/?#", begin), address.size());
  return {begin, end};
}

}  // namespace

bool is_https_address(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size() || !starts_with_ignoring_ascii_case(address, scheme)) return false;
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (!plain) return false;
  auto [begin, end] = authority_span(address);
  return !without_user_info(address.substr(begin, end - begin)).empty();
}

std::string redact_address(std::string_view address) {
  std::string out(address);
  // The query ends at the fragment; a "?" inside the fragment is not a query.
  const std::size_t fragment = std::min(out.find('#'), out.size());
  const std::size_t query = out.find('?');
  if (query < fragment) out.erase(query, fragment - query);

  auto [begin, end] = authority_span(out);
  if (begin != std::string::npos) {
    const std::string_view authority = std::string_view(out).substr(begin, end - begin);
    out.erase(begin, authority.size() - without_user_info(authority).size());
  }
  return out;
}

}  // namespace qv
