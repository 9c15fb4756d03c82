/*
 * Judges web addresses by scanning their text, without looking any name up. Both checks match the
 * scheme first, then take the authority cut out by authority_span and decide on that part alone.
 * redact_address makes the same cut in its own copy of the address. The functions share no state.
 */
#include "base/address.h"

#include <algorithm>
#include <string>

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

bool is_plain(std::string_view address) {
  return std::none_of(address.begin(), address.end(), [](char c) {
    // Compared as unsigned, since a signed char would make bytes from 0x80 up negative and reject
    // them as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

bool is_decimal(std::string_view text, std::size_t max_digits) {
  // The length cap also keeps the std::stoi in is_loopback_ipv4 from overflowing.
  return !text.empty() && text.size() <= max_digits &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "127.a.b.c" with each part 0 to 255; the short and hexadecimal forms other parsers take do
// not count.
bool is_loopback_ipv4(std::string_view host) {
  // Each round eats one number and its dot. The fourth takes all that is left, so "127.0.0.1.5"
  // fails on "1.5", and "127.1" fails for want of a second dot.
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? host.find('.') : host.size();
    if (dot == std::string_view::npos) return false;
    const std::string_view number = host.substr(0, dot);
    if (!is_decimal(number, 3) || std::stoi(std::string(number)) > 255) return false;
    if (part == 0 && number != "127") return false;
    host.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return host.empty();
}

}  // namespace

bool is_loopback_http_address(std::string_view address) {
  constexpr std::string_view scheme = "http://";
  if (!starts_with_ignoring_ascii_case(address, scheme) || !is_plain(address)) return false;
  // Browsers read a backslash as a slash here, so they could see another host than the one cut out
  // below.
  if (address.find('\\') != std::string_view::npos) return false;
  auto [begin, end] = authority_span(address);
  std::string_view authority = address.substr(begin, end - begin);
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  // Brackets go first because an IPv6 host has colons of its own: "[::1]:8080" splits into "[::1]"
  // and ":8080".
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  // The port still has its colon, so "[::1]x" and a bare "localhost:" are both refused.
  if (!port.empty() && !(port.starts_with(':') && is_decimal(port.substr(1), 5))) return false;
  return host == "[::1]" || equals_ignoring_ascii_case(host, "localhost") || is_loopback_ipv4(host);
}

bool is_https_address(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size() || !starts_with_ignoring_ascii_case(address, scheme)) return false;
  if (!is_plain(address)) return false;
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
