#pragma once

// Text rules for web addresses.

#include <string>
#include <string_view>

namespace qv {

// The short site name a link card shows: the host with its port, without "www." in front and
// without a user:password part, so a card never shows a password pasted with the address.
std::string link_host(std::string_view address);

}  // namespace qv
