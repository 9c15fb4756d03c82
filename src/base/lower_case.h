#pragma once

// Lower-casing by the full Unicode mapping (root locale), for matching typed words against
// texts. ASCII texts take a plain loop; the others go through ICU.

#include <string>
#include <string_view>

namespace qv {

// `out` becomes the lower-cased text (its storage is reused). Ill-formed UTF-8 is read as U+FFFD.
void lower_case_into(std::string_view text, std::string& out);
std::string lower_case(std::string_view text);

}  // namespace qv
