/*
 * Checks clipboard access through the command-line programs xclip and wl-clipboard. The first
 * tests cover the plain functions that choose a type from a listing, turn file lists into paths
 * and build command lines. The rest run LinuxClipboard against a shell script named xclip, which a
 * fixture puts first on PATH and which answers from files in its own folder. That way pictures,
 * file lists, a hanging owner and a missing program are played through without a real clipboard.
 */
#include "platform/clipboard_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "codec/codec.h"
#include "support/env.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

TEST(ClipboardTypes, PicturesFirstThenFileLists) {
  struct Case {
    std::string listing;
    std::optional<std::string> picture;
    std::optional<std::string> files;
  };
  // The choice goes by a fixed preference, not by the listing's order: PNG wins though JPEG is
  // listed first, and WebP wins over the TIFF before it. Likewise text/uri-list beats the GNOME
  // type, which serves when it is the only file list.
  const Case cases[] = {
      {"TARGETS\nimage/jpeg\nimage/png\ntext/uri-list\n", "image/png", "text/uri-list"},
      {"TIMESTAMP\r\nimage/tiff\r\nimage/webp\r\nimage/gif\r\n", "image/webp", std::nullopt},
      {"x-special/gnome-copied-files\ntext/uri-list\nUTF8_STRING\n", std::nullopt, "text/uri-list"},
      {"x-special/gnome-copied-files\ntext/plain\n", std::nullopt, "x-special/gnome-copied-files"},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto types = clipboard_types(c.listing);
    EXPECT_EQ(picture_type(types), c.picture) << c.listing;
    EXPECT_EQ(file_list_type(types), c.files) << c.listing;
  }
}

TEST(ClipboardTypes, FileListsBecomePathLines) {
  struct Case {
    const char* list;
    const char* paths;
  };
  // A copy or cut heading and # lines are skipped, and so are other schemes and hosts other than
  // localhost. An escaped line break drops its entry, as it would split a result that has one path
  // per line, and so does an escaped NUL; a malformed escape such as %zz stays as written.
  const Case cases[] = {
      {"file:///home/ana/a%20b.png\r\nfile:///tmp/%C3%A9t%C3%A9.jpg\r\n", "/home/ana/a b.png\n/tmp/été.jpg"},
      {"copy\nfile:///home/ana/one.txt\nfile:///home/ana/two.txt", "/home/ana/one.txt\n/home/ana/two.txt"},
      {"cut\nfile:///x", "/x"},
      {"# a comment\nfile://localhost/srv/ref.png\n", "/srv/ref.png"},
      {"https://example.com/a.png\nsmb://server/share/b.png\nfile://server/c.png\nfile:///d.png", "/d.png"},
      {"FILE:///Upper.PNG", "/Upper.PNG"},
      {"file:///line%0Abreak.png\nfile:///nul%00.png\nfile:///ok%zz.png", "/ok%zz.png"},
      {"/plain/path.png", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file_list_paths(c.list), c.paths) << c.list;
}

TEST(ClipboardCommands, XclipOnX11AndWlClipboardOnWayland) {
  EXPECT_EQ(clipboard_read_command(false, "image/png"),
            (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}));
  EXPECT_EQ(clipboard_write_command(false, "image/png"),
            (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "image/png", "-i"}));
  EXPECT_EQ(clipboard_list_command(true), (std::vector<std::string>{"wl-paste", "--list-types"}));
  EXPECT_EQ(clipboard_read_command(true, "text/uri-list"),
            (std::vector<std::string>{"wl-paste", "--no-newline", "--type", "text/uri-list"}));
  EXPECT_EQ(clipboard_write_command(true, "image/png"),
            (std::vector<std::string>{"wl-copy", "--type", "image/png"}));
}

// A stub xclip on PATH: TARGETS lists `targets`, each type reads the file of that name in the
// stub's folder, and -i writes standard input to "written".
struct StubXclip : ::testing::Test {
  // bin is initialised from dir, so dir has to be declared before it.
  testing::TempDir dir;
  testing::ScopedEnv path{"PATH"};
  fs::path bin = dir / "bin";

