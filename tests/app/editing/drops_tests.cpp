/*
 * Tests how paths handed to the app are told apart as pictures, PDFs and the rest, and how a
 * folder is searched for pictures. The tests build real files, links and pipes in a temporary
 * directory, because the answer depends on the first bytes and the kind of file and not on the
 * name. Order is part of the contract: a folder search returns sorted paths, and the splits keep
 * the order they were given.
 */
#include "app/editing/drops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Only the eight-byte signature is genuine PNG. No image data follows, so detection must not
// depend on decoding.
constexpr std::string_view kPng = "\x89PNG\r\n\x1a\nrest";

TEST(PictureDetection, ByContentNeverByName) {
  testing::TempDir dir;
  // Contents with zero bytes are built with an explicit length, since a plain literal would end at
  // the first zero. The AVIF cases count 4 + 8 = 12 bytes, and their literal is split because the
  // f of ftyp would otherwise be read as another hex digit of \x20. The two differ only in the
  // second byte, and that alone decides the answer.
  const struct {
    std::string name;
    std::string bytes;
    bool picture;
  } cases[] = {
      {"photo.jpg", "just some text", false},
      {"notes.txt", std::string(kPng), true},
      {"empty.png", "", false},
      {"a.jpg", "\xff\xd8\xff\xe0", true},
      {"a.webp", std::string("RIFF\x10\x20\x30\x40WEBPVP8 ", 16), true},
      {"a.tif", std::string("II\x2a\0", 4), true},
      {"a.avif",
       std::string("\0\0\0\x20"
                   "ftypavif",
                   12),
       true},
      {"a.avif2",
       std::string("\0\1\0\x20"
                   "ftypavif",
                   12),
       false},  // the mask keeps the first two bytes
      {"a.ppm", "P6\n1 1\n255\n", true},
      {"short.png", "\x89PN", false},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    EXPECT_EQ(is_picture_file(dir / c.name), c.picture) << c.name;
  }
  // A path that names nothing gives a plain false, and so does a folder with a picture's name.
  EXPECT_FALSE(is_picture_file(dir / "missing.png"));
  fs::create_directories(dir / "folder.png");
  EXPECT_FALSE(is_picture_file(dir / "folder.png"));
  fs::create_symlink(dir / "notes.txt", dir / "link.png");
  EXPECT_TRUE(is_picture_file(dir / "link.png")) << "read through the link, by its content";
}

// What the user hands in is read through its links: a link to a picture or a PDF is that
// picture or PDF. A link leading to nothing readable, to a pipe or to a folder is neither.
TEST(PictureDetection, HandedInLinksAreReadThroughToWhatTheyName) {
  testing::TempDir dir;
  write_file(dir / "real" / "red.png", kPng);
  write_file(dir / "real" / "scan.pdf", "%PDF-1.4");
  write_file(dir / "real" / "notes.txt", "text");
  ASSERT_EQ(::mkfifo((dir / "real" / "pipe.png").c_str(), 0600), 0);
  fs::create_directories(dir / "real" / "folder.png");
  // Link names and targets disagree on purpose: picture has no extension yet leads to a PNG, while
  // notes.png leads to text.
  const struct {
    const char* link;
    const char* target;
    bool picture;
    bool pdf;
  } cases[] = {
      {"red.png", "red.png", true, false},        {"picture", "red.png", true, false},
      {"scan.pdf", "scan.pdf", false, true},      {"notes.png", "notes.txt", false, false},
      {"gone.png", "missing.png", false, false},  {"pipe.png", "pipe.png", false, false},
      {"folder.png", "folder.png", false, false},
  };
  // The links get a folder of their own, so the search below meets links only and none of the real
  // files.
  fs::create_directories(dir / "in");
  for (const auto& c : cases)
    fs::create_symlink(dir / "real" / c.target, dir / "in" / c.link);
  fs::create_symlink(dir / "in" / "red.png", dir / "in" / "twice.png");  // a link to a link
  for (const auto& c : cases) {
    EXPECT_EQ(is_picture_file(dir / "in" / c.link), c.picture) << c.link;
    EXPECT_EQ(is_pdf_file(dir / "in" / c.link), c.pdf) << c.link;
  }
  EXPECT_TRUE(is_picture_file(dir / "in" / "twice.png"));
  // A dropped folder's own entries are handed in too.
  std::vector<fs::path> found;
  collect_folder_pictures(dir / "in", 0, found);
  // Of the eight links three lead to a picture, and they come back sorted by link name under the
  // link's path, not the target's.
  EXPECT_EQ(found, (std::vector<fs::path>{dir / "in" / "picture", dir / "in" / "red.png",
                                          dir / "in" / "twice.png"}));
}

