#pragma once

// Picture signatures and the signatures.json cache of each board folder. Everything here runs
// on search workers; nothing on the UI thread reads or writes signatures.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/jobs.h"
#include "base/result.h"
#include "storage/signature.h"

namespace qv::library {

inline constexpr std::size_t kGridCells = 64;  // 8 × 8
inline constexpr std::size_t kPaletteColours = 6;

// Each cell rounded (halves away from zero) and clamped to a byte.
std::vector<std::uint8_t> grid_to_bytes(const std::array<float, kGridCells>& grid);

// The 8 × 8 mean-lightness grid of the picture stretched to 32 × 32, and its palette of up to six
// colours. A picture that cannot be read or decoded gives the codec's error text.
Result<Signature> compute_signature(const std::filesystem::path& path);

// The folder's signatures, brought in step with its board.json: one entry per bare picture name
// of an Image item, missing ones computed (on `decoders` in parallel when given, the caller
// waiting for them), others dropped. Never fails: an unreadable board gives an empty map and
// writes nothing, an unreadable signatures.json counts as empty, a picture that cannot be
// decoded gets no entry. When anything changed, signatures.json is replaced atomically.
Signatures load_board_signatures(const std::filesystem::path& folder, WorkerPool* decoders = nullptr);
// The same for several folders, in their order; their decodes share the pool.
std::vector<Signatures> load_board_signatures(const std::vector<std::filesystem::path>& folders,
                                              WorkerPool* decoders = nullptr);

}  // namespace qv::library
