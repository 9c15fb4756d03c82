#pragma once

// The board window's one application record: everything kept between frames.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "app/desktop.h"
#include "app/drops.h"
#include "app/frame_input.h"
#include "app/host.h"
#include "app/organize.h"
#include "app/textures.h"
#include "base/channel.h"
#include "base/clock.h"
#include "base/rect.h"
#include "base/vec2.h"
#include "codec/picture.h"
#include "filters/filters.h"
#include "storage/board.h"
#include "storage/signature.h"
#include "storage/store.h"
#include "storage/user_files.h"

namespace qv {

using Instant = double;  // seconds on the App's clock

inline constexpr const char* GUARDED_BOARD_HINT = "This board couldn't be read, so nothing was saved";

// Pictures go from workers to the main thread as codec Pictures (RGBA, straight alpha).
using Pixels = Picture;

// ---------------------------------------------------------------------------------------
// Job messages

struct TextureResult {
  std::string key;
  std::string file;
  std::uint64_t generation = 0;                      // of the board that asked
  std::variant<DecodedTexture, std::string> result;  // the picture, or an error text
};

struct ThumbnailResult {
  std::filesystem::path path;
  std::variant<Pixels, std::string> result;
};

struct AnimResult {
  std::string file;
  std::optional<std::vector<AnimFrame>> frames;  // none: not animated, or unreadable
};

struct ExportResult {
  std::variant<std::filesystem::path, std::string> result;  // the written file, or an error text
};

struct PaletteResult {
  std::uint64_t generation = 0;
  std::uint64_t item = 0;
  std::variant<std::vector<Color>, std::string> result;
};

struct SimilarImage {
  std::filesystem::path board;
  std::string file;
  float score = 0.0f;
};

struct SimilarScan {
  std::variant<std::vector<SimilarImage>, std::string> result;
  std::string color_name;
};

struct PictureDownload {
  enum class Outcome { Picture, NoPicture, Failed } outcome = Outcome::Failed;
  std::string bytes;  // the picture
  std::string title;  // the page title when no picture was found
  std::string error;
};

struct PdfImport {
  std::uint64_t generation = 0;
  std::filesystem::path pdf;
  Vec2 board_point;
  std::vector<std::string> pages;  // JPEG bytes of each page
  std::size_t page_count = 0;
  std::optional<std::string> reason;  // why no page could be shown
};

struct LinkPreview {
  std::string title;
  std::optional<std::string> thumbnail;  // picture bytes
};

struct SnipResult {
  std::variant<std::monostate, std::string, Error>
      result;  // nothing (cancelled), the picture bytes, or an error
};

struct UpdateMsg {
  struct Checked {
    std::variant<Latest, std::string> result;
    bool manual = false;
  };
  struct Installed {
    std::variant<std::filesystem::path, std::string> result;
  };
  std::variant<Checked, Installed> message;
};

// ---------------------------------------------------------------------------------------
// Caches and per-area state

struct AnimLoading {};
struct AnimFailed {};
struct AnimReady {
  std::vector<Texture> frame_textures;
  std::vector<float> ends;  // when each frame ends, seconds from the start of the loop
};
using AnimEntry = std::variant<AnimLoading, AnimFailed, AnimReady>;

struct AnimState {
  Sender<AnimResult> tx;
  Receiver<AnimResult> rx;
  Instant epoch = 0.0;  // every animated picture runs on this one clock
  std::unordered_map<std::string, AnimEntry> entries;

