// Our own PNG writer: libpng's simplified writer compresses the whole picture twice (once to
// size its buffer) and one thread at a time. Here every row is filtered as libpng's heuristic
// would, and bands of rows are deflated apart, each primed with the 32 KiB before it and
// flushed to a byte boundary, so the bands join into one zlib stream.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/jobs.h"
#include "codec/codec.h"
#include "codec/numeric.h"

namespace qv {

namespace {

constexpr std::size_t WINDOW = 32768;
// Bands small enough to share out, large enough that flushes and priming cost nothing.
constexpr std::size_t MIN_BAND_BYTES = std::size_t{1} << 20;
constexpr std::size_t MAX_BAND_BYTES = std::size_t{64} << 20;

enum Filter : std::uint8_t { None, Sub, Up, Average, Paeth };

inline std::uint32_t cost(std::uint8_t v) {
  return v < 128 ? v : 256u - v;
}

inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = int{a} + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The five filterings of one row side by side; the one with the smallest sum of absolute
// signed bytes is written, the first of equals winning, as libpng picks.
QV_PIXEL_LOOP void filter_row(std::uint8_t* out, const std::uint8_t* row, const std::uint8_t* prior,
                              std::size_t n, std::uint8_t* scratch) {
  std::uint8_t* sub = scratch;
  std::uint8_t* up = scratch + n;
  std::uint8_t* avg = scratch + 2 * n;
  std::uint8_t* pae = scratch + 3 * n;
  std::uint32_t sums[5] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = row[i];
    const std::uint8_t a = i >= 4 ? row[i - 4] : 0;
    const std::uint8_t b = prior != nullptr ? prior[i] : 0;
    const std::uint8_t c = prior != nullptr && i >= 4 ? prior[i - 4] : 0;
    sub[i] = static_cast<std::uint8_t>(x - a);
    up[i] = static_cast<std::uint8_t>(x - b);
    avg[i] = static_cast<std::uint8_t>(x - ((a + b) >> 1));
    pae[i] = static_cast<std::uint8_t>(x - paeth(a, b, c));
    sums[0] += cost(x);
    sums[1] += cost(sub[i]);
    sums[2] += cost(up[i]);
    sums[3] += cost(avg[i]);
    sums[4] += cost(pae[i]);
  }
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (sums[f] < sums[best]) best = f;
  out[0] = static_cast<std::uint8_t>(best);
  const std::uint8_t* chosen = best == None ? row : scratch + static_cast<std::size_t>(best - 1) * n;
  std::memcpy(out + 1, chosen, n);
}

struct Band {
  std::uint32_t first_row = 0;
  std::uint32_t rows = 0;
  std::string deflated;
  uLong adler = 1;
  std::size_t raw_bytes = 0;
  bool failed = false;
};

void filter_rows(const Picture& picture, std::uint32_t first, std::uint32_t rows, std::uint8_t* out,
                 std::vector<std::uint8_t>& scratch) {
  const std::size_t n = static_cast<std::size_t>(picture.width) * 4;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint32_t y = first + r;
    const std::uint8_t* row = picture.rgba.data() + y * n;
    filter_row(out + r * (n + 1), row, y > 0 ? row - n : nullptr, n, scratch.data());
  }
}

