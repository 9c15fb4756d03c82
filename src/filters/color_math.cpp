#include "filters/color_math.h"

namespace qv {

const std::array<float, 256>& srgb_linear_table() {
  // Never freed: workers still running at exit may read it.
  static const auto& table = *[] {
    auto* made = new std::array<float, 256>;
    for (std::size_t c = 0; c < made->size(); ++c)
      (*made)[c] = srgb_decode(static_cast<std::uint8_t>(c));
    return made;
  }();
  return table;
}

}  // namespace qv