  static AnimState make(Instant now);
};

struct UpdateState {
  Sender<UpdateMsg> tx;
  Receiver<UpdateMsg> rx;
  std::optional<Latest> latest;
  std::optional<std::string> status;
  bool checking = false;
  bool installing = false;
  bool dismissed = false;
  bool auto_checked = false;
};

struct Flick {
  std::vector<std::uint64_t> items;  // empty: the camera itself
  Vec2 velocity;                     // points per second
};

struct Glide {
  View from;
  View to;
  Instant start = 0.0;
};

// A move ease: where the item was drawn when its rect changed, and when.
struct MoveAnim {
  Rect from;
  Instant start = 0.0;
};

// The tilt and lift of an item held by a move drag.
struct Swing {
  float angle = 0.0f;  // radians
  float lift = 0.0f;   // 0 to 1
};

// Transient motion of the open board; built anew whenever a board opens.
struct MotionState {
  std::optional<Flick> flick;
  std::optional<Instant> last_frame;
  std::optional<Glide> glide;
  std::unordered_map<std::uint64_t, Rect> last_rects;   // board rects seen by the last motion step
  std::unordered_map<std::uint64_t, Rect> shown_rects;  // board rects the painter last drew
  std::unordered_map<std::uint64_t, MoveAnim> moves;
  std::unordered_map<std::uint64_t, Instant> pops;
  std::unordered_map<std::uint64_t, Swing> swings;
  bool seeded = false;  // false until the first motion step: opening a board pops nothing
};

struct Hint {
  std::string text;
  Instant at = 0.0;
};

// Pointer drags, from a press to the first frame without a button down. The variant's index is
// the drag's stable tag: None 0, Pan 1, Move 2, Resize 3, BoxSelect 4, Crop 5, Stroke 6.
struct DragNone {};
struct DragPan {};
struct DragMove {
  bool moved = false;
  Vec2 offset;                                     // raw pointer movement since the press, board units
  std::unordered_map<std::uint64_t, Vec2> starts;  // the moving items' positions at the press
  std::optional<std::vector<Item>> before;         // the items at the press, for undo at the first movement
};
struct DragResize {
  std::uint64_t item = 0;
  std::optional<float> aspect;              // width / height at the press, for kinds that keep their shape
  bool moved = false;                       // the size follows the pointer once it has moved
  std::optional<std::vector<Item>> before;  // as for DragMove
};
struct DragBoxSelect {
  bool additive = false;  // Shift or Ctrl at the press
  Vec2 start;             // screen points
};
struct DragCrop {
  Vec2 start;  // screen points
};
struct DragStroke {
  std::vector<Vec2> points;  // screen points
  std::optional<std::uint64_t> target;
};
using DragState = std::variant<DragNone, DragPan, DragMove, DragResize, DragBoxSelect, DragCrop, DragStroke>;

struct LinkPrompt {
  std::string address;
  Vec2 board_point;
};

struct AdjustWindow {
  std::vector<std::uint64_t> items;
  bool undo_pushed = false;
  Adjust working;
};

// A snap guide: one segment in board coordinates.
struct SnapGuide {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  friend constexpr bool operator==(const SnapGuide&, const SnapGuide&) = default;
};

enum class FocusMode { Off, Single, Compare };
struct FocusState {
  FocusMode mode = FocusMode::Off;
  bool closing = false;
  std::optional<Instant> gesture_timer;
  std::optional<Instant> gesture_paused;
};

struct ToolNone {};
using MeasureSegment = std::array<Vec2, 2>;  // start and end, board points
struct ToolMeasure {
  std::vector<MeasureSegment> points;  // the measurements
  std::optional<MeasureSegment> unit;  // the length the others are compared with
  bool measuring = false;              // a measuring drag is under way
  Vec2 start;                          // where it began
};
struct ToolPerspective {
  std::uint64_t item = 0;
};
using Tool = std::variant<ToolNone, ToolMeasure, ToolPerspective>;

struct SimilarState {
  std::uint64_t request = 0;
  std::optional<SimilarScan> scan;
};

struct WatchCandidate {
  std::uint64_t size = 0;
  Instant since = 0.0;
};

// ---------------------------------------------------------------------------------------

struct App : HostedApp {
  App(BoardStore store, WindowHost& host, const Clock& clock);

