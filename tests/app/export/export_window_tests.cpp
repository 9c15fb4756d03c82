/*
 * Runs the export window frame by frame with a fake desktop that answers file dialogs and records
 * what they asked. Tests open the window, find items by their ImGui ids, then click or type as a
 * user would. A started export delivers its result through a channel; the test waits for it there
 * and, where the app's reaction matters, hands it to take_export_result. Others call the launch,
 * folder and summary functions directly.
 */
#include "app/export/export.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <set>
#include <thread>

#include "app/shell/app.h"
#include "codec/codec.h"
#include "storage/user_files.h"
#include "support/app_frames.h"
#include "support/export_board.h"
#include "support/export_results.h"
#include "support/fake_desktop.h"
#include "support/imgui_frame.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::item_at;

// The board holds two pictures with a note between them, so tests can tell whether an export takes
// pictures alone or all items.
struct ExportWindow : ::testing::Test, testing::AppFrames {
  // The app shares this object, so a test can set answers and read the recorded dialogs while the
  // app uses it.
  std::shared_ptr<testing::FakeDesktop> desktop = std::make_shared<testing::FakeDesktop>();

  ExportWindow() {
    a.desktop = desktop;
    // Both picture items name this one file, so it must exist before an export reads them.
    testing::write_file(a.store.path / "images" / "red.png",
                        *encode_png(make_picture(60, 40, 200, 30, 30, 255)));
    a.board.items = {item_at(1, Kind::Image{}, {0, 0}, {120, 80}, "red.png"),
                     item_at(2, Kind::Note{"n", 0}, {200, 0}, {100, 50}),
                     item_at(3, Kind::Image{}, {0, 200}, {120, 80}, "red.png")};
    a.board.items[2].caption = "Second row";
  }

  // ImGui hashes a name from its ### onward, so the window is found whatever title is shown before
  // it.
  ImGuiWindow* window() { return ImGui::FindWindowByName("###quiverlen-export"); }

  // The ids under a pointer run down the window's left side.
  std::set<ImGuiID> left_column_ids() {
    std::set<ImGuiID> ids;
    ImGuiWindow* w = window();
    EXPECT_NE(w, nullptr);
    // EXPECT lets the function run on, and ASSERT can't be used where a value is returned, so a
    // missing window has to be handled here.
    if (w == nullptr) return ids;
    // Hovering is worked out while a frame is drawn, so each pointer position needs its own frame.
    // Steps of 3 pixels are small enough to land on each row; where nothing is hovered, the id 0
    // goes into the set.
    for (float y = w->Pos.y; y < w->Pos.y + w->Size.y; y += 3.0f) {
      ImGui::GetIO().MousePos = ImVec2(w->Pos.x + 16.0f, y);
      frame();
      ids.insert(ImGui::GetCurrentContext()->HoveredId);
    }
    return ids;
  }

  // Moves the pointer down the window's left side onto the item and clicks it.
  void click(const char* label) {
    // Draws once so that the window exists and is laid out before it is looked up.
    frame();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    const ImGuiID id = w->GetID(label);
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(testing::click_item(*w, id, [&] { frame(); })) << label;
  }

  // Takes the result without giving it to the app; a test that checks the app's reaction must call
  // take_export_result itself.
  ExportResult wait_for_result() { return testing::wait_for_export(a.export_rx); }
};

TEST_F(ExportWindow, EscapeClosesAndTheSettingsAreSavedSoonAfter) {
  open_export_window(a);
  ASSERT_TRUE(a.export_state.export_open);
  a.board.watermark.opacity = 0.604f;
  frame();
  EXPECT_EQ(a.board.watermark.opacity, 0.6f);  // a whole percentage once shown
  // Clears the stamp so that the one found below comes from closing the window.
  a.dirty_since.reset();
  frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.export_state.export_open);
  ASSERT_TRUE(a.dirty_since);
  // One second on, the next frame finds the change old enough to save, writes board.json and
  // clears the stamp.
  clock.time += 1.0;
  frame();
  EXPECT_FALSE(a.dirty_since);
  EXPECT_NE(testing::read_file(a.store.path / "board.json").find("\"opacity\": 0.6"), std::string::npos);
}

