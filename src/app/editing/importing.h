#pragma once

// Files handed in to the board (dropped or pasted pictures, the watched folder's, grabbed
// frames): looked at by their header first, then copied into images/ while hashing, on a worker.
// Bytes already in memory (downloads, snips, the clipboard) take the same checks on the same worker.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/vec2.h"
#include "codec/picture.h"

namespace qv {

// One file handed in, after its header was read and its bytes were stored.
struct ImportedFile {
  enum class Outcome : std::uint8_t {
    Stored,       // under images/ as `file`, `width` × `height` pixels by its header
    NotAPicture,  // no picture Quiverlen reads: a card when it has a path
    Unreadable,   // the file could not be opened or read: `reason`
    Refused,      // a picture that cannot be shown (over the decoding budget) or stored: `reason`
  };
  std::optional<std::filesystem::path> path;
  Outcome outcome = Outcome::NotAPicture;
  std::string file;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string reason;
};

// Opens the file (a regular file, never through a link), reads no more than its header to learn
// the picture's format and size, refuses a picture over the decoding budget, and then copies
// it into images/ of the board folder under its content's name. Holds at most the header and
// one buffer of it in memory. Safe on any thread.
// Links: Follow for files the user hands in, Refuse for files inside the board folder.
enum class Links : std::uint8_t { Follow, Refuse };
ImportedFile import_picture_file(const std::filesystem::path& board_folder, const std::filesystem::path& file,
                                 Links links = Links::Follow);
// The same checks for bytes in memory, stored with store_picture.
ImportedFile import_picture_bytes(const std::filesystem::path& board_folder, std::string_view bytes,
                                  const std::optional<std::filesystem::path>& path);

// The rest of a drop or of pasted paths, done once their pictures are stored.
struct DropRest {
  Vec2 board_point;  // where it was dropped
  std::vector<std::filesystem::path> pdfs;
  std::vector<std::filesystem::path> cards;
  std::vector<std::filesystem::path> folders;  // with pictures: each is walked again on the worker
  std::optional<std::filesystem::path> board_file;
  bool hint_unreadable = false;  // a picture picked in a window: one that can't be read is said
  std::string hint_when_added;   // said once at least one picture was laid out (a snip's)
};
// Names of the watched folder, given up on when they are taken whether they could be added or not.
struct WatchedNames {
  std::filesystem::path folder;
  std::vector<std::string> names;
  bool from_scan = false;  // found by the watch step, which waits for them
};
// Files of the incoming-frames folder, deleted when they are taken.
struct IncomingFrames {
  std::vector<std::filesystem::path> frames;
};

using ImportPurpose = std::variant<DropRest, WatchedNames, IncomingFrames>;

// A picture handed in from memory: a file's bytes (a download, a snip), or pixels still to be
// encoded as a PNG (the clipboard's).
using PictureBytes = std::variant<std::string, Picture>;

// The one message of an import job.
struct FileImport {
  std::uint64_t generation = 0;
  ImportPurpose purpose;
  std::vector<ImportedFile> files;                 // in the order given
  std::vector<std::vector<ImportedFile>> folders;  // a drop's folders' pictures, folder by folder
};

}  // namespace qv
