#include "web/addresses.h"

namespace qv {

std::string link_host(std::string_view address) {
  std::string_view rest = address;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    if (const std::size_t next = rest.find("://"); next != std::string_view::npos)
      rest = rest.substr(0, next);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  while (rest.starts_with("www."))
    rest.remove_prefix(4);
  return std::string(rest);
}

}  // namespace qv
