/*
 * Checks how a file, folder or link is turned into a card's title, subtitle, badge and colour, and
 * that notes and images get no such card. One table pairs inputs with the whole expected look, and
 * a loop compares it field by field. A short second test covers the note colours, which are picked
 * by index.
 */
#include "looks/cards.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FileCardLook, FilesFoldersAndLinks) {
  struct Case {
    Kind kind;
    FileCardLook look;
  };
  // Programs and shortcuts lose their extension in the title and show App or Shortcut; other files
  // keep the full name above their folder's name. Badges are the extension in capitals cut to five
  // letters, so procreate gives PROCR, and a leading dot starts no extension.
  const Case cases[] = {
      {Kind::File{"/home/ana/refs/Report.final.PDF", false},
       {"Report.final.PDF", "refs", "PDF", {228, 64, 52}}},
      {Kind::File{"/opt/Tool.exe", false}, {"Tool", "App", "EXE", {112, 132, 168}}},
      {Kind::File{"/games/Game.lnk", false}, {"Game", "Shortcut", "LNK", {112, 132, 168}}},
      {Kind::File{"/apps/Krita.desktop", false}, {"Krita", "Shortcut", "DESKT", {112, 132, 168}}},
      {Kind::File{"/src/.gitignore", false}, {".gitignore", "src", "FILE", {124, 124, 134}}},
      {Kind::File{"README", false}, {"README", "", "FILE", {124, 124, 134}}},
      {Kind::File{"/art/sketch.procreate", false}, {"sketch.procreate", "art", "PROCR", {92, 160, 255}}},
      {Kind::File{"/art/scene.Blend", false}, {"scene.Blend", "art", "BLEND", {234, 118, 0}}},
      {Kind::File{"/home/ana/refs", true}, {"refs", "Folder", "DIR", {222, 182, 68}}},
      {Kind::Link{"https://www.example.org/a?b", ""}, {"example.org", "example.org", "WEB", {72, 196, 120}}},
      {Kind::Link{"https://example.org:8080/", "  Title \n"},
       {"Title", "example.org:8080", "WEB", {72, 196, 120}}},
  };
  for (const Case& c : cases) {
    const auto look = file_card_look(c.kind);
    ASSERT_TRUE(look.has_value());
    EXPECT_EQ(look->title, c.look.title);
    EXPECT_EQ(look->subtitle, c.look.subtitle) << c.look.title;
    EXPECT_EQ(look->badge, c.look.badge) << c.look.title;
    EXPECT_EQ(look->color, c.look.color) << c.look.title;
  }
  EXPECT_FALSE(file_card_look(Kind::Note{}).has_value());
  EXPECT_FALSE(file_card_look(Kind::Image{}).has_value());
}

TEST(NoteColors, TakenModuloFive) {
  EXPECT_EQ(note_colors(0).body, (Color{247, 226, 124}));
  // 9 mod 5 is 4, the last of the five.
  EXPECT_EQ(note_colors(9).text, (Color{228, 228, 230}));
  EXPECT_EQ(note_colors(7).body, note_colors(2).body);
}

}  // namespace
}  // namespace qv
