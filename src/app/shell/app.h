#pragma once

// The board window's application record: the state every area shares, one record per area
// (declared in that area's room header), and the frame order.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/editing/editing.h"
#include "app/export/export.h"
#include "app/pictures/pictures.h"
#include "app/shell/board_files.h"
#include "app/shell/clipboard.h"
#include "app/shell/desktop.h"
#include "app/shell/frame_input.h"
#include "app/shell/host.h"
#include "app/shell/startup.h"
#include "app/shell/update_dialog.h"
#include "app/shell/updates.h"
#include "app/shell/web_pages.h"
#include "app/sources/sources.h"
#include "app/study/study.h"
#include "app/windows/windows.h"
#include "base/channel.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "storage/board.h"
#include "storage/store.h"
#include "storage/user_files.h"

namespace qv {

inline constexpr const char* GUARDED_BOARD_HINT = "This board couldn't be read, so nothing was saved";
inline constexpr const char* OPEN_ELSEWHERE_HINT =
    "This board is open in another window, so nothing was saved";
inline constexpr const char* READ_ONLY_BOARD_HINT = "This board is read-only here, so nothing was saved";

struct App : HostedApp {
  App(BoardStore store, WindowHost& host, const Clock& clock);
  // Board files still unpacking stop and leave nothing behind.
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void update(const FrameInput& input) override;
  std::array<float, 4> clear_color() const override { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr double auto_save_interval() { return 30.0; }

  WindowHost& host;
  const Clock& clock;
  std::shared_ptr<Repainter> repainter;

  // The open board
  Board board;
  BoardStore store;
  std::uint64_t generation = 0;
  std::optional<Instant> dirty_since;
  // Raised by every change of the board (stamp_change) and when another board opens: what is
  // worked out from the items can be kept between frames while it stays the same.
  std::uint64_t board_revision = 0;
  // Services of the desktop (dialogs, the browser); never null, a fake in tests.
  std::shared_ptr<Desktop> desktop;
  // The system clipboard; never null, a fake in tests.
  std::shared_ptr<Clipboard> clipboard;

  // Result channels of the background jobs; workers get a copy of the sender.
  Sender<TextureResult> texture_tx;
  Receiver<TextureResult> texture_rx;
  Sender<ExportResult> export_tx;
  Receiver<ExportResult> export_rx;
  Sender<PaletteResult> palette_tx;
  Receiver<PaletteResult> palette_rx;
  Sender<library::SimilarMessage> similar_tx;
  Receiver<library::SimilarMessage> similar_rx;
  Sender<ThumbnailResult> thumb_tx;
  Receiver<ThumbnailResult> thumb_rx;
  Sender<DownloadMessage> download_tx;
  Receiver<DownloadMessage> download_rx;
  Sender<PdfImport> pdf_tx;
  Receiver<PdfImport> pdf_rx;
  Sender<PreviewMessage> preview_tx;
  Receiver<PreviewMessage> preview_rx;
  Sender<SnipResult> snip_tx;
  Receiver<SnipResult> snip_rx;
  Sender<FileImport> import_tx;
  Receiver<FileImport> import_rx;

  // The settings, read by every area
  bool animations = true;
  bool minimap = true;
  bool check_updates = true;
  std::string language = "auto";

  // The shell's own: the window level, closing, saving, updates
  bool level_sent = false;
  // Why the last save failed; none once one succeeds. The save notice shows it meanwhile.
  std::optional<std::string> save_error;
  bool close_refused = false;     // since the last good save; the next close quits unsaved
  Instant next_save_try = 0.0;    // the autosave's, after a failed save
  Cursor cursor = Cursor::Arrow;  // the pointer's shape this frame, chosen by input
  UpdateState updates;
  BoardFiles board_files;

  // One record per area
  Pictures pictures;
  CanvasState canvas_state;
  Editing editing;
  StudyTools study;
  Sources sources;
  ExportState export_state;
  BoardsWindowState windows;

  // --- textures and animated pictures (texture_requests.cpp, anim.cpp)
  // The texture of a picture under a filter, starting its decode on the first request.
  const TextureState& texture_for(const std::string& file, const Filter& filter,
                                  TextureSize size = TextureSize::Full);
  const TextureState& thumbnail_for(const std::filesystem::path& path);
  // Files finished textures, within the frame's upload time; the rest wait for the next frames.
  void take_texture_results();
  // True when it went to the GPU (or was refused there), false for a failed decode.
  bool take_texture_result(TextureResult result);
  void take_thumbnail_result(ThumbnailResult result);
  // The frame of an animated picture to draw now; empty when it has none (yet).
  Texture animated_frame_for(const std::string& file);
  void trim_textures();

  // --- the frame's steps (app.cpp) and result polling (results.cpp)
  void show_hint(std::string text);
  void place_pinned_items();
  void send_window_level();
  void save_step(const FrameInput& input);
  void poll_results(const Rect& canvas);

  // --- in-place text editing (text_edit.cpp)
  void commit_text_edit();
  // Opens the editor on an item just made; its creation's undo step serves the edit.
  void start_new_item_edit(std::uint64_t id);

  // --- adding pictures, slots, cards and notes (adding.cpp)
  // Fills the slot under the point with the first file, lays the pictures out around the
  // point and makes cards of the other files with paths. Gives the pictures laid out. Stores in
  // the frame: the program hands its bytes to import_bytes; this serves callers that must have
  // the items at once.
  std::size_t add_files_at(const Rect& canvas, Vec2 screen_point, std::vector<IncomingFile> files);
  // The same for files already looked at and stored (an import job's).
  std::size_t place_files(const Rect& canvas, Vec2 screen_point, std::vector<ImportedFile> files);
  void add_image_slot(const Rect& canvas, Vec2 screen_point);
  std::vector<std::uint64_t> add_cards(Vec2 canvas_min, Vec2 screen_point, std::vector<Kind> kinds);
  void add_link_card(Vec2 canvas_min, Vec2 screen_point, std::string address,
                     std::optional<std::string> title = std::nullopt);
  void add_note(Vec2 canvas_min, Vec2 screen_point);

  // --- input (input.cpp)
  using InputContext = qv::InputContext;
  void handle_input(const FrameInput& input, const Rect& canvas, const InputContext& context);
  void handle_key(const KeyEvent& key, const FrameInput& input, const Rect& canvas, Vec2 command_point);
  void route_dropped_files(const std::vector<std::filesystem::path>& dropped, const Rect& canvas,
                           Vec2 command_point);
  // Stores the pictures on a worker and does the rest when they are in; at once when there are none.
  void import_dropped(std::vector<std::filesystem::path> picture_paths, DropRest rest, const Rect& canvas);
  // Adds the stored pictures, then opens the PDFs, makes the cards, adds each folder's pictures
  // and opens the board file, in that order.
  void finish_drop(const Rect& canvas, DropRest rest, std::vector<ImportedFile> files,
                   std::vector<std::vector<ImportedFile>> folders);
  void open_pdf(const std::filesystem::path& pdf, const Rect& canvas, Vec2 screen_point);

  // --- the pointer (pointer.cpp): the press, the drag it starts, the release, the double-click
  void handle_pointer(const FrameInput& input, const Rect& canvas);

  // --- organizing (organize.cpp)
  void arrange_grid(bool same_height, const SortValues* values = nullptr);

  // --- files handed in (importing.cpp): stored by a job on the file pool, placed when it answers
  void import_files(std::vector<std::filesystem::path> files, ImportPurpose purpose);
  // A picture in memory, encoded when it is pixels and stored by the same worker, after what was
  // handed in before it; placed at `rest.board_point` when it answers, as a drop is.
  void import_bytes(PictureBytes bytes, DropRest rest);
  void take_file_imports(const Rect& canvas);
  void take_incoming_frames(const Rect& canvas, IncomingFrames frames, std::vector<ImportedFile> files);

  // --- board commands (board_commands.cpp)
  enum class SaveOutcome {
    Saved,    // board.json was written
    Guarded,  // the board is shown read-only (unreadable, open in another window, a linked folder)
    Failed,   // the hint says why, and `save_error` holds it until a save succeeds
  };
  SaveOutcome save_now();
  // The hint of a save the user asked for: "Saved", or that a guarded board is not written.
  void show_save_outcome(SaveOutcome outcome);
  // False when the board stayed as it was (the hint says why).
  bool switch_board(std::filesystem::path folder);
  // Unpacks on a worker; the switch comes when the result does (take_board_file_results).
  void open_board_file(const std::filesystem::path& file);
  void take_board_file_results();
  void save_board_as_file();
  void open_boards_window();

  // --- boards window: settings, restoring a day, the watched-folder rows (boards_window.cpp)
  // The four settings as the App holds them now.
  Settings current_settings() const;
  // Writes settings.json with current_settings().
  void settings_changed();
  // After the Animations box: settings.json, and every running motion ends when now off.
  void animations_toggled();
  // After the Language row changed `language`: LANGUAGE follows it, then settings.json.
  void language_changed();
  // Puts the items back as they were at the end of `day` (one undo step) and saves.
  void restore_backup_day(const std::string& day);
  void pick_watch_folder();
  // "Watch": the folder typed into the field, which is emptied.
  void watch_typed_folder();
  void add_skipped_watched_pictures();
  void stop_watching();

  // --- pages in the browser (web_pages.cpp)
  // Opens https addresses only; false when refused or not opened.
  bool open_web_page(const std::string& address);

  // --- updates (updates.cpp)
  void start_update_check(bool manual);
  void take_update_message(UpdateMsg message);

  // --- the watched folder (watch.cpp)
  void start_watching(const std::filesystem::path& folder);
  // Stores the named pictures on a worker; they are placed when they are in.
  void add_watched_pictures(std::vector<std::string> names, bool from_scan = false);
  void take_watched_pictures(WatchedNames watched, std::vector<ImportedFile> files);
  void watch_tick();
};

// Why a save wrote nothing on a board that is never written, untranslated.
const char* guarded_board_hint(const BoardStore& store);

// A fresh board opens with the help shown; a board that failed to load does not.
bool help_open_for(const BoardStore& store, const Board& board);

}  // namespace qv
