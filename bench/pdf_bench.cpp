// PDF import and the watched folder's scan.
//
// 1. A 40-page PDF (20 vector pages of many shapes, 20 pages each holding a camera-sized JPEG)
//    through import_pdf_pages on this thread, which runs the build's program as the PDF helper,
//    against poppler's own pdftoppm writing the same pages as JPEG at quality 90 with the long
//    side at 1800 pixels, one process. Target: at most 1.2 × pdftoppm's time. The same pages
//    drawn in this process show what the helper costs.
// 2. watch_tick over a folder of 10,000 pictures that are all seen already, against listing the
//    folder's names alone. Target: at most 2 × the listing. The linear look-up of every name
//    in `seen` that the scan used to do is timed for comparison.
//
//   pdf_bench [--rounds N] [--keep DIR]    (pdftoppm comes with poppler-utils)

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/sources/pdfs.h"
#include "app/sources/watch.h"
#include "bench_app.h"
#include "codec/codec.h"
#include "pdf/pdf.h"
#include "photos.h"
#include "platform/desktop_linux.h"
#include "platform/pdf_helper.h"
#include "storage/store.h"
#include "support/pdfs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::bench::Clock;
using qv::bench::seconds_since;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path write_bench_pdf(const fs::path& dir) {
  std::vector<std::string> photos;
  for (unsigned seed = 1; seed <= 2; ++seed)
    photos.push_back(*qv::encode_jpeg(qv::bench::make_photo(seed), 90));
  std::vector<qv::testing::PdfPageSpec> pages(40);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i % 2 == 0) {
      pages[i].shapes = 400;
    } else {
      pages[i].jpeg = photos[(i / 2) % photos.size()];
      pages[i].jpeg_width = static_cast<int>(qv::bench::kWidth);
      pages[i].jpeg_height = static_cast<int>(qv::bench::kHeight);
    }
  }
  const fs::path path = dir / "bench.pdf";
  write_bytes(path, qv::testing::make_pdf(pages));
  return path;
}

// pdftoppm run to its end; false when it could not start or failed.
bool run_pdftoppm(const fs::path& pdf, const fs::path& out_prefix) {
  const std::string input = pdf.string();
  const std::string prefix = out_prefix.string();
  const char* argv[] = {"pdftoppm", "-jpeg",       "-jpegopt",     "quality=90", "-scale-to",
                        "1800",     input.c_str(), prefix.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdftoppm", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SteppedClock : public qv::Clock {
 public:
  double now() const override { return time; }
  double time = 1000.0;
};

int bench_pdf(const fs::path& dir, int rounds) {
  std::printf("writing the 40-page PDF…\n");
  const fs::path pdf = write_bench_pdf(dir);
  std::printf("  %s: %.1f MiB\n", pdf.c_str(), static_cast<double>(fs::file_size(pdf)) / (1 << 20));
  qv::LinuxDesktop desktop;
  std::vector<double> ours;
  std::vector<double> in_process;
  std::vector<double> theirs;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    const qv::PdfImport import = qv::import_pdf_pages(desktop, pdf, 0, {});
    ours.push_back(seconds_since(start));
    if (import.reason || import.pages.size() != 40) {
      std::fprintf(stderr, "pdf_bench: the import failed: %s\n",
                   import.reason.value_or("pages missing").c_str());
      return 1;
    }
    start = Clock::now();
    const auto drawn = qv::render_pdf_pages(pdf);
    in_process.push_back(seconds_since(start));
    if (!drawn) {
      std::fprintf(stderr, "pdf_bench: drawing in this process failed: %s\n", drawn.error().text.c_str());
      return 1;
    }
    const fs::path out = dir / ("ppm-" + std::to_string(r));
    fs::create_directories(out);
    start = Clock::now();
    if (!run_pdftoppm(pdf, out / "page")) {
      std::fprintf(stderr, "pdf_bench: pdftoppm failed (install poppler-utils)\n");
      return 1;
    }
    theirs.push_back(seconds_since(start));
    fs::remove_all(out);
  }
  const double a = median(ours);
  const double b = median(theirs);
  std::printf("PDF import, 40 pages, one thread: import_pdf_pages %.3f s, pdftoppm %.3f s (medians of %d)\n",
              a, b, rounds);
  std::printf("  drawn in this process instead of the helper: %.3f s\n", median(in_process));
  std::printf("  ratio %.2f (target at most 1.20): %s\n", a / b, a <= 1.2 * b ? "met" : "MISSED");
  return a <= 1.2 * b ? 0 : 1;
}

int bench_watch(const fs::path& dir, int rounds) {
  const fs::path folder = dir / "shots";
  fs::create_directories(folder);
  qv::WatchFolder watch;
  watch.path = folder;
  for (int i = 0; i < 10000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Screenshot %05d.png", i);
    std::ofstream(folder / name).put('x');
    watch.seen.push_back(name);
  }
  watch.skipped = watch.seen;

  qv::bench::BenchHost<> host;
  SteppedClock clock;
  auto store = qv::open_board_folder(dir / "board");
  if (!store) {
    std::fprintf(stderr, "pdf_bench: %s\n", store.error().text.c_str());
    return 1;
  }
  qv::App app(std::move(*store), host, clock);
  app.board.watch = watch;

  std::vector<double> tick;
  std::vector<double> names;
  std::vector<double> linear;
  std::size_t listed = 0;
  for (int r = 0; r < rounds * 10; ++r) {
    clock.time += qv::WATCH_SCAN_EVERY;
    auto start = Clock::now();
    app.watch_tick();
    tick.push_back(seconds_since(start));

    start = Clock::now();
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.push_back(entry.path().filename().string());
    names.push_back(seconds_since(start));
    listed = found.size();

    // The scan as it was: every entry looked at, then searched for in the list.
    start = Clock::now();
    auto listing = qv::list_pictures(folder);
    std::size_t unseen = 0;
    for (const qv::FolderEntry& entry : std::get<std::vector<qv::FolderEntry>>(listing))
      unseen += std::find(watch.seen.begin(), watch.seen.end(), entry.name) == watch.seen.end();
    linear.push_back(seconds_since(start));
    if (unseen != 0 || !app.board.items.empty()) {
      std::fprintf(stderr, "pdf_bench: a seen picture was taken\n");
      return 1;
    }
  }
  const double t = median(tick);
  const double n = median(names);
  std::printf(
      "watch_tick over %zu seen pictures: %.2f ms; names-only listing %.2f ms; linear look-up as before "
      "%.2f ms (medians of %d)\n",
      listed, t * 1e3, n * 1e3, median(linear) * 1e3, rounds * 10);
  std::printf("  ratio %.2f (target at most 2.00): %s\n", t / n, t <= 2.0 * n ? "met" : "MISSED");
  return t <= 2.0 * n ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The reader and the helper from the build, not beside this program.
  qv::use_pdf_module_file(QUIVERLEN_PDF_MODULE);
  qv::use_pdf_helper_command({QUIVERLEN_EXECUTABLE});
  int rounds = 3;
  fs::path keep;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keep = argv[++i];
    } else {
      std::fprintf(stderr, "usage: pdf_bench [--rounds N] [--keep DIR]\n");
      return 2;
    }
  }
  const fs::path root = qv::bench::private_folder(keep);
  const fs::path dir = root / "work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const int pdf = bench_pdf(dir, rounds);
  const int watch = bench_watch(dir, rounds);
  if (keep.empty()) fs::remove_all(root);
  return pdf | watch;
}