TEST_F(ExportWindow, EnterInTheWatermarkFieldExportsAndEscapeThereKeepsTheText) {
  open_export_window(a);
  click("##watermark-text");
  frame("© Ana");
  EXPECT_EQ(a.board.watermark.text, "© Ana");
  // Enter both starts the export and closes the window, so the result has to be waited for after
  // the window is gone.
  frame("", {testing::kEnterSlot});
  EXPECT_TRUE(a.export_state.exporting);
  EXPECT_FALSE(a.export_state.export_open);
  const ExportResult result = wait_for_result();
  ASSERT_TRUE(std::holds_alternative<fs::path>(result.result));
  EXPECT_TRUE(decode_picture(testing::read_file(std::get<fs::path>(result.result))).ok());
  take_export_result(a, result);

  // Starts the second half with an empty field, so the text compared below is just what is typed.
  a.board.watermark.text.clear();
  open_export_window(a);
  click("##watermark-text");
  frame("Ana 2026");
  // An ImGui text field by default returns to its earlier text on Escape. Here the same key closes
  // the window, and the typed text must survive.
  frame("", {testing::kEscapeSlot});
  EXPECT_FALSE(a.export_state.export_open);
  EXPECT_EQ(a.board.watermark.text, "Ana 2026");
  EXPECT_TRUE(a.dirty_since);
}

TEST_F(ExportWindow, ThePerspectiveBoxOnlyWithVanishingPoints) {
  open_export_window(a);
  // The setting is on while no item has vanishing points: the box is hidden, but the stored choice
  // must stay as it was.
  a.board.watermark.perspective_lines = true;
  frame();
  const ImGuiID box = window()->GetID("Include perspective lines");
  const ImGuiID save_pdf = window()->GetID("Save PDF…");
  std::set<ImGuiID> ids = left_column_ids();
  EXPECT_FALSE(ids.contains(box));
  // Shows that the sweep does reach the window's items, so the missing box isn't just a pointer
  // that passed beside it.
  EXPECT_TRUE(ids.contains(save_pdf));
  EXPECT_TRUE(a.board.watermark.perspective_lines);
  // One vanishing point on one item is enough to bring the box back.
  a.board.items[0].vanishing = {{1.2f, 0.3f}};
  frame();
  EXPECT_TRUE(left_column_ids().contains(box));
  click("Include perspective lines");
  EXPECT_FALSE(a.board.watermark.perspective_lines);
}

TEST_F(ExportWindow, ExportingDisablesBothButtons) {
  open_export_window(a);
  // Set by hand, with no export running. The window staying open shows that Export did nothing,
  // and the empty dialog list shows the same for Save PDF.
  a.export_state.exporting = true;
  click("Save PDF…");
  click("Export###export");
  EXPECT_TRUE(a.export_state.export_open);
  EXPECT_TRUE(desktop->dialogs.empty());
}

