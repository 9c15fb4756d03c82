/*
 * Exports small boards to PNG files in a temporary folder and checks what ends up on disk. File
 * names come from a time in seconds, a name already taken gets a number added, and a failed export
 * must leave neither a file nor a temporary behind. One test lowers a limit of the whole process
 * and has to put it back.
 */
#include "export/png_export.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "codec/codec.h"
#include "support/export_board.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::names_in;
using testing::TempDir;

// Times before 1970 are held to the epoch. The other cases cover a leap day in a century year and
// the last second with a four-digit year, which needs more than 32 bits.
TEST(ExportFileName, UtcAndZeroPadded) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "quiverlen-1970-01-01-000000.png"},
      {-5, "quiverlen-1970-01-01-000000.png"},
      {1741183502, "quiverlen-2025-03-05-140502.png"},
      {951782400, "quiverlen-2000-02-29-000000.png"},
      {253402300799, "quiverlen-9999-12-31-235959.png"},
  };
  for (const auto& [seconds, name] : cases)
    EXPECT_EQ(export_file_name(seconds), name) << seconds;
}

class PngExport : public ::testing::Test {
 protected:
  // Neither item refers to a picture file, so the images folder these tests pass need not exist.
  std::vector<Item> notes = {item_at(1, Kind::Note{"hello", 0}, {0, 0}, {100, 50}),
                             item_at(2, Kind::Frame{"f"}, {200, 0}, {50, 50})};
  TempDir dir;
};

TEST_F(PngExport, MakesTheFolderAndNeverReplacesAFile) {
  const fs::path folder = dir / "deep/er/exports";
  const std::int64_t when = 1741183502;
  const auto first = export_png(dir / "images", folder, notes, Watermark{}, {}, when);
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ(*first, folder / "quiverlen-2025-03-05-140502.png");
  // Read before the later exports, so that a replaced file would show up as changed bytes.
  const std::string first_bytes = testing::read_file(*first);
  const auto decoded = decode_picture(first_bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 314u);

  // The same second twice more: new names, the first file untouched.
  const auto second = export_png(dir / "images", folder, {notes[0]}, Watermark{}, {}, when);
  const auto third = export_png(dir / "images", folder, notes, Watermark{}, {}, when);
  ASSERT_TRUE(second.ok() && third.ok());
  EXPECT_EQ(second->filename(), "quiverlen-2025-03-05-140502-2.png");
  EXPECT_EQ(third->filename(), "quiverlen-2025-03-05-140502-3.png");
  EXPECT_EQ(testing::read_file(*first), first_bytes);
  // The exact list also rules out leftover temporaries. It is in byte order, where '-' comes
  // before '.', so the plain name is last.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"quiverlen-2025-03-05-140502-2.png",
                                                        "quiverlen-2025-03-05-140502-3.png",
                                                        "quiverlen-2025-03-05-140502.png"}));
}

TEST_F(PngExport, FailuresLeaveNothingBehind) {
  const fs::path folder = dir / "exports";
  // Nothing to draw, a missing picture: no folder work, no file.
  EXPECT_EQ(export_png(dir / "images", folder, {}, Watermark{}, {}, 0).error().text, "nothing to export");
  const auto missing = export_png(
      dir / "images", folder, {item_at(1, Kind::Image{}, {0, 0}, {9, 9}, "gone.png")}, Watermark{}, {}, 0);
  EXPECT_EQ(missing.error().text.rfind("gone.png: ", 0), 0u);
  EXPECT_FALSE(fs::exists(folder));

  // The folder cannot be made: a file stands in its place.
  testing::write_file(dir / "blocked", "x");
  EXPECT_FALSE(export_png(dir / "images", dir / "blocked" / "exports", notes, Watermark{}, {}, 0).ok());

  // The file cannot be written out (a file size limit holds it to 100 bytes, also for root):
  // neither the claimed name nor the temporary stays.
  fs::create_directories(folder);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process; ignored, it lets the write fail with EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
  // without privileges.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit is lifted right after this call, ahead of the assertions: a failed one returns from
  // the test and would leave later writes in the process capped.
  const auto cut = export_png(dir / "images", folder, notes, Watermark{}, {}, 0);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().text, std::strerror(EFBIG));
  EXPECT_TRUE(names_in(folder).empty());
}

}  // namespace
}  // namespace qv
