/*
 * Covers the steps around installing an update: telling an installed copy from any other, finding
 * its keyring, wording a failed installation, and checking a downloaded package. The first three
 * need only paths, small files and strings. The package check works on real signed packages, which
 * a script builds once for the whole suite.
 */
#include "platform/update_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(UpdateInstall, OnlyTheFolderTheMarkerNamesIsAnInstalledCopy) {
  testing::TempDir dir;
  const fs::path folder = dir / "usr" / "lib" / "quiverlen";
  fs::create_directories(folder);
  const fs::path program = folder / "quiverlen";
  std::ofstream(program) << "program";
  const fs::path marker = folder / "installed-from-package";
  // The marker must hold the program's own folder, with at most a line end after it. The folder
  // here lies below the temporary directory, so "/usr/lib/quiverlen" names another place and
  // fails; a trailing slash fails too, as the text is not normalised.
  const struct {
    std::optional<std::string> marker;
    bool installed;
  } cases[] = {
      {std::nullopt, false},           // a build tree
      {folder.string() + "\n", true},  // as the package writes it, for where it put it
      {folder.string(), true},
      {"/usr/lib/quiverlen\n", false},  // the package unpacked or copied elsewhere
      {folder.string() + "/\n", false},
      {"\n", false},
  };
  for (const auto& c : cases) {
    // Clears the previous case's marker, so that the case without one really has none.
    fs::remove(marker);
    if (c.marker) std::ofstream(marker) << *c.marker;
    EXPECT_EQ(is_installed_program(program), c.installed) << c.marker.value_or("(no marker)");
  }
  fs::remove(marker);
  fs::create_directory(marker);
  EXPECT_FALSE(is_installed_program(program));
  fs::remove(marker);
  // The text reached through the link is right, and still the answer is no: the marker has to be a
  // regular file itself.
  std::ofstream(dir / "named") << folder.string() << "\n";
  fs::create_symlink(dir / "named", marker);
  EXPECT_FALSE(is_installed_program(program));
}

// The keyring path follows from the program's own path, so a tree below /tmp/root uses the keyring
// below /tmp/root and not the system's.
TEST(UpdateInstall, TheKeyringIsTheInstalledPackages) {
  EXPECT_EQ(update_keyring("/usr/lib/quiverlen/quiverlen"),
            "/usr/share/keyrings/quiverlen-update-keyring.gpg");
  EXPECT_EQ(update_keyring("/tmp/root/usr/lib/quiverlen/quiverlen"),
            "/tmp/root/usr/share/keyrings/quiverlen-update-keyring.gpg");
}

TEST(UpdateInstall, FailureTexts) {
  // For codes 126 and 127 the text speaks of the password prompt. Otherwise the last "E: " line of
  // the log is quoted without its prefix: the later W: line is passed over, and of two errors the
  // second wins. With no such line, the exit code is all there is to show.
  const struct {
    int exit_code;
    const char* log;
    const char* text;
  } cases[] = {
      {126, "", "the password prompt was closed"},
      {127, "Error executing command as another user: Not authorized\n", "the password was refused"},
      {100, "Reading package lists...\nE: Unsupported file /c/q.deb given on commandline\nW: x\n",
       "apt-get couldn't install it: Unsupported file /c/q.deb given on commandline"},
      {100, "E: first\nE: Sub-process /usr/bin/dpkg returned an error code (1)\n",
       "apt-get couldn't install it: Sub-process /usr/bin/dpkg returned an error code (1)"},
      {1, "Reading package lists...\n", "apt-get couldn't install it (exit code 1)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(install_failure_text(c.exit_code, c.log), c.text) << c.exit_code;
}

// Packages and signatures made with a throwaway key, as the maker's build would make them.
struct SignedPackages : ::testing::Test {
  // Shared by the suite's tests and valid only from SetUpTestSuite to TearDownTestSuite; at()
  // dereferences it without a check.
  static testing::TempDir* dir;
  static void SetUpTestSuite() {
    dir = new testing::TempDir;
    auto made = run_and_capture(
        {"bash", QUIVERLEN_TEST_SUPPORT "/make_update_packages.sh", dir->path().string(), "9.9.9"});
    ASSERT_TRUE(made.ok()) << made.error().text;
    ASSERT_EQ(made->exit_code, 0);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static fs::path at(const char* name) { return *dir / name; }
};
testing::TempDir* SignedPackages::dir = nullptr;

TEST_F(SignedPackages, OnlyTheMakersQuiverlenOfTheManifestsVersionPasses) {
  const fs::path package = at("quiverlen_9.9.9_amd64.deb");
  const fs::path signature = at("quiverlen_9.9.9_amd64.deb.sig");
  // Opening the stream is what creates the file; nothing is written to it.
  std::ofstream(at("empty.gpg")).flush();
  std::ofstream(at("broken.sig")) << "not a signature";
  // An error of nullopt means the package passes, and a version of nullopt accepts any version.
  // The extras package gets as far as the name check, so its signature was accepted: a good
  // signature alone does not let another package in. Versions are compared whole, so 9.9.9 does
  // not pass for 9.9.10.
  const struct {
    fs::path package, signature, keyring;
    std::optional<std::string_view> version;
    std::optional<std::string> error;
  } cases[] = {
      {package, signature, at("keyring.gpg"), "9.9.9", std::nullopt},
      {package, signature, at("keyring.gpg"), std::nullopt, std::nullopt},
      {package, at("other-key.sig"), at("keyring.gpg"), "9.9.9",
       "the download isn't signed by Quiverlen's maker"},
      {package, at("broken.sig"), at("keyring.gpg"), "9.9.9",
       "the download isn't signed by Quiverlen's maker"},
      {package, at("missing.sig"), at("keyring.gpg"), "9.9.9",
       "the download isn't signed by Quiverlen's maker"},
      // A package built without the maker's keys trusts none.
      {package, signature, at("empty.gpg"), "9.9.9", "the download isn't signed by Quiverlen's maker"},
      {at("quiverlen-extras_9.9.9_amd64.deb"), at("quiverlen-extras_9.9.9_amd64.deb.sig"), at("keyring.gpg"),
       std::nullopt, "the download is quiverlen-extras 9.9.9, not quiverlen (any version)"},
      {package, signature, at("keyring.gpg"), "9.9.10",
       "the download is quiverlen 9.9.9, not quiverlen 9.9.10"},
  };
  for (const auto& c : cases) {
    const Result<void> checked = check_update_package(c.package, c.signature, c.keyring, c.version);
    EXPECT_EQ(checked.ok() ? std::nullopt : std::optional(checked.error().text), c.error)
        << c.package.filename() << " " << c.signature.filename() << " " << c.keyring.filename();
  }
}

}  // namespace
}  // namespace qv
