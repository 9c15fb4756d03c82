// The contact sheet of 100 camera-sized photographs (4000 × 3000 JPEGs), A4, 3 per row, against
// vipsthumbnail making the same thumbnails (the sheet's pixel box, JPEG quality 88), each on as
// many processes as the sheet has workers, one thread each. Targets, measured in the same run:
// - write_contact_sheet at most 1.2 × the peer's time;
// - peak memory during it at most the document + 2 decoded pictures + 64 MiB.
//
//   contact_bench [--files N] [--keep DIR] [--photos smooth|camera|plasma]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec.h"
#include "contact/contact_sheet.h"
#include "contact/sheet_picture.h"
#include "export/item_picture.h"
#include "filters/filters.h"
#include "photos.h"
#include "storage/files.h"

// Makes or reuses a folder of photographs, turns them into board items, then times two ways of
// shrinking them: vipsthumbnail in child processes, and write_contact_sheet in this one. Elapsed
// time and peak memory decide the exit code; CPU time and the pixel comparison are only printed.
// The order matters: the peak is reset just before the sheet is written and read just after, so
// the full-size decodes of the comparison, which runs last, stay out of it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::peak_rss_mib;
using qv::bench::reset_peak_rss;
using qv::bench::seconds_since;

// vipsthumbnail over the files, split round-robin over `processes` processes of one thread
// each; false when one of them fails.
bool run_vipsthumbnail(const std::vector<fs::path>& photos, std::size_t processes, std::uint32_t px_w,
                       std::uint32_t px_h, const fs::path& out) {
  // Our value goes in first and an inherited VIPS_CONCURRENCY is skipped below, so a child finds
  // the name once, set to one thread.
  std::vector<std::string> env = {"VIPS_CONCURRENCY=1"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("VIPS_CONCURRENCY=", 0) != 0) env.emplace_back(*e);
  // These are pointers into the strings of `env`, which must not change from here on: a push_back
  // could move them. The null at the end marks the list's length for posix_spawnp.
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string size = std::to_string(px_w) + "x" + std::to_string(px_h);
  // vipsthumbnail puts each input's base name in place of %s. No shell is involved, so the
  // brackets need no quoting.
  std::string output = (out / "%s.jpg[Q=88]").string();
  std::vector<pid_t> children;
  // The second condition keeps a process from starting with no files when there are fewer
  // photographs than processes.
  for (std::size_t p = 0; p < processes && p < photos.size(); ++p) {
    std::vector<std::string> args = {"vipsthumbnail", "-s", size, "-o", output};
    // With 100 photographs and 8 processes, process 0 takes 0, 8, ... 96 (13 files) and process 4
    // takes 4, 12, ... 92 (12 files).
    for (std::size_t i = p; i < photos.size(); i += processes)
      args.push_back(photos[i].string());
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
    children.push_back(pid);
  }
  bool ok = true;
  for (const pid_t pid : children) {
    int status = 0;
    // waitpid stands before `ok` in the chain, so every child is waited for even after one has
    // failed. RUSAGE_CHILDREN counts only children that have been waited for, so the peer's CPU
    // time depends on this too.
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  return ok;
}

// The largest channel difference and the mean absolute difference, over all photographs, of
// the sheet's pictures (before JPEG) against resizing the whole decode.
struct Difference {
  int largest = 0;
  double mean = 0;
  // Also false when either picture of a pair could not be made.
  bool sizes_equal = true;
};
// Thread t takes items t, t + threads, and so on, and writes only to those items' slots. That
// needs no lock; the slots are merged once all threads have joined.
Difference compare_with_whole_decodes(const fs::path& images, const std::vector<qv::Item>& items,
                                      const qv::SheetLayout& layout, std::size_t threads) {
  std::vector<int> largest(items.size(), 0);
  std::vector<double> sum(items.size(), 0);
  std::vector<std::size_t> count(items.size(), 0);
  // char, not bool: vector<bool> packs its flags into shared words, and threads writing
  // neighbouring flags would race.
  std::vector<char> equal(items.size(), 1);
  qv::PictureBudget budget(std::uint64_t{96} << 20);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (std::size_t i = t; i < items.size(); i += threads) {
        auto whole = qv::load_item_picture(images, items[i], qv::item_filter(items[i]));
        auto ours = qv::sheet_picture(images, items[i], layout.px_w, layout.px_h, budget);
        if (!whole || !ours) {
          equal[i] = 0;
          continue;
        }
        const qv::PictureSize size =
            qv::sheet_picture_size({whole->width, whole->height}, layout.px_w, layout.px_h);
        const qv::Picture old = qv::resize(*whole, size.width, size.height, qv::ResizeFilter::CatmullRom);
        // The loop below indexes both pictures with one offset, so pictures of different sizes
        // must not reach it.
        if (old.width != ours->width || old.height != ours->height) {
          equal[i] = 0;
          continue;
        }
        for (std::size_t b = 0; b < old.rgba.size(); ++b) {
          // Skips alpha, the fourth byte of each pixel, so a pixel adds three channels to the
          // count.
          if (b % 4 == 3) continue;
          const int d = std::abs(int{old.rgba[b]} - int{ours->rgba[b]});
          largest[i] = std::max(largest[i], d);
          sum[i] += d;
          ++count[i];
        }
      }
    });
  }
  for (auto& w : workers)
    w.join();
  Difference out;
  double total = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    out.largest = std::max(out.largest, largest[i]);
    out.sizes_equal = out.sizes_equal && equal[i];
    total += sum[i];
    n += count[i];
  }
  // Weighted by channels, not a mean of each picture's mean: sums of 300 over 300 channels and 0
  // over 100 give 0.75, not 0.5. With nothing compared it is 0.
  out.mean = n ? total / static_cast<double>(n) : 0;
  return out;
}

