// The program's icon at the sizes desktops ask for, for the hicolor theme of the package:
// icon_sizes ICON.png OUTPUT_FOLDER SIZE… writes OUTPUT_FOLDER/SIZExSIZE/apps/quiverlen.png.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codec/codec.h"
#include "codec/transform.h"

namespace {

// Shrunk with straight alpha, the transparent pixels' colour would bleed into the edges.
void premultiply(qv::Picture& picture) {
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned alpha = picture.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * alpha + 127) / 255);
  }
}

// Inverse of premultiply, apart from rounding: 200 at alpha 128 is stored as 100 and comes back as
// 199.
void unpremultiply(qv::Picture& picture) {
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned alpha = picture.rgba[i + 3];
    // Nothing can be divided by a zero alpha. premultiply has already turned such a pixel's colour
    // to 0.
    if (alpha == 0) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Half of alpha is added so that the division rounds to nearest. The cap matters only for a
      // channel above its own alpha: 101 over alpha 100 gives 258, which would wrap in a byte.
      const unsigned value = (picture.rgba[i + c] * 255u + alpha / 2) / alpha;
      picture.rgba[i + c] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
    }
  }
}

int fail(const std::string& why) {
  std::fprintf(stderr, "icon_sizes: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return fail("usage: icon_sizes ICON.png OUTPUT_FOLDER SIZE…");
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto icon = qv::decode_picture(bytes);
  if (!icon) return fail(std::string(argv[1]) + ": " + icon.error().text);
  // Done once, before the loop: every size is made from this premultiplied icon, and unpremultiply
  // works on the copy in `sized`, so no size inherits another's rounding.
  premultiply(*icon);
  for (int i = 3; i < argc; ++i) {
    const auto side = static_cast<std::uint32_t>(std::stoul(argv[i]));
    qv::Picture sized = side == icon->width ? *icon : qv::shrink_triangle(*icon, side, side);
    unpremultiply(sized);
    auto png = qv::encode_png(sized, {.level = 9});
    if (!png) return fail(png.error().text);
    const std::filesystem::path folder =
        std::filesystem::path(argv[2]) / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "quiverlen.png", std::ios::binary | std::ios::trunc);
    out.write(png->data(), static_cast<std::streamsize>(png->size()));
    // A file that could not be opened also leaves the stream failed, so it ends here too. Sizes
    // written earlier stay on disk.
    if (!out) return fail("cannot write " + (folder / "quiverlen.png").string());
  }
  return 0;
}