TEST(PictureDetection, PipeIsNeverOpened) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  // Opening a pipe for reading waits for a writer; the test must come back at once.
  auto answer = std::async(std::launch::async, [&] { return is_picture_file(dir / "pipe.png"); });
  // The call runs on a thread of its own so that this wait can have a limit and report a blocked
  // open.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  std::vector<fs::path> found;
  // The folder search meets the same pipe and has to pass over it too.
  collect_folder_pictures(dir.path(), 0, found);
  EXPECT_TRUE(found.empty());
}

TEST(FolderPictures, SortedDepthFirstHiddenSkippedThreeLevels) {
  testing::TempDir dir;
  for (const char* name : {"B.png", "a.png", "C/x.png", ".cache/h.png", "C/.hidden.png", "notes.txt",
                           "d1/d2/d3/deep.png", "d1/d2/d3/d4/too-deep.png"})
    write_file(dir / name, name == std::string("notes.txt") ? "text" : std::string(kPng));
  std::vector<fs::path> found;
  collect_folder_pictures(dir.path(), 0, found);
  // Names sort by byte value, so capitals come before small letters. C/x.png stands where its
  // folder C sorts, between B.png and a.png. Files three folders down are found, and those in d4,
  // one deeper, are not.
  const std::vector<fs::path> expected{dir / "B.png", dir / "C/x.png", dir / "a.png",
                                       dir / "d1/d2/d3/deep.png"};
  EXPECT_EQ(found, expected);
}

TEST(FolderPictures, StopsAtFiveHundred) {
  testing::TempDir dir;
  for (int i = 0; i < 600; ++i) {
    char name[16];
    // Padding to three digits makes name order equal number order, which the check on the last
    // entry relies on.
    std::snprintf(name, sizeof name, "p%03d.png", i);
    write_file(dir / name, kPng);
  }
  std::vector<fs::path> found;
  collect_folder_pictures(dir.path(), 0, found);
  ASSERT_EQ(found.size(), 500u);
  // Of p000 to p599 the first 500 in sorted order are kept, so the cut does not depend on the
  // order in which the system lists the folder.
  EXPECT_EQ(found.back(), dir / "p499.png");
}

TEST(PathSplits, KeepOrder) {
  testing::TempDir dir;
  write_file(dir / "a.txt", "text");
  write_file(dir / "b.png", kPng);
  write_file(dir / "c.pdf", "%PDF-1.4");
  write_file(dir / "d.jpg", "\xff\xd8\xff\xe0");
  auto [pictures, others] = split_pictures({dir / "a.txt", dir / "b.png", dir / "c.pdf", dir / "d.jpg"});
  EXPECT_EQ(pictures, (std::vector<fs::path>{dir / "b.png", dir / "d.jpg"}));
  // The second split works on what the first left over, a.txt and c.pdf, so each path ends up in
  // exactly one list.
  auto [pdfs, rest] = split_pdfs(others);
  EXPECT_EQ(pdfs, std::vector<fs::path>{dir / "c.pdf"});
  EXPECT_EQ(rest, std::vector<fs::path>{dir / "a.txt"});

  // A path that cannot be read is left out instead of leaving an empty entry, so a.txt moves up to
  // index 1. Files that are not pictures are read as well.
  const auto files = read_dropped_files({dir / "b.png", dir / "gone.png", dir / "a.txt"});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].bytes, kPng);
  EXPECT_EQ(files[1].path, dir / "a.txt");
}

}  // namespace
}  // namespace qv
