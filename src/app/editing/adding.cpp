// New items: pictures from files, image slots, file and link cards, notes.

#include "app/editing/adding.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/canvas/canvas.h"
#include "app/editing/tags.h"
#include "app/editing/undo.h"
#include "app/shell/app.h"
#include "codec/codec.h"
#include "i18n/i18n.h"
#include "storage/geometry.h"
#include "storage/user_files.h"
#include "web/video.h"

namespace qv {

namespace fs = std::filesystem;

Item new_item(std::uint64_t id) {
  Item item;
  item.id = id;
  item.kind = Kind::Image{};
  return item;
}

// Once a first non-blank character is found, the search from the end can't fail. With two spaces
// before "Hero shot" the two searches give 2 and 10, so 9 characters are kept.
std::optional<std::string> slot_label(const Item& item) {
  const auto* slot = item.kind.get<Kind::Placeholder>();
  if (!slot) return std::nullopt;
  const auto first = slot->label.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return std::nullopt;
  const auto last = slot->label.find_last_not_of(" \t\r\n\f\v");
  return slot->label.substr(first, last - first + 1);
}

Kind file_kind_from_path(const fs::path& path) {
  std::error_code ec;
  const bool folder = fs::is_directory(path, ec);  // through a link, as the path it resolves to
  // A path that can't be resolved, such as one to a file that has gone, keeps its given form, so a
  // card can still be made.
  fs::path resolved = fs::canonical(path, ec);
  if (ec) resolved = path;
  return Kind::File{lossy_utf8(resolved.string()), folder};
}

std::vector<Kind> file_kinds(std::vector<fs::path> paths) {
  std::vector<Kind> kinds;
  kinds.reserve(paths.size());
  for (const fs::path& path : paths)
    kinds.push_back(file_kind_from_path(path));
  return kinds;
}

std::size_t App::add_files_at(const Rect& canvas, Vec2 screen_point, std::vector<IncomingFile> files) {
  std::vector<ImportedFile> imported;
  imported.reserve(files.size());
  for (IncomingFile& file : files) {
    imported.push_back(import_picture_bytes(store.path, file.bytes, file.path));
    // Swapping with an empty string gives the buffer back now, where clear() could keep it; a
    // large drop then doesn't hold the bytes of files already imported.
    std::string().swap(file.bytes);
  }
  return place_files(canvas, screen_point, std::move(imported));
}

// Sorts each file by its outcome: pictures become items, other files with a path become cards, and
// refusals and pathless files end in a hint. The count returned covers only pictures placed as new
// items, neither one that filled a slot nor the cards.
std::size_t App::place_files(const Rect& canvas, Vec2 screen_point, std::vector<ImportedFile> files) {
  using Outcome = ImportedFile::Outcome;
  // Files that could not be read were never handed in (the callers say so where they should).
  std::erase_if(files, [](const ImportedFile& file) { return file.outcome == Outcome::Unreadable; });
  if (files.empty()) return 0;
  auto remaining = files.begin();

  // A drop on an empty, unlocked slot fills it with the first file.
  const auto hit = item_at(*this, canvas.min, screen_point);
  const auto target = hit ? std::find_if(board.items.begin(), board.items.end(),
                                         [&](const Item& item) { return item.id == *hit; })
                          : board.items.end();
  if (target != board.items.end() && target->kind.is<Kind::Placeholder>() && !target->locked) {
    const std::uint64_t slot_id = target->id;
    // The first file is used up here whatever its outcome, so on a slot a file that isn't a
    // picture gives a hint and no card.
    ImportedFile first = std::move(*remaining++);
    if (first.outcome == Outcome::NotAPicture) {
      show_hint(std::string(tr("That file isn't an image I can read")));
    } else if (first.outcome == Outcome::Refused) {
      show_hint(trf("Couldn't store that picture: {}", first.reason));
    } else {
      push_undo(*this);
      const auto slot = std::find_if(board.items.begin(), board.items.end(),
                                     [&](const Item& item) { return item.id == slot_id; });
      // Read before the slot is overwritten: the label lives in the placeholder kind, which the
      // picture replaces, and is handed on as a tag.
      const auto label = slot_label(*slot);
      Item filled = new_item(slot->id);
      filled.pos = slot->pos;
      filled.file = std::move(first.file);
      filled.tags = slot->tags;
      filled.size = {static_cast<float>(first.width),
                     static_cast<float>(first.height == 0 ? 1 : first.height)};
      crop_to_item_aspect(filled, slot->size);
      add_tag(filled, label);
      *slot = std::move(filled);
      editing.selection = {slot_id};
      show_hint(label ? trf("Filled “{}”", *label) : std::string(tr("Slot filled")));
      stamp_change(*this);
    }
  }

  const float zoom = board.view.zoom;
  Vec2 p = screen_to_board(board.view, canvas.min, screen_point);
  const float half = 0.5f * std::min(canvas.width(), canvas.height());
  std::size_t added = 0;
  std::size_t unreadable = 0;
  std::optional<std::string> store_error;
  std::vector<fs::path> cards;
  for (; remaining != files.end(); ++remaining) {
    ImportedFile& file = *remaining;
    if (file.outcome == Outcome::NotAPicture) {
      if (file.path) {
        cards.push_back(*file.path);
      } else {
        ++unreadable;
      }
      continue;
    }
    if (file.outcome == Outcome::Refused) {
      std::fprintf(stderr, "quiverlen: import failed: %s\n", file.reason.c_str());
      store_error = file.reason;
      continue;
    }
    // The undo step waits for the first picture that is really placed, so refused files and cards
    // alone don't push one here.
    if (added == 0) {
      push_undo(*this);
      editing.selection.clear();
    }
    Item item = new_item(board.next_id++);
    item.file = std::move(file.file);
    const float longer = static_cast<float>(std::max(file.width, file.height));
    // Shrinks a picture whose longer side would cover more than half the canvas's shorter side. On
    // a 1600 by 1000 canvas at zoom 2, a 2000 by 1000 picture gets 500 / 4000 = 0.125, so 250 by
    // 125 board points, 500 wide on screen.
    const float scale = zoom * longer > half ? half / (zoom * longer) : 1.0f;
    item.size = Vec2{static_cast<float>(file.width), static_cast<float>(file.height)} * scale;
    item.pos = p - item.size * 0.5f;
    editing.selection.insert(item.id);
    board.items.push_back(std::move(item));
    // Dividing by the zoom keeps the offset at 24 screen points: 12 board points at zoom 2.
    p = p + Vec2{PLACED_PICTURE_STEP, PLACED_PICTURE_STEP} / zoom;
    ++added;
  }
  if (added > 0) stamp_change(*this);
  if (!cards.empty()) {
    // Tells add_cards that the undo step and a fresh selection are already there, so the pictures
    // and cards placed by one drop undo together.
    editing.batch_add = added > 0;
    add_cards(canvas.min, board_to_screen(board.view, canvas.min, p), file_kinds(std::move(cards)));
  }
  // A full disk, an unwritable folder or a picture too large to show is not a matter of the
  // file's format: say what it was.
  if (store_error) {
    show_hint(trf("Couldn't store that picture: {}", *store_error));
  } else if (unreadable > 0) {
    show_hint(std::string(tr("That isn't a picture I can read")));
  }
  return added;
}

void App::add_image_slot(const Rect& canvas, Vec2 screen_point) {
  // The edit under way ends first, while its own snapshot may still be the newest.
  commit_text_edit();
  const Vec2 p = screen_to_board(board.view, canvas.min, screen_point);
  push_undo(*this);
  Item slot = new_item(board.next_id++);
  slot.kind = Kind::Placeholder{};
  slot.size = {320.0f, 240.0f};
  slot.pos = p - Vec2{160.0f, 120.0f};
  const std::uint64_t id = slot.id;
  board.items.push_back(std::move(slot));
  editing.selection = {id};
  start_new_item_edit(id);
}

std::vector<std::uint64_t> App::add_cards(Vec2 canvas_min, Vec2 screen_point, std::vector<Kind> kinds) {
  // The flag holds for one call. It is cleared before the empty return too, or a later, unrelated
  // call would join and push no undo step.
  const bool joined = editing.batch_add;
  editing.batch_add = false;
  if (kinds.empty()) return {};
  if (!joined) {
    push_undo(*this);
    editing.selection.clear();
  }
  // Below zoom 1 cards grow on the board to keep their screen size: at zoom 0.5, s is 2 and a 300
  // by 76 card takes 600 by 152. Above zoom 1 they grow on screen with the board.
  const float s = std::max(1.0f / board.view.zoom, 1.0f);
  Vec2 p = screen_to_board(board.view, canvas_min, screen_point);
  std::vector<std::uint64_t> ids;
  for (Kind& kind : kinds) {
    const auto* link = kind.get<Kind::Link>();
    const bool video = link && video_id(link->url);
    Item card = new_item(board.next_id++);
    card.size = (video ? Vec2{320.0f, 180.0f} : Vec2{300.0f, 76.0f}) * s;
    card.pos = p - card.size * 0.5f;
    card.kind = std::move(kind);
    // p is a centre, so two 76 high cards at s 1 sit 88 apart, with a gap of 12.
    p.y += card.size.y + 12.0f * s;
    editing.selection.insert(card.id);
    ids.push_back(card.id);
    board.items.push_back(std::move(card));
  }
  stamp_change(*this);
  return ids;
}

void App::add_link_card(Vec2 canvas_min, Vec2 screen_point, std::string address,
                        std::optional<std::string> title) {
  std::vector<Kind> kinds;
  kinds.emplace_back(Kind::Link{std::move(address), title.value_or(std::string())});
  add_cards(canvas_min, screen_point, std::move(kinds));
}

void App::add_note(Vec2 canvas_min, Vec2 screen_point) {
  commit_text_edit();  // as for a slot
  const Vec2 p = screen_to_board(board.view, canvas_min, screen_point);
  push_undo(*this);
  Item note = new_item(board.next_id++);
  note.kind = Kind::Note{};
  // The point becomes the note's top left corner, where slots and cards are centred on it.
  note.pos = p;
  // Only a starting height; apply_note_heights later sets the one that painting measured.
  note.size = {260.0f, 47.4f};
  const std::uint64_t id = note.id;
  board.items.push_back(std::move(note));
  editing.selection = {id};
  start_new_item_edit(id);
}

}  // namespace qv
