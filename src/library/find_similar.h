#pragma once

// The search for pictures like one of the open board's on the user's other boards.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/jobs.h"
#include "filters/palette.h"
#include "storage/signature.h"

namespace qv::library {

// One match. A scan makes thousands: they share their board's path, and the picture's path is
// made only when asked for.
struct SimilarImage {
  std::shared_ptr<const std::filesystem::path> board;  // as the board list named it
  std::string name;                                    // the picture's file in the board's images/
  float values = 0.0f;                                 // values_score against the query, 0..1
  float palette = 0.0f;                                // palette_score against the query, 0..1

  std::filesystem::path picture() const { return *board / "images" / name; }
};

struct SimilarFound {
  Signature query;
  std::vector<SimilarImage> matches;  // in the order the scan met them: neither sorted nor cut
};

// A search's outcome: the matches, or the error text of the query picture.
struct SimilarScan {
  std::variant<SimilarFound, std::string> result;
};

// What a search needs, copied from the App when it starts.
struct SimilarRequest {
  std::filesystem::path board;  // the open board's folder
  std::string file;             // the query picture's file name
  // The `file` of every Image item of the open board as it is in memory, saved or not: none
  // of them is ever offered.
  std::vector<std::string> board_files;
  std::vector<std::filesystem::path> recent;  // the recent boards, most recent first
  std::filesystem::path boards_root;
  std::uint64_t generation = 0;
  std::uint64_t item = 0;  // the query item's id
};

// The one message of a search job.
struct SimilarMessage {
  std::uint64_t generation = 0;
  std::uint64_t item = 0;
  SimilarScan scan;
};

// 1 for equal grids or left-to-right mirrored ones, down to 0 at a mean difference of 40 L*.
// 0 unless both sides hold exactly 64 values.
float values_score(const std::vector<std::uint8_t>& query, const std::vector<std::uint8_t>& candidate);

// A palette in CIE L*a*b* (D65) with its shares; a share that is not finite counts as 0.
struct LabColour {
  std::array<float, 3> lab;
  float share = 0.0f;
};
using LabPalette = std::vector<LabColour>;
LabPalette lab_palette(const std::vector<PaletteEntry>& palette);
// The same into `lab`, whose storage is reused.
void lab_palette(const std::vector<PaletteEntry>& palette, LabPalette& lab);

// 1 minus the share-weighted mean nearest ΔE of both directions over 60, clamped to 0..1;
// 0 when either palette is empty. Never NaN.
float palette_score(const LabPalette& query, const LabPalette& candidate);
float palette_score(const std::vector<PaletteEntry>& query, const std::vector<PaletteEntry>& candidate);

// True when the folder holds a board.json that is a regular file (links followed).
bool is_board_folder(const std::filesystem::path& folder);
// The next entry of the listing that is a board folder; none at its end or when it cannot be
// read further.
std::optional<std::filesystem::path> next_board_folder(std::filesystem::directory_iterator& listing);
// Appends the board folders among the root's entries, in listing order; nothing when the root
// cannot be listed.
void collect_board_folders(std::vector<std::filesystem::path>& boards, const std::filesystem::path& root);
// Keeps the first of the entries that name one folder (by canonical path, else as written),
// each in the form in which it was listed.
std::vector<std::filesystem::path> dedupe_board_folders(const std::vector<std::filesystem::path>& boards);

// Scores every picture of the other boards (recent ones first, then those under the root) that
// is not on the open board, each once, from the first board that holds it. Refreshes the
// signatures.json of every board it reads; missing signatures are decoded on `decoders` when
// given.
SimilarScan find_similar(const SimilarRequest& request, WorkerPool* decoders = nullptr);

// The job's body: find_similar with the decodes on the CPU pool, as its message.
SimilarMessage find_similar_job(const SimilarRequest& request);

// Searches run on a pool of their own, since each one waits on decodes it hands to the CPU pool.
WorkerPool& search_pool();

// Starts a search; exactly one message comes back whatever happens.
void start_similar_search(Sender<SimilarMessage> tx, SimilarRequest request,
                          std::function<void()> after_send = {});

}  // namespace qv::library