TEST_F(ExportWindow, SavePdfAsksForTheFileAndWritesTheSheet) {
  open_export_window(a);
  // The ending .03 counts as an extension and is replaced, so the file written is "Board
  // 2024.pdf".
  const fs::path chosen = dir / "out" / "Board 2024.03";
  fs::create_directories(chosen.parent_path());
  desktop->answer = chosen;
  click("Save PDF…");
  ASSERT_EQ(desktop->dialogs.size(), 1u);
  const FileDialog& asked = desktop->dialogs[0];
  EXPECT_EQ(asked.title, "Save contact sheet");
  EXPECT_EQ(asked.start_folder, a.store.path / "exports");
  EXPECT_EQ(asked.file_name, display_name(a.store.path) + ".pdf");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, "PDF");
  EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"pdf"});
  EXPECT_TRUE(a.export_state.exporting);
  EXPECT_FALSE(a.export_state.export_open);
  EXPECT_EQ(a.canvas_state.hint->text, "Making the contact sheet…");
  const ExportResult result = wait_for_result();
  ASSERT_TRUE(std::holds_alternative<fs::path>(result.result));
  EXPECT_EQ(std::get<fs::path>(result.result), dir / "out" / "Board 2024.pdf");
  const std::string pdf = testing::read_file(dir / "out" / "Board 2024.pdf");
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the file's first bytes.
  EXPECT_EQ(pdf.rfind("%PDF-1.7", 0), 0u);
  EXPECT_NE(pdf.find("(Second row) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("/Im2 "), std::string::npos);  // both pictures, not the note
  EXPECT_EQ(pdf.find("/Im3 "), std::string::npos);
  take_export_result(a, result);
  EXPECT_EQ(a.export_state.export_notice, dir / "out" / "Board 2024.pdf");
}

TEST_F(ExportWindow, AReplacedNameThatExistsIsAskedAboutAgain) {
  const fs::path folder = dir / "out";
  testing::write_file(folder / "sheet.pdf", "old");
  // The user picks sheet.txt, which becomes sheet.pdf. That file exists and the first dialog never
  // asked about it, so a second one proposes the new name. Cancelling it leaves the old file
  // alone.
  desktop->answers = {folder / "sheet.txt", std::nullopt};
  EXPECT_FALSE(launch_contact_sheet(a));
  ASSERT_EQ(desktop->dialogs.size(), 2u);
  EXPECT_EQ(desktop->dialogs[1].start_folder, folder);
  EXPECT_EQ(desktop->dialogs[1].file_name, "sheet.pdf");
  EXPECT_FALSE(a.export_state.exporting);
  EXPECT_EQ(testing::read_file(folder / "sheet.pdf"), "old");

  // Picked again as proposed, after the dialog's own question.
  desktop->answers = {folder / "sheet.txt", folder / "sheet.pdf"};
  EXPECT_TRUE(launch_contact_sheet(a));
  EXPECT_EQ(std::get<fs::path>(wait_for_result().result), folder / "sheet.pdf");
  EXPECT_NE(testing::read_file(folder / "sheet.pdf"), "old");
}

TEST_F(ExportWindow, ASheetNeedsPicturesAndAPickedFile) {
  // Item 2 is the note, so there is no picture to put on a sheet and the hint comes before any
  // dialog.
  a.editing.selection = {2};
  a.export_state.export_open = true;
  EXPECT_FALSE(launch_contact_sheet(a));
  EXPECT_EQ(a.canvas_state.hint->text, "Select some pictures for the contact sheet");
  EXPECT_TRUE(desktop->dialogs.empty());
  // Without a selection the whole board counts, and its two pictures are enough to reach the
  // dialog.
  a.editing.selection.clear();
  EXPECT_FALSE(launch_contact_sheet(a));  // the dialog cancelled
  EXPECT_EQ(desktop->dialogs.size(), 1u);
  EXPECT_FALSE(a.export_state.exporting);
  EXPECT_TRUE(a.export_state.export_open);
}

TEST_F(ExportWindow, ChangeTakesAUtf8FolderAndResetShowsOnlyWhenOneIsSet) {
  // In UTF-8 the byte E9 opens a three-byte sequence, and nothing follows it here, so the name is
  // invalid.
  desktop->answer = fs::path("/srv/caf\xE9");
  pick_export_folder(a);
  EXPECT_FALSE(a.board.export_dir);
  EXPECT_EQ(a.canvas_state.hint->text, "That folder's name isn't valid UTF-8, so the board couldn't keep it");
  desktop->answer = dir / "exports here";
  pick_export_folder(a);
  EXPECT_EQ(a.board.export_dir, dir / "exports here");
  EXPECT_EQ(desktop->dialogs.back().title, "Folder for exports");
  EXPECT_EQ(desktop->dialogs.back().start_folder, a.store.path / "exports");
  desktop->answer = fs::path("/srv/caf\xE9");
  pick_export_folder(a);
  EXPECT_EQ(a.board.export_dir, dir / "exports here");  // the old one kept

  // The row's last item is "Reset" only while a folder is set.
  const auto last_item = [&] {
    ImGuiID last = 0, reset = 0;
    // Draws the row alone in its own window. Both ids must be read before End, while the row's
    // last item and this window's id stack are still current.
    imgui.frame([&] {
      ImGui::Begin("row");
      ExportWindowFlags flags;
      export_folder_row(a, flags);
      last = ImGui::GetItemID();
      reset = ImGui::GetID("Reset");
      ImGui::End();
    });
    return last == reset;
  };
  EXPECT_TRUE(last_item());
  a.board.export_dir.reset();
  EXPECT_FALSE(last_item());
}

TEST(ExportWindowRows, PositionsListedFromBottomRightToTiled) {
  std::vector<std::string> labels;
  for (const WatermarkPosition position : kPositionChoices)
    labels.emplace_back(position_label(position));
  // The order is compared too, as it is the one in which the choices are offered.
  EXPECT_EQ(labels, (std::vector<std::string>{"Bottom right", "Bottom left", "Top right", "Top left",
                                              "Center", "Tiled"}));
}

TEST(ExportSummary, CountsEveryKind) {
  testing::TestApp t;
  // Three notes and a frame, with no picture among them: all four count when nothing is selected,
  // and the three selected notes count as 3.
  t.app->board.items = {item_at(1, Kind::Note{"a", 0}, {}, {}), item_at(2, Kind::Note{"b", 0}, {}, {}),
                        item_at(3, Kind::Note{"c", 0}, {}, {}), item_at(4, Kind::Frame{"f"}, {}, {})};
  EXPECT_EQ(export_summary(*t.app), "all 4 images");
  t.app->editing.selection = {1, 2, 3};
  EXPECT_EQ(export_summary(*t.app), "3 selected image(s)");
}

}  // namespace
}  // namespace qv
