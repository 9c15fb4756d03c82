/*
 * Renders items to a picture, encodes it as PNG and stores it under a name made from the UTC time.
 * Rendering and encoding happen in memory before a name is claimed, so a failure there leaves no
 * file. Claiming creates an empty file that holds the name; the finished bytes are then written
 * over it, and the empty file is removed if that write fails.
 */
#include "export/png_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "codec/codec.h"
#include "storage/files.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Days since 1970-01-01 as a proleptic Gregorian date (Howard Hinnant's civil_from_days).
void civil_from_days(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 0000-03-01, so the leap day ends each counted year. Day 0 becomes 719468: era 4,
  // day 135080 of the era, year 369 of the era, day 306, mp 10, which gives 1 January, and January
  // adds one to the year: 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Claims a free name for the export: O_EXCL makes two exports of one second pick two names.
Result<fs::path> claim_name(const fs::path& folder, const std::string& name) {
  // Cuts the last four characters, so the name must end in ".png".
  const std::string stem = name.substr(0, name.size() - 4);
  for (int n = 1; n < 10000; ++n) {
    const fs::path path = folder / (n == 1 ? name : stem + "-" + std::to_string(n) + ".png");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another try; a missing permission, say, would fail for the next
    // name too.
    if (errno != EEXIST) return Error{std::strerror(errno)};
  }
  return Error{std::strerror(EEXIST)};
}

}  // namespace

std::string export_file_name(std::int64_t unix_seconds) {
  // Clamped before the division, so neither the day nor the remainder can be negative.
  if (unix_seconds < 0) unix_seconds = 0;
  // 90061 gives day 1 and rest 3661, thus "quiverlen-1970-01-02-010101.png".
  const std::int64_t days = unix_seconds / 86400, rest = unix_seconds % 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  char text[96];
  std::snprintf(text, sizeof text, "quiverlen-%04lld-%02u-%02u-%02lld%02lld%02lld.png",
                static_cast<long long>(year), month, day, static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

Result<fs::path> export_png(const fs::path& images, const fs::path& folder, const std::vector<Item>& items,
                            const Watermark& watermark, const RenderOptions& options) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return export_png(images, folder, items, watermark, options,
                    std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

Result<fs::path> export_png(const fs::path& images, const fs::path& folder, const std::vector<Item>& items,
                            const Watermark& watermark, const RenderOptions& options,
                            std::int64_t unix_seconds) {
  Result<Picture> picture = render_items(images, items, watermark, options);
  if (!picture) return std::move(picture).error();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{ec.message()};
  Result<std::string> png = encode_png(*picture, PngOptions{6, options.pool, options.workers});
  if (!png) return std::move(png).error();
  *picture = Picture{};
  // From here on an empty file stands under the name, so each later failure has to remove it.
  Result<fs::path> path = claim_name(folder, export_file_name(unix_seconds));
  if (!path) return std::move(path).error();
  // Written beside the claimed name and renamed over it: the name never holds half a picture.
  if (auto written = write_file_atomically(*path, *png); !written) {
    // The error code overload does not throw, and its result is ignored: the caller gets the
    // reason the write failed.
    fs::remove(*path, ec);
    return std::move(written).error();
  }
  return path;
}

}  // namespace qv