void deflate_band(const Picture& picture, int level, bool last, Band& band) {
  const std::size_t n = static_cast<std::size_t>(picture.width) * 4;
  std::vector<std::uint8_t> scratch(4 * n);
  // The filtered rows just before the band, whose last 32 KiB the band may refer back to.
  const std::uint32_t prime_rows =
      std::min<std::uint32_t>(band.first_row, static_cast<std::uint32_t>((WINDOW + n) / (n + 1)));
  std::vector<std::uint8_t> filtered((prime_rows + band.rows) * (n + 1));
  filter_rows(picture, band.first_row - prime_rows, prime_rows + band.rows, filtered.data(), scratch);
  const std::size_t prime_bytes = std::min(WINDOW, prime_rows * (n + 1));
  const std::uint8_t* data = filtered.data() + prime_rows * (n + 1);
  band.raw_bytes = static_cast<std::size_t>(band.rows) * (n + 1);

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
    band.failed = true;
    return;
  }
  if (prime_bytes > 0) deflateSetDictionary(&z, data - prime_bytes, static_cast<uInt>(prime_bytes));
  band.deflated.resize(deflateBound(&z, static_cast<uLong>(band.raw_bytes)) + 16);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(band.raw_bytes);
  z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  z.avail_out = static_cast<uInt>(band.deflated.size());
  // The last band ends the stream; the others flush to a byte boundary, which is complete once
  // deflate leaves room in the buffer.
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    if (z.avail_out == 0) {
      const std::size_t used = band.deflated.size();
      band.deflated.resize(used * 2);
      z.next_out = reinterpret_cast<Bytef*>(band.deflated.data() + used);
      z.avail_out = static_cast<uInt>(band.deflated.size() - used);
    }
    const int status = deflate(&z, flush);
    if (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END) {
      band.failed = true;
      break;
    }
    if (last ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0)) break;
  }
  band.deflated.resize(band.deflated.size() - z.avail_out);
  deflateEnd(&z);
  band.adler = adler32(1, data, static_cast<uInt>(band.raw_bytes));
}

void put32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void put_chunk(std::string& out, const char* type, std::string_view head, std::string_view data,
               std::string_view tail = {}) {
  put32(out, static_cast<std::uint32_t>(head.size() + data.size() + tail.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(head);
  out.append(data);
  out.append(tail);
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::string> encode_png(const Picture& picture, const PngOptions& options) {
  if (!picture.well_formed()) return Error{"the picture's pixels do not match its size"};
  if (picture.empty()) return Error{"a picture without pixels cannot be written"};
  if (picture.width > INT_MAX / 4 - 1 || picture.height > INT_MAX)
    return Error{"the picture is too large to write"};
  try {
    const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 4 + 1;
    const std::size_t total = row_bytes * picture.height;
    const std::size_t workers = options.pool != nullptr ? std::max<std::size_t>(1, options.workers) : 1;
    // A few bands per worker even out their speeds; one thread writes one band.
    std::size_t bands =
        workers == 1 ? 1 : std::max<std::size_t>(1, std::min(workers * 4, total / MIN_BAND_BYTES));
    bands = std::max(bands, (total + MAX_BAND_BYTES - 1) / MAX_BAND_BYTES);
    bands = std::min<std::size_t>(bands, picture.height);
    std::vector<Band> parts(bands);
    for (std::size_t b = 0; b < bands; ++b) {
      parts[b].first_row = static_cast<std::uint32_t>(picture.height * b / bands);
      parts[b].rows = static_cast<std::uint32_t>(picture.height * (b + 1) / bands) - parts[b].first_row;
    }
    const int level = std::clamp(options.level, 0, 9);
    auto body = [&](std::size_t b) { deflate_band(picture, level, b + 1 == bands, parts[b]); };
    if (workers > 1 && bands > 1)
      run_in_parallel(*options.pool, workers, bands, body);
    else
      for (std::size_t b = 0; b < bands; ++b)
        body(b);

    std::size_t size = 64;
    uLong adler = 1;
    for (const Band& band : parts) {
      if (band.failed) return Error{"cannot write PNG: the compressor failed"};
      size += band.deflated.size() + 12;
      adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.raw_bytes));
    }
    std::string out;
    out.reserve(size);
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, picture.width);
    put32(header, picture.height);
    header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", {}, header);
    std::string trailer;
    put32(trailer, static_cast<std::uint32_t>(adler));
    for (std::size_t b = 0; b < bands; ++b)
      put_chunk(out, "IDAT", b == 0 ? std::string_view("\x78\x9c", 2) : std::string_view{}, parts[b].deflated,
                b + 1 == bands ? std::string_view(trailer) : std::string_view{});
    put_chunk(out, "IEND", {}, {});
    return out;
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to write the picture"};
  }
}

}  // namespace qv