  // The system folders stay on PATH because the script itself needs cat, dirname and tr.
  void SetUp() override { path.set(bin.string() + ":/usr/bin:/bin"); }
  void stub(const std::string& targets, const std::string& extra = "") {
    write_file(bin / "targets", targets);
    // The script relies on the order of arguments checked above: in xclip -selection clipboard -t
    // TYPE -o the type is $4 and the direction $5. The slash in a type becomes an underscore, so
    // image/png is answered from the file image_png.
    write_file(bin / "xclip", "#!/bin/sh\n" + extra +
                                  "type=$4\n"
                                  "case $5 in\n"
                                  "  -i) cat > \"$(dirname \"$0\")/written\" ;;\n"
                                  "  -o) case $type in\n"
                                  "        TARGETS) cat \"$(dirname \"$0\")/targets\" ;;\n"
                                  "        */*) cat \"$(dirname \"$0\")/$(echo \"$type\" | tr / _)\" ;;\n"
                                  "      esac ;;\n"
                                  "esac\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
  }
};

TEST_F(StubXclip, APictureIsReadAndDecoded) {
  stub("TARGETS\nimage/jpeg\nimage/png\n");
  const Picture shown = testing::noise(5, 3, 7);
  write_file(bin / "image_png", *encode_png(shown));
  LinuxClipboard clipboard(false);
  const auto picture = clipboard.picture();
  ASSERT_TRUE(picture.ok());
  // Two layers: the call may fail, and a successful one may still find no picture.
  ASSERT_TRUE(*picture);
  EXPECT_EQ((*picture)->width, 5u);
  EXPECT_EQ((*picture)->height, 3u);
  EXPECT_EQ((*picture)->rgba, shown.rgba);
  EXPECT_FALSE(clipboard.missing_program());
}

TEST_F(StubXclip, APictureOverTheBudgetKeepsOnlyItsSize) {
  stub("image/png\n");
  write_file(bin / "image_png", testing::png_declaring(20000, 10));
  LinuxClipboard clipboard(false);
  const auto picture = clipboard.picture();
  ASSERT_TRUE(picture.ok() && *picture);
  // The size is the one the file declares, and the picture still counts as found although it has
  // no pixels.
  EXPECT_EQ((*picture)->width, 20000u);
  EXPECT_TRUE((*picture)->rgba.empty());
}

TEST_F(StubXclip, ACopiedFileListIsReadAsPaths) {
  stub("x-special/gnome-copied-files\ntext/uri-list\n");
  write_file(bin / "text_uri-list", "file:///srv/a%20b.png\r\nfile:///srv/c.pdf\r\n");
  LinuxClipboard clipboard(false);
  EXPECT_EQ(clipboard.text(), "/srv/a b.png\n/srv/c.pdf");
  EXPECT_FALSE(*clipboard.picture());
}

TEST_F(StubXclip, AnOwnerThatNeverAnswersIsGivenUpOn) {
  // With exec the shell turns into sleep, so no child is left holding the output pipe once that
  // process is stopped.
  stub("image/png\n", "exec sleep 30\n");
  LinuxClipboard clipboard(false, 0.3);
  const auto start = std::chrono::steady_clock::now();
  const auto picture = clipboard.picture();
  // Well above the limit of 0.3 s, which leaves room for slow machines, and well below the 30 s
  // that the script sleeps.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(picture.ok());
  EXPECT_FALSE(*picture);
}

TEST_F(StubXclip, AnEmptyClipboardIsReadWithoutComplaints) {
  // A snip asks every 0.3 s; xclip's complaint would fill the terminal.
  stub("", "echo 'Error: target TARGETS not available' >&2; exit 1\n");
  LinuxClipboard clipboard(false);
  ::testing::internal::CaptureStderr();
  const auto picture = clipboard.picture();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(picture.ok());
  EXPECT_FALSE(*picture);
}

TEST_F(StubXclip, APictureIsWrittenAsPng) {
  stub("");
  const Picture copied = testing::noise(4, 6, 2);
  LinuxClipboard clipboard(false);
  ASSERT_TRUE(clipboard.set_picture(copied).ok());
  const auto decoded = decode_picture(read_file(bin / "written"));
  ASSERT_TRUE(decoded.ok());
  // PNG is lossless, so the decoded picture can be compared exactly.
  EXPECT_EQ(*decoded, copied);
}

TEST_F(StubXclip, AMissingProgramSaysWhatToInstall) {
  // Leaving out the system folders also hides an xclip that is really installed.
  path.set(bin.string());  // nothing in it
  LinuxClipboard x11(false);
  EXPECT_EQ(x11.missing_program(), "xclip is not installed (sudo apt install xclip)");
  EXPECT_EQ(x11.set_picture(testing::noise(2, 2, 1)).error().text,
            "xclip is not installed (sudo apt install xclip)");
  // Reading treats the missing program as an empty clipboard, while writing, above, returns the
  // error.
  EXPECT_FALSE(*x11.picture());
  LinuxClipboard wayland(true);
  EXPECT_EQ(wayland.missing_program(), "wl-clipboard is not installed (sudo apt install wl-clipboard)");
}

}  // namespace
}  // namespace qv
