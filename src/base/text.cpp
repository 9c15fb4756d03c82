/*
 * Copies the original bytes of each well-formed code point that is neither a control nor a format
 * character, until the limit is reached.
 */
#include "base/text.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace qv {

std::string visible_text(std::string_view text, std::size_t max_code_points) {
  std::string out;
  std::size_t kept = 0;
  std::size_t i = 0;
  while (i < text.size() && kept < max_code_points) {
    const std::size_t start = i;
    const std::int32_t c = next_code_point(text, i);
    if (c == kIllFormed) continue;
    const auto type = u_charType(c);
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) continue;
    out.append(text.substr(start, i - start));
    // Dropped code points use up none of the limit.
    ++kept;
  }
  return out;
}

}  // namespace qv
