// The contact sheet of 100 camera photographs (4000 × 3000 JPEGs), A4, 3 per row, written on
// one thread, one picture at a time. Targets, measured in the same run:
// - write_contact_sheet at most 1.6 × the time to decode the same files alone on one thread;
// - peak memory during it at most the document + 2 decoded pictures + 64 MiB.
//
//   contact_bench [--files N] [--keep DIR]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "contact/contact_sheet.h"
#include "photos.h"
#include "storage/files.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;

}  // namespace

int main(int argc, char** argv) {
  const qv::bench::PhotoArgs args = qv::bench::photo_args(argc, argv, 100);
  const std::size_t files = args.files;
  const fs::path& keep = args.keep;
  const fs::path root =
      keep.empty() ? fs::temp_directory_path() / ("contact-bench-" + std::to_string(::getpid())) : keep;
  const fs::path images = root / "images";
  fs::create_directories(images);
  std::printf("writing %zu photographs of %u x %u ...\n", files, qv::bench::kWidth, qv::bench::kHeight);
  const std::vector<fs::path> photos = qv::bench::write_photos(images, files);

  std::vector<qv::Item> items;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    qv::Item item;
    item.id = i + 1;
    item.file = photos[i].filename().string();
    item.size = {400.0f, 300.0f};
    item.caption = "Reference " + std::to_string(i + 1) + ": light falling across the shapes";
    items.push_back(std::move(item));
  }

  // The decodes alone, one at a time on this thread.
  auto start = Clock::now();
  for (const fs::path& photo : photos) {
    auto bytes = qv::read_whole_file(photo);
    auto picture = bytes ? qv::decode_picture(*bytes) : qv::Result<qv::Picture>(qv::Error{"unreadable"});
    if (!picture) {
      std::fprintf(stderr, "contact_bench: %s: %s\n", photo.c_str(), picture.error().text.c_str());
      return 1;
    }
  }
  const double decode_s = seconds_since(start);

  const double before_mib = peak_rss_mib();
  reset_peak_rss();
  start = Clock::now();
  const fs::path target = root / "sheet.pdf";
  auto pages =
      qv::write_contact_sheet(images, items, "Contact bench", "2026-03-05", 3, qv::Paper::A4, target);
  const double sheet_s = seconds_since(start);
  const double peak_mib = peak_rss_mib();
  if (!pages) {
    std::fprintf(stderr, "contact_bench: %s\n", pages.error().text.c_str());
    return 1;
  }
  const double document_mib = static_cast<double>(fs::file_size(target)) / (1024.0 * 1024.0);
  const double decoded_mib = 4.0 * qv::bench::kWidth * qv::bench::kHeight / (1024.0 * 1024.0);
  const double memory_cap = document_mib + 2 * decoded_mib + 64.0;
  const double ratio = sheet_s / decode_s;

  std::printf("decode alone:        %.2f s (%.1f ms a picture)\n", decode_s, 1000 * decode_s / files);
  std::printf("write_contact_sheet: %.2f s (%.1f ms a picture), %llu pages, %.1f MiB\n", sheet_s,
              1000 * sheet_s / files, static_cast<unsigned long long>(*pages), document_mib);
  std::printf("ratio:               %.2f (target at most 1.6)\n", ratio);
  std::printf("peak memory:         %.0f MiB (before: %.0f MiB; cap %.0f MiB)\n", peak_mib, before_mib,
              memory_cap);
  if (keep.empty()) fs::remove_all(root);
  const bool ok = ratio <= 1.6 && peak_mib <= memory_cap;
  std::printf("%s\n", ok ? "targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
