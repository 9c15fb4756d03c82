#pragma once

// Web addresses the program hands to the browser or writes to standard error.

#include <string>
#include <string_view>

namespace qv {

// True for an "https://" address (the scheme in any letter case) with a host and no spaces or
// control characters: the only kind the program opens in the browser.
bool is_https_address(std::string_view address);

// True for an "http://" address (the scheme in any letter case) whose host is this machine:
// 127.0.0.0/8 written as four decimal numbers, [::1] or localhost, with an optional port. An
// address with user info, white space or control characters never counts.
bool is_loopback_http_address(std::string_view address);

// The address without its user:password part and its query, for standard error: both may
// carry secrets the user pasted along with the address.
std::string redact_address(std::string_view address);

// An address's authority (host and port) without a "user:password@" part in front.
constexpr std::string_view without_user_info(std::string_view authority) {
  const std::size_t at = authority.rfind('@');
  return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

}  // namespace qv