// CPU seconds (user and system) of this process, or of its ended children.
double cpu_seconds(int who) {
  // Zeroed, so a failed call reads as no time.
  rusage usage{};
  ::getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  const qv::bench::PhotoArgs args = qv::bench::photo_args(argc, argv, 100);
  const std::size_t files = args.files;
  const fs::path& keep = args.keep;
  // The process id keeps runs at the same time in separate folders. A folder given with --keep is
  // used as it is and left in place at the end.
  const fs::path root =
      keep.empty() ? fs::temp_directory_path() / ("contact-bench-" + std::to_string(::getpid())) : keep;
  const fs::path images = root / "images";
  fs::create_directories(images);
  // Indexed by the numeric value of args.kind, so the order must follow that enum.
  const char* kinds[] = {"smooth", "camera", "plasma"};
  std::printf("writing %zu %s photographs of %u x %u ...\n", files, kinds[static_cast<int>(args.kind)],
              qv::bench::kWidth, qv::bench::kHeight);
  const std::vector<fs::path> photos = qv::bench::write_photos_of(args.kind, images, files);
  std::uintmax_t file_bytes = 0;
  for (const fs::path& photo : photos)
    file_bytes += fs::file_size(photo);

  std::vector<qv::Item> items;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    qv::Item item;
    item.id = i + 1;
    // The name alone, as the images folder is passed separately.
    item.file = photos[i].filename().string();
    item.size = {400.0f, 300.0f};
    item.caption = "Reference " + std::to_string(i + 1) + ": light falling across the shapes";
    items.push_back(std::move(item));
  }
  // The peer's pixel box comes from this layout, so its 3 and A4 must match the
  // write_contact_sheet call below.
  const qv::SheetLayout layout = qv::sheet_layout(3, qv::Paper::A4);
  // hardware_concurrency may return 0 when the number is unknown.
  const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());

  // The peer first: its processes do not touch this one's peak memory.
  const fs::path thumbs = root / "vips";
  // Clears thumbnails that an interrupted run left in a kept folder.
  fs::remove_all(thumbs);
  fs::create_directories(thumbs);
  // The counter is cumulative, so the peer's share is a difference of two readings.
  const double peer_cpu_before = cpu_seconds(RUSAGE_CHILDREN);
  auto start = Clock::now();
  if (!run_vipsthumbnail(photos, workers, layout.px_w, layout.px_h, thumbs)) {
    std::fprintf(stderr, "contact_bench: vipsthumbnail failed (is libvips-tools installed?)\n");
    return 1;
  }
  const double peer_s = seconds_since(start);
  const double peer_cpu = cpu_seconds(RUSAGE_CHILDREN) - peer_cpu_before;
  fs::remove_all(thumbs);

  const double before_mib = peak_rss_mib();
  reset_peak_rss();
  const double cpu_before = cpu_seconds(RUSAGE_SELF);
  start = Clock::now();
  const fs::path target = root / "sheet.pdf";
  auto pages =
      qv::write_contact_sheet(images, items, "Contact bench", "2026-03-05", 3, qv::Paper::A4, target);
  const double sheet_s = seconds_since(start);
  const double sheet_cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
  const double peak_mib = peak_rss_mib();
  if (!pages) {
    std::fprintf(stderr, "contact_bench: %s\n", pages.error().text.c_str());
    return 1;
  }
  const double document_mib = static_cast<double>(fs::file_size(target)) / (1024.0 * 1024.0);
  // Four bytes a pixel: 4000 × 3000 gives 48,000,000 bytes, about 45.8 MiB. A 10 MiB document then
  // has a cap of 10 + 91.6 + 64, about 165.6 MiB.
  const double decoded_mib = 4.0 * qv::bench::kWidth * qv::bench::kHeight / (1024.0 * 1024.0);
  const double memory_cap = document_mib + 2 * decoded_mib + 64.0;
  const double ratio = sheet_s / peer_s;

  std::printf("photographs:         %.1f MiB of JPEG, %zu workers and peer processes\n",
              static_cast<double>(file_bytes) / (1024.0 * 1024.0), workers);
  std::printf("vipsthumbnail:       %.2f s (%u x %u box, Q 88)\n", peer_s, layout.px_w, layout.px_h);
  std::printf("write_contact_sheet: %.2f s (%.1f ms a picture), %llu pages, %.1f MiB\n", sheet_s,
              1000 * sheet_s / files, static_cast<unsigned long long>(*pages), document_mib);
  std::printf("ratio:               %.2f (target at most 1.2)\n", ratio);
  std::printf("cpu time:            %.2f s ours, %.2f s the peer's (%.2f)\n", sheet_cpu, peer_cpu,
              sheet_cpu / peer_cpu);
  std::printf("peak memory:         %.0f MiB (before: %.0f MiB; cap %.0f MiB)\n", peak_mib, before_mib,
              memory_cap);
  const Difference difference = compare_with_whole_decodes(images, items, layout, workers);
  std::printf("against whole decodes: largest channel difference %d, mean %.3f, sizes %s\n",
              difference.largest, difference.mean, difference.sizes_equal ? "equal" : "DIFFERENT");
  if (keep.empty()) fs::remove_all(root);
  // A pixel difference does not fail the run. Exit code 1 stands for a missed target as well as
  // for an error above.
  const bool ok = ratio <= 1.2 && peak_mib <= memory_cap;
  std::printf("%s\n", ok ? "targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
