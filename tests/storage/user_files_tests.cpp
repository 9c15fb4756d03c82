/*
 * Exercises the per-user state: where the configuration and data folders lie, settings.json,
 * recent.json, and the helpers for board names and paths. The fixture redirects the environment to
 * a throwaway root, so loading and saving run against real files there. Many tests compare both
 * the loaded value and the exact text on disk, because loading the recent list filters entries
 * without rewriting them, while adding a folder writes the filtered list back. Faulty files and
 * failed saves are expected to fall back quietly, so error texts are checked through the JSON
 * functions directly.
 */
#include "storage/user_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "storage/files.h"
#include "support/env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {
namespace fs = std::filesystem;

using testing::ScopedEnv;

// HOME points into a fresh temporary folder and the XDG variables are unset, so the
// configuration folder is <root>/home/.config/quiverlen.
class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quiverlen-user-XXXXXX").native();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and `pattern`
    // then holds the real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Recent entries are stored in canonical form. If the temporary directory were reached through
    // a link, paths built from an unresolved root would not compare equal to them.
    root_ = fs::canonical(pattern);
    cwd_ = fs::current_path();
    home_.set(root_ / "home");
    xdg_config_.unset();
    xdg_data_.unset();
  }
  void TearDown() override {
    // Some tests make root_ the working folder, so the old one is restored before the tree is
    // deleted. The error_code overload keeps a failed cleanup from throwing.
    fs::current_path(cwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path config() const { return root_ / "home/.config/quiverlen"; }
  // Creates the folder as well as naming it, since load_recent leaves out entries that are not
  // existing folders.
  fs::path folder(const std::string& name) const {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  // Dereferences the result unchecked, so the paths must be valid UTF-8; to_json fails for others.
  static std::string recent_json(const std::vector<fs::path>& boards) { return *to_json(Recent{boards}); }

  fs::path root_;
  fs::path cwd_;
  // The old values are captured when the fixture is constructed, before SetUp changes them, and
  // put back when it is destroyed, after TearDown.
  ScopedEnv home_{"HOME"};
  ScopedEnv xdg_config_{"XDG_CONFIG_HOME"};
  ScopedEnv xdg_data_{"XDG_DATA_HOME"};
};

TEST(UserFolders, FromEnvironment) {
  struct Case {
    UserEnvironment env;
    std::optional<UserFolders> expected;
  };
  const UserFolders in_home{"/h/.config/quiverlen", "/h/.local/share/quiverlen"};
  const UserFolders in_xdg{"/c/quiverlen", "/d/quiverlen"};
  // Each row gives HOME, XDG_CONFIG_HOME and XDG_DATA_HOME. The two folders are resolved
  // separately: with "/h", "/c" and "" the configuration comes from XDG and the data from HOME. An
  // absolute HOME is needed as soon as one XDG value is empty or relative.
  const Case cases[] = {
      {{"/h", "", ""}, in_home},
      {{"/h", "/c", "/d"}, in_xdg},
      {{"", "/c", "/d"}, in_xdg},
      {{"/h", "c", "./d"}, in_home},  // relative XDG values are ignored
      {{"/h", "/c", ""}, UserFolders{"/c/quiverlen", "/h/.local/share/quiverlen"}},
      {{"", "/c", ""}, std::nullopt},  // both folders are needed
      {{"", "", "/d"}, std::nullopt},
      {{"home", "", ""}, std::nullopt},
      {{"", "c", "/d"}, std::nullopt},
      {{"", "", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env.home) + " | " + std::string(c.env.xdg_config_home) + " | " +
                 std::string(c.env.xdg_data_home));
    auto got = user_folders(c.env);
    // A mismatch must end the test here, because both optionals are dereferenced below.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->config, c.expected->config);
    EXPECT_EQ(got->data, c.expected->data);
  }
}

TEST_F(UserFilesTest, BoardsLiveInTheDataFolder) {
  EXPECT_EQ(boards_root(), root_ / "home/.local/share/quiverlen");
  EXPECT_EQ(default_board_folder(), root_ / "home/.local/share/quiverlen/default");

  // The environment is read anew on every call.
  xdg_data_.set(root_ / "data");
  EXPECT_EQ(boards_root(), root_ / "data/quiverlen");
  EXPECT_EQ(default_board_folder(), root_ / "data/quiverlen/default");
  EXPECT_FALSE(fs::exists(root_ / "data"));  // nothing is created here
}

TEST_F(UserFilesTest, UnavailableFoldersAreNeitherReadNorWritten) {
  // A relative HOME gives no folders; were it used, the files below would be read and
  // rewritten relative to the working folder.
  const fs::path board = folder("board");
  const fs::path stray = root_ / "relhome/.config/quiverlen";
  const std::string settings = R"({"language": "es"})";
  const std::string recent = recent_json({board});
  testing::write_file(stray / "settings.json", settings);
  testing::write_file(stray / "recent.json", recent);
  // From here "relhome" would resolve to the folder holding the stray files, so using a relative
  // HOME would show up as changed results or files.
  fs::current_path(root_);
  home_.set("relhome");

  EXPECT_EQ(default_board_folder(), fs::path("quiverlen-board"));
  EXPECT_EQ(boards_root(), fs::path());
  // Appending to the empty root yields a plain relative path, not one under "/".
  EXPECT_EQ(boards_root() / "new board", fs::path("new board"));
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_TRUE(load_recent().empty());

  save_settings(Settings{false, false, false, "ca"});
  add_recent(folder("other"));
  EXPECT_EQ(testing::read_file(stray / "settings.json"), settings);
  EXPECT_EQ(testing::read_file(stray / "recent.json"), recent);

  home_.unset();
  save_settings(Settings{false, false, false, "ca"});
  EXPECT_EQ(load_settings(), Settings{});
  // SetUp only names this folder, so its existence would mean that a save had written there.
  EXPECT_FALSE(fs::exists(root_ / "home"));
  EXPECT_FALSE(fs::exists(root_ / ".config"));
}

TEST_F(UserFilesTest, SettingsAreSavedAsPrettyJsonAndReadBack) {
  EXPECT_EQ(load_settings(), Settings{});  // no file yet

  const Settings chosen{false, true, false, "ca"};
  save_settings(chosen);  // creates the missing configuration folders
  // The comparison is byte for byte: field order, two-space indent and no newline at the end.
  EXPECT_EQ(testing::read_file(config() / "settings.json"), R"({
  "animations": false,
  "minimap": true,
  "check_updates": false,
  "language": "ca"
})");
  EXPECT_EQ(load_settings(), chosen);

  save_settings(Settings{});
  EXPECT_EQ(load_settings(), Settings{});
  // A single entry means that overwriting left no temporary or backup file beside settings.json.
  EXPECT_EQ(std::distance(fs::directory_iterator(config()), fs::directory_iterator()), 1);
}

TEST_F(UserFilesTest, SettingsFileContents) {
  const Settings defaults;
  struct Case {
    const char* json;
    Settings expected;
  };
  // Expected values are in the order animations, minimap, check_updates, language. An array fills
  // fields by position, so [false, false] sets the first two and leaves true and "auto" for the
  // rest. Unknown fields are skipped and the language is not checked against a list, but a
  // repeated field, a byte order mark or text after the object spoils the whole file.
  const Case cases[] = {
      {R"({"language": "es"})", {true, true, true, "es"}},
      {R"({"language": "xx-anything"})", {true, true, true, "xx-anything"}},
      {R"({"minimap": false, "theme": {"dark": [1, 2, null]}})", {true, false, true, "auto"}},
      {R"([false, false])", {false, false, true, "auto"}},
      {R"({})", defaults},
      // Any fault gives all four defaults, not only the faulty field's.
      {R"({"animations": "yes", "language": "es"})", defaults},
      {R"({"minimap": false, "minimap": false})", defaults},
      {R"({"language": "es"} x)", defaults},
      {R"({"language": "es")", defaults},
      {"\xEF\xBB\xBF{}", defaults},
      {"", defaults},
      {"null", defaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    testing::write_file(config() / "settings.json", c.json);
    EXPECT_EQ(load_settings(), c.expected);
  }
  // load_settings hides the reason for a failure, so the message is checked on the parser itself.
  EXPECT_NE(from_json<Settings>("5").error().text.find("expected struct Settings"), std::string::npos);
}

TEST_F(UserFilesTest, SettingsFileThatIsAFolderGivesDefaults) {
  fs::create_directories(config() / "settings.json");
  EXPECT_EQ(load_settings(), Settings{});
  // The save cannot replace a folder; it must give up quietly, leaving the folder in place and
  // nothing next to it.
  save_settings(Settings{false, false, false, "es"});
  EXPECT_TRUE(fs::is_directory(config() / "settings.json"));
  EXPECT_EQ(std::distance(fs::directory_iterator(config()), fs::directory_iterator()), 1);
}

TEST_F(UserFilesTest, RecentKeepsTwelveNewestFirst) {
  std::vector<fs::path> boards;
  // Thirteen folders exist but twelve are added at first; board12 is kept back to overflow the
  // full list later.
  for (int i = 0; i < 13; ++i)
    boards.push_back(folder("board" + std::to_string(i)));
  for (int i = 0; i < 12; ++i)
    add_recent(boards[static_cast<std::size_t>(i)]);
  // Walking backwards from rend() - 12 skips board12 and gives board11 down to board0, the newest
  // first.
  const std::vector<fs::path> twelve(boards.rend() - 12, boards.rend());
  ASSERT_EQ(load_recent(), twelve);

  // A full list: an entry already there moves up without pushing the oldest out.
  add_recent(boards[0].native() + "/");
  std::vector<fs::path> expected = twelve;
  // Moves the last entry to the front, giving board0, board11, and so on down to board1.
  std::rotate(expected.begin(), expected.end() - 1, expected.end());
  ASSERT_EQ(load_recent(), expected);

  add_recent(boards[12]);
  expected.insert(expected.begin(), boards[12]);
  expected.pop_back();  // board1, now the oldest
  EXPECT_EQ(load_recent(), expected);
  // The file itself must be cut to twelve, not just the list the reader returns.
  EXPECT_EQ(testing::read_file(config() / "recent.json"), recent_json(expected));
}

TEST_F(UserFilesTest, RecentMovesRespelledFoldersToTheFront) {
  const fs::path a = folder("a"), b = folder("b"), c = folder("c");
  add_recent(a);
  add_recent(b);
  add_recent(c);
  fs::current_path(root_);
  struct Case {
    fs::path spelling;
    std::vector<fs::path> expected;
  };
  // The rows share one list and depend on their order. It starts as c, b, a; adding "b/" gives b,
  // c, a, then "./a" gives a, b, c, and so on. Relative spellings resolve against the working
  // folder set above.
  const Case cases[] = {
      {b.native() + "/", {b, c, a}},          {"./a", {a, b, c}},    {"c", {c, a, b}},
      {root_.native() + "//b/./", {b, c, a}}, {"a/../c", {c, b, a}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.spelling);
    add_recent(k.spelling);
    EXPECT_EQ(load_recent(), k.expected);
    EXPECT_EQ(from_json<Recent>(testing::read_file(config() / "recent.json"))->boards, k.expected);
  }
}

TEST_F(UserFilesTest, RecentMatchesEntriesSpelledOtherwiseInTheFile) {
  const fs::path a = folder("a"), b = folder("b");
  // Folder a is listed twice under different spellings. Adding it must remove both and leave one
  // canonical entry in front of b.
  testing::write_file(config() / "recent.json", recent_json({root_.native() + "//a/./", b, root_ / "a/"}));
  add_recent(a);
  EXPECT_EQ(testing::read_file(config() / "recent.json"), recent_json({a, b}));
}

TEST_F(UserFilesTest, RecentStoresCanonicalPathsOrTheGivenOne) {
  const fs::path real = folder("real");
  fs::create_directory_symlink(real, root_ / "link");
  add_recent(root_ / "link");
  EXPECT_EQ(load_recent(), std::vector<fs::path>{real});

  // Cannot be canonicalised: kept as given, and hidden by the reader while it is missing.
  const fs::path missing = root_ / "later/../missing";
  add_recent(missing);
  EXPECT_EQ(testing::read_file(config() / "recent.json"), recent_json({missing, real}));
  EXPECT_EQ(load_recent(), std::vector<fs::path>{real});
}

TEST_F(UserFilesTest, RecentDropsWhatIsNoLongerAFolder) {
  const fs::path kept = folder("kept"), gone = folder("gone"), fresh = folder("fresh");
  const fs::path target = folder("target");
  fs::create_directory_symlink(target, root_ / "to-folder");
  testing::write_file(root_ / "file.txt", "x");
  // The folder had to be created first by the helper; now its entry points at nothing.
  fs::remove(gone);
  const std::string listed =
      recent_json({root_ / "to-folder", gone, kept, root_ / "file.txt", root_ / "nothing", kept});
  testing::write_file(config() / "recent.json", listed);

  // Links are followed. A repeated entry of a hand-edited file stays: only the folder being
  // added is deduplicated.
  const std::vector<fs::path> existing{root_ / "to-folder", kept, kept};
  EXPECT_EQ(load_recent(), existing);
  EXPECT_EQ(testing::read_file(config() / "recent.json"), listed);  // reading does not rewrite

  // Adding a folder prunes the dead entries from the file. The older link entry keeps its own
  // spelling and is not replaced by its target, since only the added path is made canonical.
  add_recent(fresh);
  EXPECT_EQ(testing::read_file(config() / "recent.json"),
            recent_json({fresh, root_ / "to-folder", kept, kept}));
}

// An unpack in the making (or left by a killed program) is hidden: it is never a board to go
// back to, however it got into the list.
TEST_F(UserFilesTest, RecentNeverListsAnUnpackInTheMaking) {
  const fs::path kept = folder("kept");
  const fs::path working = folder(".quiverlen-unpacking-0123456789abcdef");
  // With a board.json inside, the folder looks like a real board, so its name is what keeps it off
  // the list.
  testing::write_file(working / "board.json", "{}");
  add_recent(working);
  // The add is dropped before any write, so not even an empty list is created.
  EXPECT_FALSE(fs::exists(config() / "recent.json"));

  testing::write_file(config() / "recent.json", recent_json({working, kept}));
  EXPECT_EQ(load_recent(), std::vector<fs::path>{kept});
  add_recent(kept);
  EXPECT_EQ(testing::read_file(config() / "recent.json"), recent_json({kept}));
}

TEST_F(UserFilesTest, RecentFileContents) {
  const fs::path a = folder("a");
  // The path is pasted in unescaped, which works as long as the temporary path has no quotes or
  // backslashes.
  const std::string listed = R"({"boards": [")" + a.native() + R"("]})";
  struct Case {
    std::string json;
    std::vector<fs::path> expected;
  };
  // The [["..."]] row is the positional form: the outer array is the struct and its single element
  // is the list of boards. One wrongly typed element or a stray comma at the end empties the whole
  // result.
  const Case cases[] = {
      {listed, {a}},
      {R"({"other": 1, "boards": [")" + a.native() + R"("]})", {a}},
      {"[[\"" + a.native() + "\"]]", {a}},
      {R"({})", {}},
      {R"([])", {}},
      {R"({"boards": []})", {}},
      {R"({"boards": "x"})", {}},
      {R"({"boards": [1]})", {}},
      {R"({"boards": null})", {}},
      {"", {}},
      {R"({"boards": [")" + a.native() + R"("]}, )", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    testing::write_file(config() / "recent.json", c.json);
    EXPECT_EQ(load_recent(), c.expected);
  }
  // The field `boards` has no default, so "[]" and "{}" are parse errors here, although
  // load_recent turns both into an empty list.
  EXPECT_NE(
      from_json<Recent>("[]").error().text.find("invalid length 0, expected struct Recent with 1 element"),
      std::string::npos);
  EXPECT_NE(from_json<Recent>("{}").error().text.find("missing field `boards`"), std::string::npos);

  // An unreadable list starts over.
  testing::write_file(config() / "recent.json", "{");
  add_recent(a);
  EXPECT_EQ(testing::read_file(config() / "recent.json"),
            "{\n  \"boards\": [\n    \"" + a.native() + "\"\n  ]\n}");
}

TEST_F(UserFilesTest, RecentIsNotRewrittenWithAPathThatIsNotUnicode) {
  const fs::path a = folder("a");
  add_recent(a);
  const std::string before = testing::read_file(config() / "recent.json");
  // The folder really exists, so the refusal comes from its encoding. The save is abandoned as a
  // whole and the previous list stays on disk.
  const fs::path odd = folder("caf\xE9");  // Latin-1, not UTF-8
  ASSERT_TRUE(fs::is_directory(odd));
  add_recent(odd);
  EXPECT_EQ(testing::read_file(config() / "recent.json"), before);
  EXPECT_EQ(to_json(Recent{{odd}}).error().text, "path contains invalid UTF-8 characters");
}

TEST(SanitizeBoardName, Table) {
  struct Case {
    const char* typed;
    std::optional<std::string> expected;
  };
  // Letters, numbers, plain spaces, hyphens and underscores stay; other characters and broken
  // UTF-8 are dropped, and the ends are trimmed afterwards. The picture mark in "🎨 art" leaves "
  // art", which becomes "art". A name with nothing left gives nullopt. The literal with \xFF is
  // split in two because a hex escape would otherwise take in the following b as another digit.
  const Case cases[] = {
      {"  Sketches: faces/ hands! feet  ", "Sketches faces hands feet"},
      {"!?.,;:/\\", std::nullopt},
      {"\tStudies\t", "Studies"},
      {"Café Ñandú øre", "Café Ñandú øre"},
      {"ひらがな カタカナ", "ひらがな カタカナ"},
      {"٣٤٥ ۱۲", "٣٤٥ ۱۲"},                 // Arabic-Indic and extended Arabic-Indic digits
      {"Ⅻ ½ ²", "Ⅻ ½ ²"},                   // letter and other numbers
      {"before – after", "before  after"},  // the en dash goes, both spaces stay
      {"v1.2_final-cut", "v12_final-cut"},
      {"a\u00A0b\nc\td", "abcd"},  // other white space inside is dropped
      {"\u00A0\u3000name\u2003", "name"},
      {"🎨 art", "art"},  // spaces left at an end by a dropped mark are trimmed
      {"a\xFF"
       "b\xE3\x81",
       "ab"},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(sanitize_board_name(c.typed), c.expected);
  }
  EXPECT_EQ(keep_name_chars(" a.b\tc "), " abc ");  // only sanitizing trims
}

TEST(UserDisplayName, LastComponentOrWholePath) {
  struct Case {
    fs::path path;
    std::string expected;
  };
  // A trailing slash or "/." is passed over to reach the last real name. Where the path ends in no
  // name, as with "/", "." or "a/..", the whole path is shown instead. Invalid bytes are replaced,
  // not dropped, so the result is valid UTF-8.
  const Case cases[] = {
      {"/home/u/.local/share/quiverlen/Trip", "Trip"},
      {"/home/u/boards/Trip/", "Trip"},
      {"boards/Trip/.", "Trip"},
      {"Trip", "Trip"},
      {"/", "/"},
      {"", ""},
      {".", "."},
      {"a/..", "a/.."},
      {"/x/caf\xE9s", "caf\uFFFDs"},
      {"/x/\xE3\x81-\xFF\xFE", "\uFFFD-\uFFFD\uFFFD"},  // one replacement per broken sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(display_name(c.path), c.expected);
  }
}

TEST(UserSamePath, ComparesComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The comparison works on the text alone. Doubled slashes and inner or trailing "." do not
  // count, but a leading "." does, and ".." is not resolved, because c could be a link and
  // "/a/c/.." then lie somewhere other than /a.
  const Case cases[] = {
      {"/a/b", "/a/b/", true}, {"/a//b", "/a/b", true},      {"/a/./b/.", "/a/b", true},
      {"/a/B", "/a/b", false}, {"/a/c/../b", "/a/b", false}, {"./a", "a", false},
      {"/a", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Both orders are tried, as the answer must not depend on which path comes first.
    EXPECT_EQ(same_path(c.a, c.b), c.same);
    EXPECT_EQ(same_path(c.b, c.a), c.same);
  }
}

}  // namespace
}  // namespace qv
