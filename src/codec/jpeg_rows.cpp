#include "codec/jpeg_rows.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <vector>

#include "codec/decode_internal.h"

namespace qv {

namespace {

constexpr std::uint32_t kBandRows = 16;
// As TurboJPEG's scan limit, which decode_picture sets: a small file of thousands of scans is
// an attack.
constexpr int kMaxScans = 500;

struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
};

Decoder& decoder_of(j_common_ptr info) {
  // `info` is the first member of a Decoder: every callback below is that decoder's.
  return *reinterpret_cast<Decoder*>(info);
}

[[noreturn]] void stop(j_common_ptr info) {
  std::longjmp(decoder_of(info).jump, 1);
}

void on_message(j_common_ptr info, int level) {
  if (level < 0) stop(info);  // a warning: decode_picture decides what the file gives
}

void on_progress(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) stop(info);
}

void ignore_output(j_common_ptr) {}

// One libjpeg call or several: false when libjpeg stopped on an error or a warning. Nothing
// that owns memory lives between the setjmp and the longjmp.
template <class Step>
bool guarded(Decoder& decoder, Step&& step) {
  if (setjmp(decoder.jump)) return false;
  step();
  return true;
}

}  // namespace

bool decode_jpeg_rows(std::string_view bytes, const JpegRowSink& sink, const DecodeBudget& budget,
                      std::uint32_t fit) {
  // Only what decode_picture reads: TurboJPEG refuses some headers libjpeg takes (components
  // sampled in a way it has no name for).
  if (!read_picture_info(bytes)) return false;
  Decoder decoder;
  decoder.info.err = jpeg_std_error(&decoder.errors);
  decoder.errors.error_exit = stop;
  decoder.errors.emit_message = on_message;
  decoder.errors.output_message = ignore_output;
  decoder.progress.progress_monitor = on_progress;
  jpeg_create_decompress(&decoder.info);
  struct Destroy {
    jpeg_decompress_struct* info;
    ~Destroy() { jpeg_destroy_decompress(info); }
  } destroy{&decoder.info};
  decoder.info.progress = &decoder.progress;

  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!guarded(decoder, [&] {
        jpeg_mem_src(&decoder.info, data, static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&decoder.info, TRUE);
      }))
    return false;
  jpeg_decompress_struct& info = decoder.info;
  if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE &&
      info.jpeg_color_space != JCS_RGB)
    return false;
  const auto declared_width = static_cast<std::uint32_t>(info.image_width);
  const auto declared_height = static_cast<std::uint32_t>(info.image_height);
  if (declared_width == 0 || declared_height == 0 ||
      !fits_decode_budget(declared_width, declared_height, budget))
    return false;
  const auto scale =
      codec_detail::jpeg_scale(static_cast<int>(declared_width), static_cast<int>(declared_height), fit);
  const auto scaled = [&](std::uint32_t side) {
    return static_cast<std::uint32_t>((std::uint64_t{side} * static_cast<std::uint64_t>(scale.num) +
                                       static_cast<std::uint64_t>(scale.denom) - 1) /
                                      static_cast<std::uint64_t>(scale.denom));
  };
  const std::uint32_t width = scaled(declared_width);
  const std::uint32_t height = scaled(declared_height);
  if (!sink.begin(width, height)) return false;
  // What TurboJPEG sets for decode_picture's RGBA, with three bytes a pixel.
  info.out_color_space = JCS_EXT_RGB;
  info.scale_num = static_cast<unsigned>(scale.num);
  info.scale_denom = static_cast<unsigned>(scale.denom);
  if (!guarded(decoder, [&] { jpeg_start_decompress(&info); })) return false;
  if (info.output_width != width || info.output_height != height || info.output_components != 3) return false;

  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> band(row_bytes * kBandRows);
  std::vector<JSAMPROW> pointers(kBandRows);
  for (std::uint32_t i = 0; i < kBandRows; ++i)
    pointers[i] = band.data() + row_bytes * i;
  while (info.output_scanline < height) {
    const std::uint32_t want = std::min(kBandRows, height - info.output_scanline);
    std::uint32_t have = 0;
    while (have < want) {
      JDIMENSION got = 0;
      if (!guarded(decoder, [&] { got = jpeg_read_scanlines(&info, pointers.data() + have, want - have); }))
        return false;
      if (got == 0) return false;  // a suspending source never happens from memory
      have += got;
    }
    sink.rows(band.data(), have);
  }
  // The rest of the file is read too: a warning there makes decode_picture's result differ.
  return guarded(decoder, [&] { jpeg_finish_decompress(&info); });
}

}  // namespace qv
