#pragma once

// What counts as a web address in pasted or typed text, and the site name a link card shows.

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The text trimmed, when it begins with "http://" or "https://" (any letter case) and holds no
// white space; its letter case is kept.
std::optional<std::string> web_address(std::string_view text);

// Also a host typed without a scheme ("example.com/a"), which gains "https://": the part
// before the first "/", "?" or "#" must hold a dot, and neither the text nor that part may
// start or end with one.
std::optional<std::string> guess_web_address(std::string_view text);

// The host (and port) of an address, without scheme, "user:password@" and leading "www.";
// an address without "://" gives its text before the first "/", "?" or "#". May be empty.
std::string link_host(std::string_view address);

// The path of a "file://" address, what file managers copy ("file:///a%20b" gives "/a b").
// Only an empty host or "localhost" is this machine; none for any other host, a broken or
// NUL escape, or text of another scheme.
std::optional<std::string> file_address_path(std::string_view text);

}  // namespace qv