  void update(const FrameInput& input) override;
  std::array<float, 4> clear_color() const override { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr double auto_save_interval() { return 30.0; }

  WindowHost& host;
  const Clock& clock;
  std::shared_ptr<Repainter> repainter;

  // Result channels of the background jobs; workers get a copy of the sender.
  using SimilarMessage = std::tuple<std::uint64_t, std::uint64_t, SimilarScan>;  // generation, request
  using DownloadMessage =
      std::tuple<std::string, std::uint64_t, Vec2, PictureDownload>;             // address, generation
  using PreviewMessage = std::tuple<std::uint64_t, std::uint64_t, LinkPreview>;  // generation, item id
  Sender<TextureResult> texture_tx;
  Receiver<TextureResult> texture_rx;
  Sender<ExportResult> export_tx;
  Receiver<ExportResult> export_rx;
  Sender<PaletteResult> palette_tx;
  Receiver<PaletteResult> palette_rx;
  Sender<SimilarMessage> similar_tx;
  Receiver<SimilarMessage> similar_rx;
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
  UpdateState updates;
  AnimState anim;
  TextureCache textures;
  std::map<std::filesystem::path, TextureState> thumbnails;
  std::unordered_map<std::string, Pixels> pixels;
  std::unordered_map<std::uint64_t, std::string> last_shown_keys;
  bool animations = true;
  bool minimap = true;
  bool check_updates = true;
  std::string language = "auto";
  std::uint64_t generation = 0;
  std::optional<Instant> dirty_since;
  bool level_sent = false;
  bool boards_open = false;
  std::string new_board_name;
  std::string watch_path_text;
  std::vector<std::filesystem::path> recent_boards;
  std::vector<std::string> backup_days;
  std::optional<std::string> restore_day;

  // The open board
  Board board;
  BoardStore store;

  // Canvas
  MotionState motion;
  std::optional<Hint> hint;
  bool help_open = false;
  bool draw_mode = false;
  bool show_drawings = true;
  MarkShape draw_shape = MarkShape::Arrow;
  std::uint8_t draw_color = 0;
  std::optional<Vec2> minimap_drag;
  std::optional<Rect> help_rect;

  // Input and editing
  std::unordered_set<std::uint64_t> selection;
  std::vector<std::vector<Item>> undo;
  std::vector<std::vector<Item>> redo;
  DragState drag;
  std::optional<std::uint64_t> text_edit;
  std::optional<Item> edit_before;
  std::optional<std::pair<std::optional<std::uint64_t>, Vec2>> context_menu;
  std::optional<LinkPrompt> link_prompt;
  std::optional<std::string> search;
  std::string tags_input;
  std::optional<AdjustWindow> adjust_window;
  std::vector<SnapGuide> snap_guides;
  std::optional<Rect> editor_rect;
  std::optional<Instant> last_nudge;
  std::optional<Vec2> radial_center;
  std::array<std::uint8_t, 8> radial_ring{8, 9, 10, 11, 12, 13, 14, 15};
  bool editor_focus_request = false;
  std::optional<Vec2> files_over;  // files dragged over the window (the drop frame shows)
  // Screen rects of the floating panels, windows, popups and tooltips, as the frame loop found
  // them before input: a press or a double-click on one of them is not the board's.
  std::vector<Rect> panel_rects;
  bool batch_add = false;
  bool tags_open = false;
  bool tags_focus = false;
  bool search_focus = false;
  bool clipboard = true;  // the system clipboard is reached through the platform layer

  // Study tools
  std::optional<std::uint64_t> crop_session;
  FocusState focus;
  Tool tool;
  float loupe_zoom = 3.0f;
  bool picker_on = false;
  std::optional<ColorBlind> color_blind;
  std::uint8_t board_values = 0;  // 0 colour, 1 gray, 2 three tones

  // Material sources
  std::optional<SimilarState> similar;
  bool snip_running = false;
  std::uint64_t pdfs_running = 0;
  std::uint64_t downloads_running = 0;
  std::set<std::pair<std::uint64_t, std::uint64_t>> previews_requested;
  std::unordered_map<std::string, WatchCandidate> watch_pending;
  std::optional<std::string> watch_error;
  Instant last_watch_scan = 0.0;
  Instant last_frames_scan = 0.0;
  bool grabber_open = false;

  // Export
  bool export_open = false;
  bool exporting = false;
  std::optional<std::filesystem::path> export_notice;

  // Services of the desktop (dialogs, the browser); never null, a fake in tests.
  std::shared_ptr<Desktop> desktop;

  // --- textures and animated pictures (texture_requests.cpp, anim.cpp)
  std::shared_ptr<TextureUploader> uploader;
  std::uint64_t frame_number = 0;
  std::size_t texture_memory_budget = texture_budget();
  // The texture of a picture under a filter, starting its decode on the first request.
  const TextureState& texture_for(const std::string& file, const Filter& filter,
                                  TextureSize size = TextureSize::Full);
  const TextureState& thumbnail_for(const std::filesystem::path& path);
  void take_texture_results();
  void take_thumbnail_result(ThumbnailResult result);
  // The frame of an animated picture to draw now; empty when it has none (yet).
  Texture animated_frame_for(const std::string& file);
  void trim_textures();

  // --- shell (app.cpp)
  void show_hint(std::string text);
  void place_pinned_items();
  void send_window_level();
  void save_step(const FrameInput& input);
  // --- result polling (results.cpp)
  void poll_results(const Rect& canvas);
  void take_download_result(const Rect& canvas, Vec2 screen_point, const std::string& address,
                            PictureDownload download);
  void take_snip_result(const Rect& canvas, SnipResult snip);
  void take_incoming_frames(const Rect& canvas);
  void take_pdf_result(const Rect& canvas, PdfImport pdf);
  void start_link_previews();
  void take_link_preview(std::uint64_t id, LinkPreview preview);
  void take_export_result(ExportResult result);
  // `step_taken`: the frame's one undo step for palettes is already pushed.
  void take_palette_result(PaletteResult result, bool& step_taken);

  // --- in-place text editing (text_edit.cpp)
  void commit_text_edit();
  // Opens the editor on an item just made; its creation's undo step serves the edit.
  void start_new_item_edit(std::uint64_t id);

  // --- adding pictures, slots, cards and notes (adding.cpp)
  // Fills the slot under the point with the first file, lays the pictures out around the
  // point and makes cards of the other files with paths. Gives the pictures laid out.
  std::size_t add_files_at(const Rect& canvas, Vec2 screen_point, std::vector<IncomingFile> files);
  void add_image_slot(const Rect& canvas, Vec2 screen_point);
  std::vector<std::uint64_t> add_cards(Vec2 canvas_min, Vec2 screen_point, std::vector<Kind> kinds);
  void add_link_card(Vec2 canvas_min, Vec2 screen_point, std::string address,
                     std::optional<std::string> title = std::nullopt);
  void add_note(Vec2 canvas_min, Vec2 screen_point);

  // --- input (input.cpp)
  struct InputContext {
    bool text_focus = false;          // a text field holds the keyboard
    bool pointer_over_panel = false;  // a floating panel or window lies under the pointer
  };
  void handle_input(const FrameInput& input, const Rect& canvas, const InputContext& context);
  void handle_key(const KeyEvent& key, const FrameInput& input, const Rect& canvas, Vec2 command_point);
  void route_dropped_files(const std::vector<std::filesystem::path>& dropped, const Rect& canvas,
                           Vec2 command_point);
  void open_pdf(const std::filesystem::path& pdf, const Rect& canvas, Vec2 screen_point);

  // --- the pointer (pointer.cpp): the press of the frame, the drag it starts, the drag's
  // frames, the release and the double-click
  void handle_pointer(const FrameInput& input, const Rect& canvas);

  // --- presses and double-clicks handed to other areas (minimal forms in pointer_needed.cpp)
  // The radial menu takes a press while it is open.
  void radial_press(Vec2 canvas_origin, Vec2 point);
  // The colour picker: true when a picture's colour under the point was copied.
  bool copy_picked_color(Vec2 canvas_origin, Vec2 point);
  // The measure and perspective tools: true when the tool took the primary press.
  bool tool_press(Vec2 canvas_origin, Vec2 point);
  // A Ctrl-click on empty canvas: the add-a-link prompt opens there.
  void open_link_prompt(Vec2 canvas_origin, Vec2 screen_point);
  // A double-click on a file or link card.
  void open_item(std::uint64_t id);
  // A double-click on any other item: edits its text, title, label or caption.
  void start_text_edit(std::uint64_t id);

  // --- organizing (organize.cpp)
  void arrange_grid(bool same_height, const SortValues* values = nullptr);

  // --- board commands (board_commands.cpp)
  enum class SaveOutcome {
    Saved,    // board.json was written
    Guarded,  // the board could not be read when it opened, so it is never written over
    Failed,   // the hint says why
  };
  SaveOutcome save_now();
  // The hint of a save the user asked for: "Saved", or that a guarded board is not written.
  void show_save_outcome(SaveOutcome outcome);
  // False when the board stayed as it was (the hint says why).
  bool switch_board(std::filesystem::path folder);
  void open_board_file(const std::filesystem::path& file);
  void save_board_as_file();
  void open_boards_window();
  bool close_refused = false;
  Instant next_save_try = 0.0;  // after a failed autosave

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
  void add_watched_pictures(std::vector<std::string> names);  // a copy: it edits the lists
  void watch_tick();
};

// A fresh board opens with the help shown; a board that failed to load does not.
bool help_open_for(const BoardStore& store, const Board& board);

// Z held without Alt or Ctrl: the magnifier shows and the wheel zooms it.
bool magnifier_held(const FrameInput& input);
// Space held: a primary drag pans.
bool space_held(const FrameInput& input);

}  // namespace qv
