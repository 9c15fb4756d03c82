#pragma once

#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "codec/codec.h"
#include "codec/picture.h"

namespace qv::testing {

// Every byte random, alpha included: a picture no codec or filter can special-case.
inline Picture noise(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Picture p = make_picture(w, h);
  for (auto& v : p.rgba)
    v = static_cast<std::uint8_t>(rng());
  return p;
}

// Red grows to the right and green downwards: no two pixels alike, neither symmetric.
inline Picture gradient(std::uint32_t w, std::uint32_t h) {
  Picture p = make_picture(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = 128;
      px[3] = 255;
    }
  return p;
}

// A JPEG in a form encode_jpeg never writes: other subsampling, progressive, CMYK.
inline std::string turbo_jpeg(const Picture& picture, int subsampling, int flags, bool cmyk = false) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int ok = tjCompress2(handle, picture.rgba.data(), static_cast<int>(picture.width), 0,
                             static_cast<int>(picture.height), cmyk ? TJPF_CMYK : TJPF_RGBA, &out, &size,
                             subsampling, 90, flags);
  std::string bytes = ok == 0 ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(handle);
  return bytes;
}

// A PNG of a few hundred bytes whose header declares w × h pixels of 8-bit RGBA: its pixels
// (one zero row, far too few) are never reached when the size alone must stop a decode.
inline std::string png_declaring(std::uint32_t w, std::uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  const auto be32 = [](std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out += static_cast<char>((v >> shift) & 0xff);
  };
  const auto chunk = [&](std::string_view type, std::string_view data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    png += body;
    be32(png, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  be32(header, w);
  be32(header, h);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  chunk("IHDR", header);
  chunk("IDAT", std::string_view("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
  chunk("tEXt", std::string("Comment\0", 8) + std::string(110, 'x'));
  chunk("IEND", "");
  return png;
}

}  // namespace qv::testing
